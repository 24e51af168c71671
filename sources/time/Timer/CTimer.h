#pragma once
// The engine of one timer slot: a duration counted against the wall clock from a start stamp,
// pause and resume (the paused span does not count), countdown or count-up reports to a delegate
// every 0.01 s, one end report when the duration has run out, and a session file per slot so a
// running or paused timer survives the end of the process.
//
// It polls in the common run-loop modes, so the reports go on while a row is dragged, and only
// while it runs and someone listens: without a delegate the time goes on counting on the wall
// clock and a run that expired meanwhile ends, late, at the first poll after a delegate is set.
//
// Session: a keyed archive of class "CTimer" at Documents/timer_4.0.1b11_<ID>.sav (ID = 4000 +
// slot) with the keys "timeInterval", "startTime", "state", "pauseTime" and "isCountdown". A file
// that cannot be decoded or holds no sound timer is logged by name and read as no session.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"

class CTimer;

class CTimerDelegate {
public:
    virtual ~CTimerDelegate() = default;
    // Count-up mode: the time since the start, at each poll and once on pause.
    virtual void timerElapsedSeconds(CTimer* timer, double seconds) {}
    // Countdown mode: the time left (never below 0), at each poll and once on pause.
    virtual void timerRemainedSeconds(CTimer* timer, double seconds) {}
    // Once, after the last report of a run whose time has run out.
    virtual void timerDone(CTimer* timer) {}
};

// Days, hours, minutes and seconds of a duration.
class CTimeData {
public:
    CTimeData() = default;
    CTimeData(int day, int hour, int minute, double second) : day(day), hour(hour), minute(minute), second(second) {}
    static CTimeData timeDataWithDay(int day, int hour, int minute, double second) { return {day, hour, minute, second}; }

    double toTimeInterval() const { return second + 86400.0 * day + 3600.0 * hour + 60.0 * minute; }
    static double getTimeIntervalWithHours(int hours, int minutes, int seconds) { return 3600.0 * hours + 60.0 * minutes + seconds; }
    static int getHoursFromTimeInterval(double t);
    static int getMinutesFromTimeInterval(double t);
    static int getSecondsFromTimeInterval(double t);

    int day = 0;
    int hour = 0;
    int minute = 0;
    double second = 0;
};

class CTimer : public Archivable, public std::enable_shared_from_this<CTimer> {
public:
    static constexpr int kStateRunning = 0;
    static constexpr int kStatePaused = 1;
    static constexpr int kStateStopped = 2;
    static constexpr double kPollInterval = 0.01;
    // The LED holds 99:59:59.99: a stored duration at or beyond 100 hours is not a sound session.
    static constexpr double kMaxDuration = 360000;
    static constexpr const char* kClassName = "CTimer";

    // Stopped, counting down, duration 0, no stamps.
    static std::shared_ptr<CTimer> create();
    ~CTimer() override;

    // ---- Session files ----
    // Documents/timer_4.0.1b11_<sessionID>.sav
    static std::string sessionFilePath(int sessionID);
    // The largest session file read (a timer's is a few hundred bytes); a larger file, or
    // anything but a regular file in its place, is unreadable.
    static constexpr size_t kSessionFileMaxBytes = size_t(64) << 10;
    // Unless paused, drops the pause stamp first (in memory too); then writes the file
    // atomically. A failed write is logged, leaves the previous file as it was and is written
    // again at the save points.
    bool saveLastSessionWithID(int sessionID);
    // The saved engine (without delegate, so not polling; one not written yet comes before the
    // file), or nullptr when there is no file or it is not a sound session (logged, naming the file).
    static std::shared_ptr<CTimer> loadLastSessionWithID(int sessionID);
    static void registerArchiveClass();
    std::string className() const override { return kClassName; }
    void encodeWithCoder(KeyedArchiver& coder) const override;

    // ---- Control ----
    void start();       // start stamp = now; running. Duration and pause stamp stay
    void pause();       // paused at now; reports the paused value once
    void resume();      // moves the start past the pause (when there is one); running in every case
    void stop();        // drops the start stamp; stopped
    void reset();       // drops both stamps, stopped, duration 0
    void preRelease();  // reset, and no more polling

    int state() const { return mState; }
    bool isRunning() const { return mState == kStateRunning; }
    bool isPaused() const { return mState == kStatePaused; }
    bool isStopped() const { return mState == kStateStopped; }
    double timeInterval() const { return mTimeInterval; }
    void setTimeInterval(double seconds);  // not finite or below 0 reads as 0
    void setTimeData(const CTimeData& data) { setTimeInterval(data.toTimeInterval()); }
    bool isCountdownMode() const { return mIsCountdown; }
    void setCountdownMode(bool countdown) { mIsCountdown = countdown; }
    std::optional<double> startTime() const { return mStartTime; }
    std::optional<double> pauseTime() const { return mPauseTime; }
    CTimerDelegate* delegate() const { return mDelegate; }
    // Not retained. Polling follows: on while running with a delegate, off otherwise.
    void setDelegate(CTimerDelegate* delegate);

    // ---- Times ----
    // Spans are never below 0. Every operation and poll first takes a stamp that lies after now
    // (the wall clock was set back) as now, and a start after the pause as the pause, so no span
    // shown is negative or longer than the run can have lasted; loading does the same.
    double elapsedSeconds() const;       // now - start (0 without a start stamp)
    double remainedSeconds() const;      // duration - elapsed, negative once the time has passed
    double lastElapsedSeconds() const;   // paused: pause - start; else 0
    double lastRemainedSeconds() const;  // paused: duration - (pause - start); else 0

    // "HH : MM : SS cc" (a blank before the hundredths), every field truncated; below 0 reads 0.
    static std::string doubleToString(double seconds);
    // elapsedSeconds() as "HH : MM : SS.cc".
    std::string elapsedTimeByString() const;

    // The 0.01 s poll (public for tests; the timer calls it).
    void pollMethod();
    bool isPolling() const;

private:
    CTimer() = default;
    static double now();
    // Stamps after now (the wall clock was set back) are taken as now; logged.
    void settleStamps(const std::string& owner = "Timer");
    void updatePolling();
    void startPolling();
    void stopPolling();

    double mTimeInterval = 0;
    std::optional<double> mStartTime;
    int mState = kStateStopped;
    std::shared_ptr<Timer> mPollTimer;
    CTimerDelegate* mDelegate = nullptr;
    std::optional<double> mPauseTime;
    bool mIsCountdown = true;
    bool mReleased = false;
};
