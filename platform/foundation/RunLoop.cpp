#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The shortest timer interval (0.1 ms): a timer asked for no time, a negative or a non-finite
// one waits this long, so a callback that re-arms itself at once cannot hold the loop at one
// instant forever.
constexpr double kMinInterval = 0.0001;
// A perform that keeps queueing performs must not hold the loop at one instant forever.
constexpr int kMaxPerformRounds = 10000;
} // namespace

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::elapsed() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct RunLoop::Impl {
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    double wallLessElapsed = std::nan("");  // the clock's now() - elapsed() when last looked at
    std::vector<std::shared_ptr<Timer>> timers;
    std::deque<std::function<void()>> performs;
    std::deque<std::function<void()>> endOfPass;
    unsigned long long nextSeq = 0;
    unsigned long timerWakes = 0;

    std::mutex postMutex;  // guards posts, wake and the condition below
    std::deque<std::function<void()>> posts;
    std::function<void()> wake;
    std::condition_variable posted;

    // Qt integration (main thread only).
    QPointer<QObject> qtHost;
    QPointer<QTimer> qtTimer;
    std::atomic<bool> qtServiceQueued{false};
    std::atomic<bool> qtAttached{false};
    bool qtInService = false;  // main thread only: qtService is running the pending work
};

// ---- Timer ----

std::shared_ptr<Timer> Timer::make(double interval, bool repeats, Callback fn) {
    auto t = std::make_shared<Timer>();
    if (!std::isfinite(interval)) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            Log::write("Timer: an interval that is not a finite number waits the 0.1 ms minimum");
        }
    }
    if (!(std::isfinite(interval) && interval >= kMinInterval)) interval = kMinInterval;
    t->mInterval = interval;
    t->mRepeats = repeats;
    t->mFn = std::move(fn);
    t->mBase = RunLoop::main().now() + interval;
    t->mTick = 0;
    t->mFireDate = t->mBase;
    return t;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback fn, RunLoopMode mode) {
    auto t = make(interval, repeats, std::move(fn));
    RunLoop::main().addTimer(t, mode);
    return t;
}

void Timer::invalidate() {
    if (!mValid) return;
    mValid = false;
    // The callback (and its captured target) goes now, unless it is running: then after it returns.
    if (!mFiring) mFn = nullptr;
}

void Timer::fire() {
    if (!mValid || !mFn) return;
    auto self = weak_from_this().lock();  // the callback may drop the last other reference
    bool wasFiring = mFiring;
    mFiring = true;
    mFn(*this);
    mFiring = wasFiring;
    if (!mRepeats) mValid = false;
    if (!mValid && !mFiring) mFn = nullptr;
}

void Timer::setFireDate(double date) {
    if (!mValid) return;
    if (std::isnan(date)) date = RunLoop::main().now() + kMinInterval;
    mBase = date;
    mTick = 0;
    mFireDate = date;
    if (mScheduled) RunLoop::main().wakeUp();
}

// ---- RunLoop ----

RunLoop::RunLoop() : d(std::make_unique<Impl>()) {}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // never destroyed: timers may outlive static teardown
    return *loop;
}

Clock& RunLoop::clock() { return *d->clock; }

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    d->clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
    d->wallLessElapsed = std::nan("");
}

static void followClockSteps(RunLoop::Impl& d);

static void callWake(RunLoop::Impl& d);

void RunLoop::addTimer(const std::shared_ptr<Timer>& t, RunLoopMode mode) {
    if (!t || !t->mValid) return;
    t->mMode = mode;
    if (!t->mScheduled) {
        t->mScheduled = true;
        t->mSeq = ++d->nextSeq;
        d->timers.push_back(t);
    }
    callWake(*d);
}

void RunLoop::performLater(std::function<void()> fn) {
    if (!fn) return;
    d->performs.push_back(std::move(fn));
    callWake(*d);
}

void RunLoop::performAtEndOfPass(std::function<void()> fn) {
    if (!fn) return;
    d->endOfPass.push_back(std::move(fn));
    callWake(*d);
}

std::shared_ptr<Timer> RunLoop::performAfter(double delay, std::function<void()> fn, RunLoopMode mode) {
    auto f = std::make_shared<std::function<void()>>(std::move(fn));
    return Timer::scheduled(delay, false, [f](Timer&) { if (*f) (*f)(); }, mode);
}

void RunLoop::post(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard<std::mutex> lock(d->postMutex);
        d->posts.push_back(std::move(fn));
    }
    d->posted.notify_all();
    callWake(*d);
}

void RunLoop::setCurrentMode(RunLoopMode m) {
    if (m == RunLoopMode::Common) m = RunLoopMode::Default;  // the loop runs in a concrete mode
    mMode = m;
    callWake(*d);
}

void RunLoop::wakeUp() { callWake(*d); }

void RunLoop::setWakeHandler(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(d->postMutex);
    d->wake = std::move(fn);
}

struct TimerAccess {
static bool runnable(const Timer& t, RunLoopMode current) {
    return t.mMode == RunLoopMode::Common || t.mMode == current;
}

// How early a timer may fire: its tolerance, at most half its interval when it repeats, so a
// timer fired early is never due again in the same pass.
static double earliness(const Timer& t) {
    return t.mRepeats ? std::min(t.mTolerance, t.mInterval / 2) : t.mTolerance;
}

// Index of the earliest timer due by `limit` runnable in `mode` (ties by scheduling order),
// or -1; with `early`, a timer within its tolerance of `limit` counts as due. Drops
// invalidated timers on the way.
static long findNext(std::vector<std::shared_ptr<Timer>>& timers, RunLoopMode mode, double limit,
                     bool early = false) {
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [](const std::shared_ptr<Timer>& t) {
                                    if (t->isValid()) return false;
                                    t->mScheduled = false;
                                    return true;
                                }),
                 timers.end());
    long best = -1;
    for (size_t i = 0; i < timers.size(); ++i) {
        const Timer& t = *timers[i];
        if (!runnable(t, mode) || !(t.fireDate() - (early ? earliness(t) : 0) <= limit)) continue;
        if (best < 0) { best = (long)i; continue; }
        const Timer& b = *timers[(size_t)best];
        if (t.fireDate() < b.fireDate() || (t.fireDate() == b.fireDate() && t.mSeq < b.mSeq)) best = (long)i;
    }
    return best;
}


// Fires one timer at the clock's current time and moves a repeating one to its next
// nominal date after `now` (missed dates are skipped).
static void fireTimer(const std::shared_ptr<Timer>& t, double now) {
    double base = t->mBase;
    long long tick0 = t->mTick;
    t->fire();
    if (!t->isValid()) return;
    if (t->mBase != base || t->mTick != tick0) {
        // The callback set a new fire date; one at or before this instant waits the minimum.
        if (t->mFireDate < now + kMinInterval) t->mBase = t->mFireDate = now + kMinInterval;
        return;
    }
    if (!t->repeats()) return;
    long long tick = t->mTick + 1;
    double next = t->mBase + (double)tick * t->mInterval;
    if (next <= now) {
        tick = (long long)std::floor((now - t->mBase) / t->mInterval) + 1;
        next = t->mBase + (double)tick * t->mInterval;
        while (next <= now) next = t->mBase + (double)(++tick) * t->mInterval;
    }
    t->mTick = tick;
    t->mFireDate = next;
}

// When the wall clock was stepped (set back, or forward, by hand or by a time sync), every
// timer moves with it, so each still fires its interval after it was set.
static void followClockSteps(RunLoop::Impl& d) {
    constexpr double kStep = 1.0;  // slewing by a time sync moves it far less between two looks
    const double offset = d.clock->now() - d.clock->elapsed();
    const double last = d.wallLessElapsed;
    d.wallLessElapsed = offset;
    if (std::isnan(last) || std::isnan(offset) || std::fabs(offset - last) <= kStep) return;
    const double step = offset - last;
    for (auto& t : d.timers) {
        t->mBase += step;
        t->mFireDate += step;
    }
    Log::infof("RunLoop: the wall clock stepped by %.1f s; timers keep their intervals", step);
}
};
static void followClockSteps(RunLoop::Impl& d) { TimerAccess::followClockSteps(d); }
static bool runnable(const Timer& t, RunLoopMode m) { return TimerAccess::runnable(t, m); }
static long findNext(std::vector<std::shared_ptr<Timer>>& v, RunLoopMode m, double l, bool early = false) {
    return TimerAccess::findNext(v, m, l, early);
}
static void fireTimer(const std::shared_ptr<Timer>& t, double now) { TimerAccess::fireTimer(t, now); }


double RunLoop::nextFireDate() const {
    double best = kInfinity;
    for (const auto& t : d->timers)
        if (t->isValid() && runnable(*t, mMode)) best = std::min(best, t->fireDate());
    return best;
}

unsigned long RunLoop::timerWakes() const { return d->timerWakes; }

size_t RunLoop::timerCount() const {
    return (size_t)std::count_if(d->timers.begin(), d->timers.end(),
                                 [](const std::shared_ptr<Timer>& t) { return t->isValid(); });
}

static void drainPerforms(RunLoop::Impl& d) {
    for (int round = 0; round < kMaxPerformRounds; ++round) {
        {
            std::lock_guard<std::mutex> lock(d.postMutex);
            while (!d.posts.empty()) {
                d.performs.push_back(std::move(d.posts.front()));
                d.posts.pop_front();
            }
        }
        if (d.performs.empty()) return;
        // Only what was queued before this round runs in it; what those queue runs next round.
        std::deque<std::function<void()>> batch;
        batch.swap(d.performs);
        for (auto& fn : batch) fn();
    }
}

// What waited for the end of the pass, then the performs it queued. False when nothing waited.
static bool endPass(RunLoop::Impl& d) {
    if (d.endOfPass.empty()) return false;
    std::deque<std::function<void()>> batch;
    batch.swap(d.endOfPass);
    for (auto& fn : batch) fn();
    drainPerforms(d);
    return true;
}

void RunLoop::runPending() {
    drainPerforms(*d);
    followClockSteps(*d);
    double now = clock().now();
    // Each timer fires at most once per pass; a repeating one's next date is always later.
    for (;;) {
        long i = findNext(d->timers, mMode, now, true);
        if (i < 0) break;
        auto t = d->timers[(size_t)i];
        fireTimer(t, now);
        drainPerforms(*d);
        now = clock().now();
    }
    endPass(*d);
}

static ManualClock* manualClock(Clock& c) { return c.isManual() ? dynamic_cast<ManualClock*>(&c) : nullptr; }

// Manual clock: jump from fire date to fire date up to `end`, stopping early when stop() holds.
static bool runManual(RunLoop& loop, RunLoop::Impl& d, ManualClock* mc, double end,
                      const std::function<bool()>& stop) {
    for (;;) {
        drainPerforms(d);
        if (stop && stop()) return true;
        // What is due now, or within its tolerance of now, fires before the clock moves on.
        long i = findNext(d.timers, loop.currentMode(), std::min(loop.now(), end), true);
        if (i < 0) {
            // Nothing more is due before the clock moves on: the pass ends here.
            if (endPass(d)) continue;
            i = findNext(d.timers, loop.currentMode(), end);
            if (i < 0) break;
            if (mc && d.timers[(size_t)i]->fireDate() > mc->now()) {
                mc->set(d.timers[(size_t)i]->fireDate());
                ++d.timerWakes;
            }
        }
        auto t = d.timers[(size_t)i];
        fireTimer(t, loop.now());
    }
    if (mc && end > mc->now()) mc->set(end);
    drainPerforms(d);
    endPass(d);
    return stop && stop();
}

// System clock: fire what is due, then wait for the next date, a post or the end, running
// Qt's events meanwhile when there is an application on this thread.
static bool runSystem(RunLoop& loop, RunLoop::Impl& d, double end, const std::function<bool()>& stop) {
    QCoreApplication* app = QCoreApplication::instance();
    bool qt = app && QThread::currentThread() == app->thread();
    for (;;) {
        loop.runPending();
        if (stop && stop()) return true;
        double now = loop.now();
        if (now >= end) return false;
        double until = std::min(end, loop.nextFireDate());
        double wait = std::max(0.0, until - now);
        if (qt) {
            int ms = (int)std::min(std::ceil(wait * 1000.0), 1000.0 * 60);
            QEventLoop ev;
            QTimer::singleShot(std::max(ms, 0), Qt::PreciseTimer, &ev, &QEventLoop::quit);
            ev.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            std::unique_lock<std::mutex> lock(d.postMutex);
            d.posted.wait_for(lock, std::chrono::duration<double>(std::min(wait, 60.0)),
                              [&] { return !d.posts.empty(); });
        }
    }
}

void RunLoop::runFor(double seconds) { runUntil(now() + std::max(0.0, seconds)); }

void RunLoop::runUntil(double date) {
    if (Clock& c = clock(); c.isManual())
        runManual(*this, *d, manualClock(c), date, nullptr);
    else
        runSystem(*this, *d, date, nullptr);
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double timeout) {
    double end = now() + std::max(0.0, timeout);
    if (Clock& c = clock(); c.isManual()) return runManual(*this, *d, manualClock(c), end, pred);
    return runSystem(*this, *d, end, pred);
}

void RunLoop::reset() {
    auto timers = std::move(d->timers);
    d->timers.clear();
    for (auto& t : timers) {
        t->mScheduled = false;
        t->invalidate();
    }
    d->performs.clear();
    d->endOfPass.clear();
    {
        std::lock_guard<std::mutex> lock(d->postMutex);
        d->posts.clear();
    }
    mMode = RunLoopMode::Default;
}

// ---- Qt integration ----

static void qtService(RunLoop& loop, RunLoop::Impl& d) {
    d.qtServiceQueued = false;
    if (!d.qtAttached) return;
    // Timers and performs added meanwhile are armed below: no second pass is queued for them.
    d.qtInService = true;
    loop.runPending();
    d.qtInService = false;
    if (!d.qtTimer) return;
    double next = loop.nextFireDate();
    if (loop.clock().isManual() || std::isinf(next)) {
        d.qtTimer->stop();
        return;
    }
    double wait = std::max(0.0, next - loop.now());
    // Whole milliseconds, rounded up, so the timer never wakes before the date.
    int ms = (int)std::min(std::ceil(wait * 1000.0), 24.0 * 3600 * 1000);
    d.qtTimer->start(ms);
}

static void callWake(RunLoop::Impl& d) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(d.postMutex);
        wake = d.wake;
    }
    bool inService = d.qtInService && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (d.qtAttached && !inService && !d.qtServiceQueued.exchange(true)) {
        QObject* host = d.qtHost.data();
        if (host)
            QMetaObject::invokeMethod(host, [&d] { qtService(RunLoop::main(), d); }, Qt::QueuedConnection);
        else
            d.qtServiceQueued = false;
    }
    if (wake) wake();
}

bool RunLoop::attachToQt() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        Log::write("RunLoop: no Qt application on this thread; timers run only through runFor()");
        return false;
    }
    if (d->qtAttached) return true;
    auto* host = new QObject(app);
    auto* timer = new QTimer(host);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    Impl* impl = d.get();
    QObject::connect(timer, &QTimer::timeout, host, [this, impl] {
        ++impl->timerWakes;
        qtService(*this, *impl);
    });
    d->qtHost = host;
    d->qtTimer = timer;
    d->qtAttached = true;
    callWake(*d);
    return true;
}

void RunLoop::detachFromQt() {
    d->qtAttached = false;
    if (d->qtHost) delete d->qtHost.data();
    d->qtHost = nullptr;
    d->qtTimer = nullptr;
}
