// The stopwatch engine on the manual clock: control, lists, the 0.01 s reports, the restart at
// 100 hours, the statistics, the time texts and the session file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestSupport.h"
#include "time/StopWatch/CStopWatch.h"

namespace {

// Keeps every delegate report in arrival order, so a test can count the reports made while polling
// and read the exact value of each.
class Recorder : public CStopWatchDelegate {
public:
    void stopWatch(CStopWatch*, double seconds) override { reports.push_back(seconds); }
    std::vector<double> reports;
};

// Each test gets a cleared main run loop driven by a manual clock that starts at t0, a temporary
// home and a new engine reporting to the recorder. Time moves only through wait() or through the
// clock's set() and advance(), so every span in these tests is exact.
class StopWatchEngine : public ::testing::Test {
protected:
    // The run loop is reset before the new clock is installed, so no timer left from an earlier
    // test fires on this clock. The home is set before any session test asks for
    // sessionFilePath(), so the file lands in the temporary directory.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>(t0);
        RunLoop::main().setClock(clock);
        Paths::setHome(home.path());
        watch = CStopWatch::create();
        watch->setDelegate(&recorder);
    }
    // The engine is released first and the run loop cleared after it, so no timer from this test
    // is still registered when the next test starts.
    void TearDown() override {
        watch.reset();
        RunLoop::main().reset();
    }
    // Runs the main loop for s seconds of manual-clock time and fires each timer that falls due,
    // which is the only way the engine's 0.01 s polling produces reports.
    void wait(double s) { RunLoop::main().runFor(s); }

    // Wall time in seconds at which the manual clock starts; the expected stamps in these tests
    // are written as offsets from it.
    const double t0 = 1767268800.0;
    testsupport::TempDir home;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<CStopWatch> watch;
    Recorder recorder;
};

TEST_F(StopWatchEngine, ANewEngineIsStoppedEmptyAndIdle) {
    EXPECT_TRUE(watch->isStopped());
    EXPECT_EQ(watch->getSplitCount(), 0u);
    EXPECT_EQ(watch->getLapCount(), 0u);
    EXPECT_EQ(watch->lastElapsedSeconds(), 0);
    EXPECT_EQ(watch->getLastLapSeconds(), 0);
    EXPECT_FALSE(watch->isPolling());
    wait(1);
    EXPECT_TRUE(recorder.reports.empty());
}

// Laps at 5 s and 12 s give 5 and 7, each measured from the lap before it. The split taken at the
// same instant measures from the start and gives 12, and the current lap starts again at zero.
TEST_F(StopWatchEngine, LapsCountFromThePreviousLapAndSplitsFromTheStart) {
    watch->start();
    wait(5);
    watch->lap();
    wait(7);
    watch->lap();
    watch->split();
    EXPECT_EQ(watch->getLapData(), (std::vector<double>{5, 7}));
    EXPECT_EQ(watch->getSplitData(), (std::vector<double>{12}));
    EXPECT_DOUBLE_EQ(watch->getLapSeconds(), 0);
    wait(2);
    EXPECT_NEAR(watch->getLapSeconds(), 2, 1e-9);
    EXPECT_NEAR(watch->elapsedSeconds(), 14, 1e-9);
    EXPECT_EQ(watch->elapsedTimeByString(), "00 : 00 : 14.00");
}

// A 0.01 s poll period gives 100 reports in one second. The pause then adds one report of its own,
// at 1.005, which lies off the 0.01 grid.
TEST_F(StopWatchEngine, ReportsEveryHundredthWhileRunningAndOnceExactlyOnPause) {
    watch->start();
    wait(1.0);
    EXPECT_EQ(recorder.reports.size(), 100u);
    EXPECT_NEAR(recorder.reports.back(), 1.0, 1e-6);
    wait(0.005);
    recorder.reports.clear();
    watch->pause();
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_NEAR(recorder.reports[0], 1.005, 1e-6);  // the clock's resolution near 2026
    // Paused: no timer at all, so nothing wakes the program.
    EXPECT_FALSE(watch->isPolling());
    // A timer count of zero shows that pausing removes the poll timer altogether instead of
    // leaving a timer that ignores its ticks.
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
    wait(3);
    EXPECT_EQ(recorder.reports.size(), 1u);
    EXPECT_NEAR(watch->lastElapsedSeconds(), 1.005, 1e-6);
}

// Start at t0, lap at t0+4, pause at t0+10 (a 6 s lap), then 60 s paused. After the resume and one
// 0.01 s poll the total is about 10.01 and the lap about 6.01, so the 60 s count in neither.
TEST_F(StopWatchEngine, ThePausedSpanCountsNeitherInTheTotalNorInTheLap) {
    watch->start();
    wait(4);
    watch->lap();
    wait(6);
    watch->pause();
    EXPECT_NEAR(watch->getLastLapSeconds(), 6, 1e-9);
    wait(60);
    watch->resume();
    EXPECT_EQ(*watch->pauseTime(), t0 + 10);  // the stamp itself stays
    recorder.reports.clear();
    wait(0.01);
    ASSERT_FALSE(recorder.reports.empty());
    // The bounds hold the first report after the resume to within one poll period of the 10 s run
    // before the pause.
    EXPECT_GT(recorder.reports[0], 10);
    EXPECT_LT(recorder.reports[0], 10.02);
    EXPECT_NEAR(watch->getLapSeconds(), 6.01, 1e-6);
    watch->lap();
    EXPECT_NEAR(watch->getLastLap(), 6.01, 1e-6);
}

// The wall clock set back an hour while running (before the timer noticed): the run counts on
// from that moment, and neither the reports nor the lists get a negative span.
TEST_F(StopWatchEngine, AClockSetBackWhileRunningCountsOnFromThenWithoutNegativeSpans) {
    watch->start();
    wait(10);
    watch->lap();
    recorder.reports.clear();
    // Before any poll, elapsedSeconds() already reads 0 instead of going negative. The poll that
    // follows moves the start and last-lap stamps to the new now and reports 0.
    clock->set(t0 - 3600);
    EXPECT_EQ(watch->elapsedSeconds(), 0);
    watch->pollMethod();
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0], 0);
    EXPECT_EQ(watch->startTime(), t0 - 3600);
    EXPECT_EQ(watch->lastLapTime(), t0 - 3600);
    // From the moved stamps, 2.5 s later the split reads 2.5. The new lap 2.5 goes after the 10 s
    // lap taken before the clock was set back.
    clock->advance(2.5);
    watch->pollMethod();
    EXPECT_NEAR(recorder.reports.back(), 2.5, 1e-9);
    watch->split();
    watch->lap();
    EXPECT_EQ(watch->getSplitData(), (std::vector<double>{2.5}));
    EXPECT_EQ(watch->getLapData(), (std::vector<double>{10, 2.5}));
    // Set back again, then paused and resumed before any poll: nothing below 0 either.
    clock->set(t0 - 7200);
    // The start now lies 3600 s ahead of the clock, so the pause reports 0 and freezes 0 instead
    // of a negative span.
    watch->pause();
    EXPECT_EQ(recorder.reports.back(), 0);
    EXPECT_EQ(watch->lastElapsedSeconds(), 0);
    clock->advance(1);
    // One second passes while paused and one after the resume, and only the second one counts.
    watch->resume();
    clock->advance(1);
    EXPECT_NEAR(watch->elapsedSeconds(), 1, 1e-9);
    // Looks for the phrase the engine logs when it corrects a stamp that the clock has overtaken.
    bool logged = false;
    for (const std::string& line : Log::lines()) logged = logged || line.find("set back") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Splits and laps are ignored before the first start and while paused. Reset clears the lists, all
// three stamps and the poll timer.
TEST_F(StopWatchEngine, SplitsAndLapsDoNothingUnlessRunning) {
    watch->split();
    watch->lap();
    watch->start();
    wait(2);
    watch->pause();
    watch->split();
    watch->lap();
    EXPECT_EQ(watch->getSplitCount(), 0u);
    EXPECT_EQ(watch->getLapCount(), 0u);
    watch->resume();
    wait(1);
    watch->split();
    watch->reset();
    EXPECT_TRUE(watch->isStopped());
    EXPECT_EQ(watch->getSplitCount(), 0u);
    EXPECT_FALSE(watch->startTime() || watch->pauseTime() || watch->lastLapTime());
    EXPECT_FALSE(watch->isPolling());
}

// Resuming from the stopped state acts as a start at zero and begins polling.
TEST_F(StopWatchEngine, ResumeWithoutAPauseOnlyRuns) {
    watch->resume();
    EXPECT_TRUE(watch->isRunning());
    EXPECT_TRUE(watch->isPolling());
    EXPECT_EQ(watch->elapsedSeconds(), 0);
}

// Setting the clock 360000 s (100 h) past the start makes the next poll start the run again at
// zero. The lap and split lists are kept, and the lap also counts from the restart, so both read
// 0.01 one poll later.
TEST_F(StopWatchEngine, RestartsAtOneHundredHoursKeepingTheLists) {
    watch->start();
    wait(3);
    watch->lap();
    watch->split();
    clock->set(t0 + 360000);
    recorder.reports.clear();
    wait(0.01);
    ASSERT_FALSE(recorder.reports.empty());
    EXPECT_EQ(recorder.reports[0], 0);
    EXPECT_EQ(watch->getLapCount(), 1u);
    EXPECT_EQ(watch->getSplitCount(), 1u);
    EXPECT_NEAR(watch->getLapSeconds(), 0.01, 1e-6);  // the lap counts from the restart
    EXPECT_NEAR(watch->elapsedSeconds(), 0.01, 1e-6);
    EXPECT_TRUE(watch->isRunning());
}

// After preRelease the engine is stopped and the run loop holds no timer at all.
TEST_F(StopWatchEngine, PreReleaseStopsEverything) {
    watch->start();
    wait(1);
    watch->preRelease();
    EXPECT_TRUE(watch->isStopped());
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);
}

// ---- Statistics ----

std::shared_ptr<CStopWatch> withLaps(const std::vector<double>& laps, ManualClock& clock) {
    // Advances the clock directly instead of waiting, so the run loop never runs and no poll fires
    // while the laps are recorded.
    auto w = CStopWatch::create();
    w->start();
    for (double lap : laps) {
        clock.advance(lap);
        w->lap();
    }
    // The exact values, free of the clock's rounding.
    return w;
}

// 1.231 and 1.229 both round to 1.23, so both indices count as fastest and v is 1.23. lapMin() and
// lapMax() still return the unrounded extremes.
TEST_F(StopWatchEngine, TiesAtTwoDecimalsAllCountAsFastest) {
    auto w = withLaps({1.231, 1.229}, *clock);
    double v = -1;
    EXPECT_EQ(w->lapMinIndexWithValue(v), (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(v, 1.23);
    EXPECT_NEAR(w->lapMin(), 1.229, 1e-6);
    EXPECT_NEAR(w->lapMax(), 1.231, 1e-6);
}

// The two 1.3 laps tie for slowest at indices 1 and 2. The average is taken over the three laps,
// and the span is 1.3 − 1.2 = 0.1.
TEST_F(StopWatchEngine, SlowestAndAverageUseTheRoundedLaps) {
    auto w = withLaps({1.2, 1.3, 1.3}, *clock);
    double v = 0;
    EXPECT_EQ(w->lapMaxIndexWithValue(v), (std::vector<int>{1, 2}));
    EXPECT_DOUBLE_EQ(v, 1.3);
    EXPECT_NEAR(w->lapAverage(), (1.2 + 1.3 + 1.3) / 3, 1e-9);
    EXPECT_NEAR(w->lapSpan(), 0.1, 1e-6);
}

// With no laps, the out value is set to 0 even though it came in as 5, and the index lists are
// empty.
TEST_F(StopWatchEngine, NoLapsGiveNoStatistics) {
    double v = 5;
    EXPECT_TRUE(watch->lapMinIndexWithValue(v).empty());
    EXPECT_EQ(v, 0);
    v = 5;
    EXPECT_TRUE(watch->lapMaxIndexWithValue(v).empty());
    EXPECT_EQ(v, 0);
    EXPECT_EQ(watch->lapAverage(), 0);
    EXPECT_EQ(watch->lapSpan(), 0);
}

// Rounds the stored binary value to the nearest: the double nearest 2.345 lies just above it and
// gives 2.35, while the double nearest 1.005 lies just below it and gives 1.0.
TEST(StopWatchRounding, RoundsAsPrintingRoundsTheBinaryValue) {
    EXPECT_EQ(CStopWatch::truncateDouble(1.996, 2), 2.0);
    EXPECT_EQ(CStopWatch::truncateDouble(2.345, 2), 2.35);
    EXPECT_EQ(CStopWatch::truncateDouble(1.005, 2), 1.0);
    EXPECT_EQ(CStopWatch::truncateDouble(0.996, 2), 1.0);
}

// A time in seconds and the text expected when ":" joins the fields.
struct TextCase {
    double seconds;
    const char* text;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.seconds; }

class StopWatchTimeText : public ::testing::TestWithParam<TextCase> {};

// The whole time is rounded to hundredths before it is split into fields, so 59.996 carries to
// 00:01:00.00 and 3599.999 to 01:00:00.00. Negative times show zero. 366000 s is 101 h and 2400 s,
// so the hours field grows to three digits.
TEST_P(StopWatchTimeText, RoundsTheWholeTimeToHundredthsSoTheyCarry) {
    EXPECT_EQ(CStopWatch::doubleToString(GetParam().seconds, ":"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Times, StopWatchTimeText,
                         ::testing::Values(TextCase{0, "00:00:00.00"}, TextCase{0.994, "00:00:00.99"},
                                           TextCase{0.995, "00:00:01.00"}, TextCase{1.005, "00:00:01.00"},
                                           TextCase{6.5, "00:00:06.50"}, TextCase{59.996, "00:01:00.00"},
                                           TextCase{3599.999, "01:00:00.00"}, TextCase{3725.5, "01:02:05.50"},
                                           TextCase{-3, "00:00:00.00"}, TextCase{366000, "101:40:00.00"}),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             // Builds each test name from the formatted text, with "_" for the
                             // separators and the dot. The index is added because 0.995 and 1.005
                             // both give 00_00_01_00.
                             std::string name = CStopWatch::doubleToString(info.param.seconds, "_");
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return "t" + name + "_" + std::to_string(info.index);
                         });

// The separator goes between the fields exactly as given, blanks included.
TEST(StopWatchTimeTextSeparator, TheTableSeparatorHasBlanks) {
    EXPECT_EQ(CStopWatch::doubleToString(3725.5, " : "), "01 : 02 : 05.50");
    EXPECT_EQ(CStopWatch::doubleToString(65.25, " : "), "00 : 01 : 05.25");
}

// ---- Session file ----

TEST_F(StopWatchEngine, ARunningSessionCarriesOnAcrossTheGap) {
    // Lap and split at 3 s, pause at 5 s, resume at 6 s, then save. Loaded 20 s later, the run
    // shows 5 + 20 = 25 s and the lap shows 2 + 20 = 22 s; the 1 s pause counts in neither.
    watch->start();
    wait(3);
    watch->lap();
    watch->split();
    wait(2);
    watch->pause();
    wait(1);
    watch->resume();
    ASSERT_TRUE(watch->saveLastSession());
    EXPECT_FALSE(watch->pauseTime());  // dropped in memory too
    // The engine and its timers are dropped as a program exit would drop them, so only the saved
    // file carries the session across the gap.
    watch.reset();
    RunLoop::main().reset();

    clock->advance(20);
    auto back = CStopWatch::loadLastSession();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isRunning());
    EXPECT_NEAR(back->elapsedSeconds(), 25, 1e-6);
    EXPECT_EQ(back->getLapData(), (std::vector<double>{3}));
    EXPECT_EQ(back->getSplitData(), (std::vector<double>{3}));
    EXPECT_NEAR(back->getLapSeconds(), 22, 1e-6);
    // The loaded engine is already polling, so its next report, 0.01 s on, is 25.01.
    back->setDelegate(&recorder);
    recorder.reports.clear();
    wait(0.01);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_NEAR(recorder.reports[0], 25.01, 1e-6);
}

// Saved while paused at 10 s with a 2 s lap, the session loads the same frozen values 500 s later,
// and the resume carries on from them.
TEST_F(StopWatchEngine, APausedSessionKeepsItsFrozenValuesUntilResumed) {
    watch->start();
    wait(8);
    watch->lap();
    wait(2);
    watch->pause();
    ASSERT_TRUE(watch->saveLastSession());
    clock->advance(500);
    auto back = CStopWatch::loadLastSession();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isPaused());
    EXPECT_FALSE(back->isPolling());
    EXPECT_NEAR(back->lastElapsedSeconds(), 10, 1e-6);
    EXPECT_NEAR(back->getLastLapSeconds(), 2, 1e-6);
    back->resume();
    EXPECT_NEAR(back->elapsedSeconds(), 10, 1e-6);
    EXPECT_NEAR(back->getLapSeconds(), 2, 1e-6);
}

TEST_F(StopWatchEngine, AResetSessionHasNoStampsAndNoLists) {
    watch->start();
    wait(1);
    watch->lap();
    watch->reset();
    ASSERT_TRUE(watch->saveLastSession());
    auto back = CStopWatch::loadLastSession();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isStopped());
    EXPECT_EQ(back->getLapCount(), 0u);
    EXPECT_FALSE(back->startTime());
}

// A missing file yields no session and writes no log line, unlike the unreadable files below.
TEST_F(StopWatchEngine, NoFileIsNoSessionAndNoComplaint) {
    EXPECT_EQ(CStopWatch::loadLastSession(), nullptr);
    EXPECT_TRUE(Log::lines().empty());
}

// Paused after 1.5 s with one split and no lap: state 1, the pause stamp at t0 + 1.5, the last-lap
// stamp still at the start, one split of 1.5 and an empty lap list.
TEST_F(StopWatchEngine, TheSessionIsAKeyedArchiveWithItsSixKeys) {
    watch->start();
    wait(1.5);
    watch->split();
    watch->pause();
    ASSERT_TRUE(watch->saveLastSession());
    const auto bytes = Files::read(CStopWatch::sessionFilePath());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Files::lastPathComponent(CStopWatch::sessionFilePath()), "stopwatch_4.0.1b11.sav");
    auto reader = KeyedUnarchiver::fromBytes(*bytes);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->rootClassName(), "CStopWatch");
    const Value root = reader->decodeRootValue();
    EXPECT_EQ(root["state"].intValue(), 1);
    EXPECT_EQ(root["startTime"], Value::date(t0));
    EXPECT_EQ(root["pauseTime"], Value::date(t0 + 1.5));
    EXPECT_EQ(root["lastLap"], Value::date(t0));
    EXPECT_EQ(root["splitData"], Value(Value::Array{1.5}));
    EXPECT_EQ(root["lapData"], Value(Value::Array{}));
}

// A session of the engine's class with whatever values a test wants.
class FakeSession : public Archivable {
public:
    // Start and last lap share one stamp, there is no pause stamp, both lists are empty and the
    // state is 0. Each bad case below changes one of these.
    Value start = Value::date(1767268800.0), pause, lastLap = Value::date(1767268800.0);
    Value splits = Value(Value::Array{}), laps = Value(Value::Array{});
    int state = 0;
    std::string className() const override { return "CStopWatch"; }
    // Writes the same six keys the engine's own archive is checked for above.
    void encodeWithCoder(KeyedArchiver& c) const override {
        c.encodeObject(start, "startTime");
        c.encodeInt(state, "state");
        c.encodeObject(pause, "pauseTime");
        c.encodeObject(splits, "splitData");
        c.encodeObject(laps, "lapData");
        c.encodeObject(lastLap, "lastLap");
    }
};

// The bytes come from a function, so the archive is built inside the test, after the fixture has
// set up the home.
struct BadSession {
    const char* name;
    std::function<std::string()> bytes;
};
void PrintTo(const BadSession& s, std::ostream* os) { *os << s.name; }

// Takes the engine fixture, so each bad case has a temporary home and a live engine to save with
// afterwards.
class StopWatchBadSession : public StopWatchEngine, public ::testing::WithParamInterface<BadSession> {};

// A settings file is written first so the test can show that reading the bad session leaves it
// untouched. The bad file itself stays byte for byte, a log line names it, and the next save
// overwrites it with a file that loads.
TEST_P(StopWatchBadSession, IsLoggedAndGivesNoSessionTouchingNothingElse) {
    testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat", "settings");
    const std::string bytes = GetParam().bytes();
    testsupport::writeFile(CStopWatch::sessionFilePath(), bytes);
    EXPECT_EQ(CStopWatch::loadLastSession(), nullptr);
    bool named = false;
    for (const std::string& line : Log::lines()) named = named || line.find("stopwatch_4.0.1b11.sav") != std::string::npos;
    EXPECT_TRUE(named) << "no log line names the file";
    EXPECT_EQ(testsupport::readFile(CStopWatch::sessionFilePath()), bytes);
    EXPECT_EQ(testsupport::readFile(home.path() + "/Documents/settings_1.3.0.dat"), "settings");
    // The next save replaces it.
    ASSERT_TRUE(watch->saveLastSession());
    EXPECT_TRUE(CStopWatch::loadLastSession());
}

// Archives a fake session after the given change has been applied to its defaults.
std::string archived(std::function<void(FakeSession&)> change) {
    FakeSession s;
    change(s);
    return KeyedArchiver::archivedData(s);
}

// The cases cover bytes that are not a whole archive, states 7 and −1, a start that is not finite,
// a stamp that is not a date, a lap that is not a number, splits that are not a list, and a state
// whose stamp is missing.
INSTANTIATE_TEST_SUITE_P(
    Sessions, StopWatchBadSession,
    ::testing::Values(
        BadSession{"Truncated",
                   [] {
                       // Cuts a valid archive in half, so the file starts correctly but ends too
                       // early.
                       const std::string good = archived([](FakeSession&) {});
                       return good.substr(0, good.size() / 2);
                   }},
        BadSession{"NotAnArchive", [] { return std::string("plain text"); }},
        BadSession{"StateSeven", [] { return archived([](FakeSession& s) { s.state = 7; }); }},
        BadSession{"NegativeState", [] { return archived([](FakeSession& s) { s.state = -1; }); }},
        BadSession{"DateNotFinite",
                   [] { return archived([](FakeSession& s) { s.start = Value::date(std::numeric_limits<double>::infinity()); }); }},
        BadSession{"StampNotADate", [] { return archived([](FakeSession& s) { s.lastLap = Value("yesterday"); }); }},
        BadSession{"LapNotANumber",
                   [] { return archived([](FakeSession& s) { s.laps = Value(Value::Array{1.5, "two"}); }); }},
        BadSession{"SplitsNotAList", [] { return archived([](FakeSession& s) { s.splits = Value(3.0); }); }},
        BadSession{"RunningWithoutStart", [] { return archived([](FakeSession& s) { s.start = Value(); }); }},
        BadSession{"PausedWithoutPause", [] { return archived([](FakeSession& s) { s.state = 1; }); }}),
    [](const ::testing::TestParamInfo<BadSession>& info) { return std::string(info.param.name); });

}  // namespace
