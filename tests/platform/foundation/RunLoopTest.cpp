#include "platform/foundation/RunLoop.h"
#include "platform/foundation/NumberFormat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<ManualClock>(1000.0);
        RunLoop::main().reset();
        RunLoop::main().setClock(clock);
    }
    void TearDown() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
    }
    double now() const { return clock->now(); }
    std::shared_ptr<ManualClock> clock;
};

TEST_F(RunLoopTest, TimersFireInDateOrderWithTiesByScheduling) {
    std::vector<std::string> log;
    auto note = [&](const char* name) {
        return [&log, name, this](Timer&) { log.push_back(std::string(name) + "@" + NumberFormat::decimal(now() - 1000.0, 6)); };
    };
    auto c = Timer::scheduled(0.3, false, note("c"));
    auto a = Timer::scheduled(0.1, false, note("a"));
    auto b1 = Timer::scheduled(0.2, false, note("b1"));
    auto b2 = Timer::scheduled(0.2, false, note("b2"));
    auto late = Timer::scheduled(5.0, false, note("late"));
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.100000", "b1@0.200000", "b2@0.200000", "c@0.300000"}));
    EXPECT_DOUBLE_EQ(now(), 1001.0);
    EXPECT_FALSE(a->isValid());  // a one-shot timer ends after firing
    EXPECT_TRUE(late->isValid());
}

TEST_F(RunLoopTest, RepeatingTimerKeepsNominalDatesOverALongRun) {
    std::vector<double> fired;
    auto t = Timer::scheduled(0.01, true, [&](Timer&) { fired.push_back(now()); });
    // One hour of a 0.01 s poll, in uneven steps.
    for (int i = 0; i < 3600; ++i) RunLoop::main().runFor(i % 2 ? 0.7 : 1.3);
    ASSERT_EQ(fired.size(), 360000u);
    for (size_t k : {size_t(0), size_t(1), size_t(99999), size_t(359999)})
        EXPECT_NEAR(fired[k], 1000.0 + (double)(k + 1) * 0.01, 1e-9) << k;
    EXPECT_TRUE(t->isValid());
    t->invalidate();
}

TEST_F(RunLoopTest, LateRepeatingTimerSkipsMissedDatesWithoutDrifting) {
    std::vector<double> fired;
    auto t = Timer::scheduled(1.0, true, [&](Timer&) { fired.push_back(now()); });
    clock->advance(3.5);  // the loop did not run for 3.5 s
    RunLoop::main().runPending();
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(fired, (std::vector<double>{1003.5, 1004.0}));
    EXPECT_DOUBLE_EQ(t->fireDate(), 1005.0);
}

// A timer with a tolerance fires with another timer's firing inside its window, never on a
// wake of its own then; with nothing else running it fires at its own date.
TEST_F(RunLoopTest, TolerantTimerRidesOnAnEarlierFiringWithinItsTolerance) {
    std::vector<std::string> log;
    auto sampler = Timer::scheduled(0.05, true, [&](Timer&) { log.push_back("s@" + NumberFormat::decimal(now() - 1000.0, 2)); });
    auto step = Timer::scheduled(0.12, true, [&](Timer&) { log.push_back("g@" + NumberFormat::decimal(now() - 1000.0, 2)); });
    step->setTolerance(0.05);
    const unsigned long wakes = RunLoop::main().timerWakes();
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(RunLoop::main().timerWakes() - wakes, 6u);  // the sampler's alone
    // Due at 0.12 and 0.24, it fires with the sampler at 0.1 and 0.2; its dates stay nominal.
    EXPECT_EQ(log, (std::vector<std::string>{"s@0.05", "s@0.10", "g@0.10", "s@0.15", "s@0.20", "g@0.20", "s@0.25",
                                             "s@0.30"}));
    EXPECT_NEAR(step->fireDate(), 1000.36, 1e-9);
    sampler->invalidate();
    log.clear();
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"g@0.36"}));
    // A tolerance as long as its interval or more fires it early once, not over and over.
    step->setTolerance(10);
    log.clear();
    clock->advance(0.05);
    RunLoop::main().runPending();
    RunLoop::main().runPending();
    EXPECT_EQ(log, (std::vector<std::string>{"g@0.45"}));
    EXPECT_NEAR(step->fireDate(), 1000.6, 1e-9);
    step->invalidate();
}

TEST_F(RunLoopTest, TrackingModeHoldsDefaultTimersButNotCommonOnes) {
    std::vector<std::string> log;
    auto def = Timer::scheduled(0.5, false, [&](Timer&) { log.push_back("default@" + NumberFormat::decimal(now() - 1000, 6)); });
    auto common = Timer::scheduled(0.5, false, [&](Timer&) { log.push_back("common"); }, RunLoopMode::Common);
    auto tracking = Timer::scheduled(0.6, false, [&](Timer&) { log.push_back("tracking"); }, RunLoopMode::Tracking);
    RunLoop::main().setCurrentMode(RunLoopMode::Tracking);
    RunLoop::main().runFor(2.0);
    EXPECT_EQ(log, (std::vector<std::string>{"common", "tracking"}));
    EXPECT_TRUE(def->isValid());
    EXPECT_TRUE(std::isinf(RunLoop::main().nextFireDate()));
    RunLoop::main().setCurrentMode(RunLoopMode::Default);
    EXPECT_DOUBLE_EQ(RunLoop::main().nextFireDate(), 1000.5);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(log.back(), "default@2.000000");  // overdue: fires at once, at the current time
}

TEST_F(RunLoopTest, PerformLaterRunsAfterTheCurrentEventInOrder) {
    std::vector<std::string> log;
    auto t = Timer::scheduled(1.0, false, [&](Timer&) {
        RunLoop::main().performLater([&] {
            log.push_back("perform1");
            RunLoop::main().performLater([&] { log.push_back("nested"); });
        });
        RunLoop::main().performLater([&] { log.push_back("perform2"); });
        log.push_back("timer end");
    });
    auto t2 = Timer::scheduled(1.0, false, [&](Timer&) { log.push_back("second timer"); });
    RunLoop::main().performLater([&] { log.push_back("before"); });
    EXPECT_TRUE(log.empty());  // never inside the call
    RunLoop::main().runFor(2.0);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "timer end", "perform1", "perform2", "nested", "second timer"}));
}

// A frame queued at the end of the pass shows everything the timers due in that wake-up
// changed (a sample, and a pulse's step riding on it within its tolerance): one frame, after
// all of them and their performs, on the manual clock and through runPending alike.
TEST_F(RunLoopTest, EndOfPassRunsOnceAfterEveryTimerDueInThePass) {
    std::vector<std::string> log;
    bool queued = false;
    auto frame = [&] {
        if (queued) return;
        queued = true;
        RunLoop::main().performAtEndOfPass([&] {
            queued = false;
            log.push_back("frame@" + NumberFormat::decimal(now() - 1000.0, 2));
        });
    };
    auto sample = Timer::scheduled(0.05, true, [&](Timer&) {
        log.push_back("sample");
        RunLoop::main().performLater([&] { log.push_back("perform"); });
        frame();
    });
    auto pulse = Timer::scheduled(0.12, true, [&](Timer&) {
        log.push_back("pulse");
        frame();
    });
    pulse->setTolerance(0.05);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"sample", "perform", "frame@0.05", "sample", "perform", "pulse",
                                             "frame@0.10"}));
    log.clear();
    clock->advance(0.1);  // the sample at 0.15 and 0.20 missed, the pulse due at 0.24 within its tolerance
    RunLoop::main().runPending();
    EXPECT_EQ(log, (std::vector<std::string>{"sample", "perform", "pulse", "frame@0.20"}));
    sample->invalidate();
    pulse->invalidate();
    // Queued outside any pass, it runs in the next one; reset drops it.
    RunLoop::main().performAtEndOfPass([&] { log.push_back("outside"); });
    RunLoop::main().performAtEndOfPass([&] { log.push_back("dropped"); });
    log.clear();
    RunLoop::main().runPending();
    EXPECT_EQ(log, (std::vector<std::string>{"outside", "dropped"}));
    RunLoop::main().performAtEndOfPass([&] { log.push_back("dropped"); });
    RunLoop::main().reset();
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"outside", "dropped"}));
}

TEST_F(RunLoopTest, PostsFromOtherThreadsRunOnTheLoop) {
    // The wake handler runs on the posting threads, so its count must be atomic.
    std::atomic<int> wakes{0};
    RunLoop::main().setWakeHandler([&] { ++wakes; });
    std::vector<int> got;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([i, &got] {
            for (int k = 0; k < 100; ++k) RunLoop::main().post([i, k, &got] { got.push_back(i * 1000 + k); });
        });
    for (auto& th : threads) th.join();
    RunLoop::main().setWakeHandler(nullptr);
    EXPECT_TRUE(got.empty());
    RunLoop::main().runPending();
    EXPECT_EQ(got.size(), 400u);
    EXPECT_GE(wakes, 400);
    // Each thread's posts keep their order.
    for (int i = 0; i < 4; ++i) {
        int last = -1;
        for (int v : got)
            if (v / 1000 == i) {
                EXPECT_GT(v % 1000, last);
                last = v % 1000;
            }
    }
}

TEST_F(RunLoopTest, TimerKeepsItsTargetAliveUntilInvalidated) {
    struct Target {
        int polls = 0;
    };
    std::weak_ptr<Target> weak;
    {
        auto target = std::make_shared<Target>();
        weak = target;
        // Only the loop holds the timer, and only the timer holds the target.
        Timer::scheduled(0.1, true, [target](Timer& self) {
            if (++target->polls == 25) {
                self.invalidate();
                target->polls += 1000;  // still valid: released only after the callback returns
            }
        });
    }
    RunLoop::main().runFor(1.0);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->polls, 10);
    RunLoop::main().runFor(1.0);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->polls, 20);
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST_F(RunLoopTest, CallbacksMayScheduleAndInvalidateTimers) {
    std::vector<std::string> log;
    std::shared_ptr<Timer> victim, repeating;
    victim = Timer::scheduled(0.2, false, [&](Timer&) { log.push_back("victim"); });
    repeating = Timer::scheduled(0.1, true, [&](Timer& self) {
        log.push_back("tick@" + NumberFormat::decimal(now() - 1000, 6));
        if (log.size() == 1) {
            victim->invalidate();
            Timer::scheduled(0.05, false, [&](Timer&) { log.push_back("child@" + NumberFormat::decimal(now() - 1000, 6)); });
        }
        if (log.size() >= 4) self.invalidate();  // inside its own callback
    });
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@0.100000", "child@0.150000", "tick@0.200000", "tick@0.300000"}));
    EXPECT_FALSE(repeating->isValid());
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

TEST_F(RunLoopTest, SetFireDateAndRunUntilPredicate) {
    int fired = 0;
    auto t = Timer::scheduled(10.0, true, [&](Timer&) { ++fired; });
    t->setFireDate(now() + 1.0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired == 2; }, 60.0));
    EXPECT_DOUBLE_EQ(now(), 1011.0);  // moved date, then nominal repeats from it
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return fired == 10; }, 5.0));
    EXPECT_DOUBLE_EQ(now(), 1016.0);

    auto delayed = RunLoop::main().performAfter(0.25, [&] { fired = 100; });
    RunLoop::main().runFor(0.2);
    EXPECT_NE(fired, 100);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(fired, 100);
}

// A callback that re-arms itself with a damaged delay (NaN, none, negative) must not hold the
// loop at one instant: every firing waits at least the 0.1 ms minimum of clock time.
class RunLoopBadInterval : public RunLoopTest, public ::testing::WithParamInterface<double> {};

TEST_P(RunLoopBadInterval, FiresAtMostOncePerTenthOfAMillisecond) {
    const double bad = GetParam();
    std::vector<double> oneShot, repeating, moved;
    std::function<void()> rearm = [&] {
        Timer::scheduled(bad, false, [&](Timer&) {
            oneShot.push_back(now());
            rearm();
        });
    };
    rearm();
    auto poll = Timer::scheduled(bad, true, [&](Timer&) { repeating.push_back(now()); });
    auto self = Timer::scheduled(0.001, true, [&](Timer& t) {
        moved.push_back(now());
        t.setFireDate(now());  // asks to fire again at once
    });
    RunLoop::main().runFor(0.01);  // ends: a hang fails the test by its time-out
    for (const std::vector<double>* fired : {&oneShot, &repeating, &moved}) {
        ASSERT_FALSE(fired->empty());
        EXPECT_LE(fired->size(), 101u);
        for (size_t i = 1; i < fired->size(); ++i) EXPECT_GE((*fired)[i] - (*fired)[i - 1], 0.0001 - 1e-9) << i;
    }
    EXPECT_NEAR(oneShot.front() - 1000.0, 0.0001, 1e-9);
    EXPECT_DOUBLE_EQ(now(), 1000.01);
    poll->invalidate();
    self->invalidate();
}

INSTANTIATE_TEST_SUITE_P(Intervals, RunLoopBadInterval,
                         ::testing::Values(std::nan(""), 0.0, -1.0, std::numeric_limits<double>::infinity()),
                         [](const ::testing::TestParamInfo<double>& info) -> std::string {
                             const double v = info.param;
                             if (std::isnan(v)) return "NaN";
                             if (std::isinf(v)) return "Infinite";
                             return v == 0 ? "Zero" : "Negative";
                         });

// A wall clock that can be set by hand beside the clock nobody sets, as on a real machine.
struct SettableWallClock : Clock {
    double wall = 5000, steady = 0;
    double now() const override { return wall; }
    double elapsed() const override { return steady; }
    bool isManual() const override { return false; }
    void pass(double s) { wall += s; steady += s; }
};

TEST_F(RunLoopTest, TimersKeepTheirIntervalsWhenTheWallClockIsStepped) {
    struct Case {
        const char* name;
        double step;
    };
    for (const Case& c : {Case{"set back an hour", -3600}, Case{"set forward an hour", 3600}}) {
        SCOPED_TRACE(c.name);
        auto wall = std::make_shared<SettableWallClock>();
        RunLoop::main().reset();
        RunLoop::main().setClock(wall);
        int ticks = 0, once = 0;
        auto repeating = Timer::scheduled(1.0, true, [&](Timer&) { ++ticks; });
        auto oneShot = Timer::scheduled(2.5, false, [&](Timer&) { ++once; });
        RunLoop::main().runPending();
        wall->pass(0.5);
        wall->wall += c.step;
        RunLoop::main().runPending();
        EXPECT_EQ(ticks, 0);  // stepped forward, nothing fires early
        wall->pass(0.6);
        RunLoop::main().runPending();
        EXPECT_EQ(ticks, 1);  // stepped back, nothing waits for the hour to come round again
        wall->pass(1.5);
        RunLoop::main().runPending();
        EXPECT_EQ(ticks, 2);
        EXPECT_EQ(once, 1);
        EXPECT_NEAR(repeating->fireDate() - wall->now(), 0.4, 1e-9);
    }
}

TEST_F(RunLoopTest, UnscheduledTimerWaitsForAddTimer) {
    int fired = 0;
    auto t = Timer::make(0.5, false, [&](Timer&) { ++fired; });
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(fired, 0);
    t->fire();  // manual firing ends a one-shot timer
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t->isValid());

    auto poll = Timer::make(0.5, true, [&](Timer&) { ++fired; });
    RunLoop::main().addTimer(poll, RunLoopMode::Common);
    RunLoop::main().setCurrentMode(RunLoopMode::Tracking);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(fired, 3);  // first date 0.5 s after it was made, then every 0.5 s, in any mode
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(fired, 5);
}

} // namespace

#include <QCoreApplication>

namespace {

TEST_F(RunLoopTest, AttachedToQtRunsPerformsAndPostsFromQtEvents) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_TRUE(RunLoop::main().attachToQt());
    std::vector<std::string> log;
    RunLoop::main().performLater([&] { log.push_back("perform"); });
    std::thread([&] { RunLoop::main().post([&] { log.push_back("post"); }); }).join();
    auto t = Timer::scheduled(0, false, [&](Timer&) { log.push_back("due timer"); });
    clock->advance(0.0001);  // even a timer asked for no delay waits the 0.1 ms minimum
    EXPECT_TRUE(log.empty());
    QCoreApplication::processEvents();
    RunLoop::main().detachFromQt();
    EXPECT_EQ(log, (std::vector<std::string>{"perform", "post", "due timer"}));
}

} // namespace
