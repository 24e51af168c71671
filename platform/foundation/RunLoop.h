#pragma once
// The main thread's run loop: timers on nominal fire dates, run-loop modes, deferred performs
// and posts from other threads. All time comes from a Clock: the system clock in the program,
// a manual clock in tests and scripts, where runFor() advances time and fires everything due,
// in order, instantly.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include "platform/foundation/Value.h"

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 UTC; wall-clock dates come from here too.
    virtual double now() const = 0;
    // Seconds on a clock nobody sets (any origin). Timers measure their intervals on it, so
    // a wall clock set back or forward neither stalls them nor fires them early.
    virtual double elapsed() const { return now(); }
    virtual bool isManual() const = 0;
};

class SystemClock : public Clock {
public:
    double now() const override;
    double elapsed() const override;
    bool isManual() const override { return false; }
};

class ManualClock : public Clock {
public:
    // Starts at a fixed date (2026-01-01 12:00:00 UTC) unless told otherwise.
    explicit ManualClock(double start = 1767268800.0) : mNow(start) {}
    double now() const override { return mNow; }
    bool isManual() const override { return true; }
    void set(double t) { mNow = t; }
    void advance(double s) { mNow += s; }
private:
    double mNow;
};

enum class RunLoopMode {
    Default,   // ordinary timers; held while a touch is tracked
    Tracking,  // only while tracking a touch
    Common     // both
};

class RunLoop;

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Scheduled on RunLoop::main() in `mode`. A repeating timer fires on nominal dates
    // (start + k * interval): late firings never make it drift; missed ones are skipped.
    // The callback (and whatever it captures, e.g. the target) is kept until invalidate().
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback fn,
                                            RunLoopMode mode = RunLoopMode::Default);
    // Made but not scheduled; RunLoop::addTimer schedules it.
    static std::shared_ptr<Timer> make(double interval, bool repeats, Callback fn);

    void invalidate();
    bool isValid() const { return mValid; }
    void fire();                         // runs the callback now; a one-shot timer then ends
    double fireDate() const { return mFireDate; }
    void setFireDate(double date);
    double timeInterval() const { return mInterval; }
    bool repeats() const { return mRepeats; }
    // How early the timer may fire: a pass of the loop that runs within this many seconds
    // before its date fires it then, so it rides on a wake-up the program makes anyway; the
    // loop never wakes for it before its date. 0 (the default): exactly at its date.
    void setTolerance(double seconds) { mTolerance = std::isfinite(seconds) && seconds > 0 ? seconds : 0; }
    double tolerance() const { return mTolerance; }
    Value userInfo;

private:
    friend class RunLoop;
    friend struct TimerAccess;
    double mInterval = 0;
    double mFireDate = 0;
    double mTolerance = 0;
    bool mRepeats = false;
    bool mValid = true;
    RunLoopMode mMode = RunLoopMode::Default;
    unsigned long long mSeq = 0;
    Callback mFn;
    // Nominal schedule: fire dates are mBase + mTick * mInterval, so repeats never drift.
    double mBase = 0;
    long long mTick = 0;
    bool mFiring = false;
    bool mScheduled = false;
};

class RunLoop {
public:
    static RunLoop& main();

    // The clock in force (a SystemClock until one is set). Tests set a ManualClock.
    Clock& clock();
    void setClock(std::shared_ptr<Clock> clock);
    double now() { return clock().now(); }

    void addTimer(const std::shared_ptr<Timer>& t, RunLoopMode mode = RunLoopMode::Default);

    // "Perform on the main thread without waiting": runs after the current event, in order.
    void performLater(std::function<void()> fn);
    // "Perform after delay" (a one-shot timer in the default mode).
    std::shared_ptr<Timer> performAfter(double delay, std::function<void()> fn,
                                        RunLoopMode mode = RunLoopMode::Default);
    // Runs once every timer due now (or within its tolerance of now) has fired and every
    // perform has run: a frame queued here shows all that one wake-up changed, however many
    // timers were due in it.
    void performAtEndOfPass(std::function<void()> fn);
    // Thread-safe: may be called from any thread; runs on the main thread like performLater.
    void post(std::function<void()> fn);

    // The mode the loop runs in now; the host sets Tracking while a touch is down.
    RunLoopMode currentMode() const { return mMode; }
    void setCurrentMode(RunLoopMode m);

    // Runs pending performs and posts, then every timer due at the current time (or within
    // its tolerance of it), then what waits for the end of the pass.
    void runPending();
    // Advances a manual clock by `seconds` (or waits, on the system clock), firing every
    // timer due in order of fire date and running performs as it goes.
    void runFor(double seconds);
    void runUntil(double date);
    // Runs until pred() holds or `timeout` seconds of clock time pass; returns pred().
    bool runUntil(const std::function<bool()>& pred, double timeout);

    // Earliest fire date of a timer runnable in the current mode (infinity when none),
    // for the host to arm its platform timer.
    double nextFireDate() const;
    // Called (on any thread) whenever work was added that may need the host to wake up.
    void setWakeHandler(std::function<void()> fn);
    // Tells the host that timers changed (called by the loop itself when needed).
    void wakeUp();

    // Drops every timer and pending perform (tests call this between cases).
    void reset();

    // In a Qt program with the system clock: arms one single-shot Qt timer for nextFireDate()
    // and runs performs and posts through queued calls, so the program never polls. Needs a
    // QCoreApplication and the main thread; returns false (and logs) without one.
    bool attachToQt();
    void detachFromQt();
    // Timers scheduled and still valid (for tests and diagnostics).
    size_t timerCount() const;
    // How many times the loop woke for a timer date (on the manual clock: moved the clock to
    // one), for tests that count wake-ups.
    unsigned long timerWakes() const;

    struct Impl;
private:
    RunLoop();
    std::unique_ptr<Impl> d;
    RunLoopMode mMode = RunLoopMode::Default;
};
