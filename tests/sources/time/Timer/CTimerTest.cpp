// The timer engine on the manual clock: countdown and count-up reports, the end, pause and
// resume, late ends, polling only while heard, the session files (sound and damaged), the
// preset table and the notification manager's badge numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Common/LocalNotificationManager.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotifications.h"
#include "support/TestSupport.h"
#include "time/Timer/CTimer.h"
#include "time/Timer/TimerPresets.h"

namespace {

// Delegate that appends every report to a list, so tests can check both the order and the last
// value; doneAt records the run loop time of the end, or 0 if the call passes a null timer.
class Recorder : public CTimerDelegate {
public:
    void timerElapsedSeconds(CTimer*, double s) override { elapsed.push_back(s); }
    void timerRemainedSeconds(CTimer*, double s) override { remained.push_back(s); }
    void timerDone(CTimer* t) override {
        ++done;
        // The run loop clock is the manual clock set in SetUp, so this stamp can be compared
        // directly with t0 plus the duration.
        doneAt = t ? RunLoop::main().now() : 0;
    }
    std::vector<double> elapsed, remained;
    int done = 0;
    double doneAt = 0;
};

// Each test gets a fresh run loop on a manual clock, a temporary home that holds a Documents
// folder, and a new timer with the recorder as its delegate.
class TimerEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is silenced and emptied so that tests reading Log::lines see only lines written
        // during that test.
        Log::setQuiet(true);
        Log::clear();
        // The run loop is reset before the clock is installed, so nothing scheduled by an earlier
        // test can fire; after this, time moves only through wait, advance or set.
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>(t0);
        RunLoop::main().setClock(clock);
        // Session files are written under home/Documents (the saving test checks this path), so
        // the folder must exist before any save.
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        timer = CTimer::create();
        timer->setDelegate(&recorder);
    }
    void TearDown() override {
        // The timer is released first, and the loop is then reset, so the next test starts with an
        // empty run loop.
        timer.reset();
        RunLoop::main().reset();
    }
    // Runs the loop through s seconds of manual time so that scheduled polls fire; tests that need
    // exact values with no reports in between move the clock directly instead.
    void wait(double s) { RunLoop::main().runFor(s); }
    double now() { return RunLoop::main().now(); }

    // Fixed start instant; end times are checked as offsets from it, for example t0 + 10.
    const double t0 = 1767268800.0;
    testsupport::TempDir home;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<CTimer> timer;
    Recorder recorder;
};

// A fresh engine is stopped, counts down and has a zero duration; one second of loop time with no
// polls shows it does nothing before start.
TEST_F(TimerEngine, ANewEngineCountsDownFromZeroAndSleeps) {
    EXPECT_TRUE(timer->isStopped());
    EXPECT_TRUE(timer->isCountdownMode());
    EXPECT_EQ(timer->timeInterval(), 0);
    EXPECT_FALSE(timer->isPolling());
    wait(1);
    EXPECT_TRUE(recorder.remained.empty());
}

// With a duration of 10 started at t0, the last report after 4 s is 6 within 0.011, which allows a
// report to lag by about one poll; after 11 s the final report is exactly 0, the end fires once at
// t0 + 10, and countdown mode never sends elapsed reports.
TEST_F(TimerEngine, CountdownReportsTheTimeLeftThenEndsOnce) {
    timer->setTimeInterval(10);
    timer->start();
    wait(4);
    ASSERT_FALSE(recorder.remained.empty());
    EXPECT_NEAR(recorder.remained.back(), 6, 0.011);
    wait(7);
    EXPECT_EQ(recorder.remained.back(), 0);
    EXPECT_EQ(recorder.done, 1);
    EXPECT_NEAR(recorder.doneAt, t0 + 10, 0.011);
    EXPECT_TRUE(timer->isStopped());
    EXPECT_TRUE(timer->startTime().has_value());  // the stamps stay
    EXPECT_FALSE(timer->isPolling());
    EXPECT_TRUE(recorder.elapsed.empty());
}

// In count-up mode the end fires on the first report at or past 10, so the last elapsed value
// falls in the range from 10 up to, but not including, 10.011.
TEST_F(TimerEngine, CountUpEndsOnTheFirstReportAtOrPastTheDuration) {
    timer->setCountdownMode(false);
    timer->setTimeInterval(10);
    timer->start();
    wait(12);
    ASSERT_FALSE(recorder.elapsed.empty());
    EXPECT_GE(recorder.elapsed.back(), 10);
    EXPECT_LT(recorder.elapsed.back(), 10.011);
    EXPECT_EQ(recorder.done, 1);
}

// With a zero duration and no setTimeInterval call, the first poll reports 0 and ends the run, so
// exactly one report arrives.
TEST_F(TimerEngine, ADurationOfZeroEndsAtTheFirstPoll) {
    timer->start();
    wait(0.02);
    EXPECT_EQ(recorder.remained, (std::vector<double>{0}));
    EXPECT_EQ(recorder.done, 1);
}

TEST_F(TimerEngine, PauseReportsExactlyAndResumeExcludesThePausedSpan) {
    timer->setTimeInterval(10);
    timer->start();
    clock->advance(3.5);
    timer->pause();
    EXPECT_DOUBLE_EQ(recorder.remained.back(), 6.5);
    EXPECT_DOUBLE_EQ(timer->lastRemainedSeconds(), 6.5);
    EXPECT_DOUBLE_EQ(timer->lastElapsedSeconds(), 3.5);
    EXPECT_FALSE(timer->isPolling());
    wait(60);
    timer->resume();
    EXPECT_NEAR(timer->remainedSeconds(), 6.5, 1e-9);
    wait(6.6);
    EXPECT_EQ(recorder.done, 1);
}

// Dropping the delegate stops polling but not the run; after an hour the remaining time is about
// 10 − 3600, still negative, and once a delegate is set again the first poll ends the run.
TEST_F(TimerEngine, WithoutADelegateTheRunGoesOnAndEndsLateWhenHeardAgain) {
    timer->setTimeInterval(10);
    timer->start();
    timer->setDelegate(nullptr);
    EXPECT_FALSE(timer->isPolling());
    wait(3600);
    EXPECT_TRUE(timer->isRunning());
    EXPECT_LT(timer->remainedSeconds(), 0);  // not clamped
    timer->setDelegate(&recorder);
    wait(0.01);
    EXPECT_EQ(recorder.done, 1);
    EXPECT_TRUE(timer->isStopped());
}

// After 500 hours unheard, the single elapsed report sent at the late end is at most 10.01 rather
// than the real gap of about 1.8 million seconds.
TEST_F(TimerEngine, ALateCountUpEndReportsNoMoreThanOnePollPastTheDuration) {
    timer->setCountdownMode(false);
    timer->setTimeInterval(10);
    timer->start();
    timer->setDelegate(nullptr);
    wait(500 * 3600.0);
    timer->setDelegate(&recorder);
    wait(0.01);
    ASSERT_EQ(recorder.elapsed.size(), 1u);
    EXPECT_LE(recorder.elapsed[0], 10.01);
    EXPECT_EQ(recorder.done, 1);
}

// The wall clock set back an hour while a countdown runs: it goes on from its full duration
// instead of reporting more than the duration left, and pausing then reports no negative time.
TEST_F(TimerEngine, AClockSetBackWhileRunningCountsOnFromThen) {
    // After 4 s the clock is moved to one hour before the start stamp; elapsed then reads 0 and
    // remaining reads the full 10, and 3 s later a poll gives 7, so counting resumes from the
    // moment of the jump.
    timer->setTimeInterval(10);
    timer->start();
    wait(4);
    recorder.remained.clear();
    clock->set(t0 - 3600);
    EXPECT_EQ(timer->elapsedSeconds(), 0);
    EXPECT_EQ(timer->remainedSeconds(), 10);
    timer->pollMethod();
    ASSERT_EQ(recorder.remained.size(), 1u);
    EXPECT_EQ(recorder.remained[0], 10);
    clock->advance(3);
    timer->pollMethod();
    EXPECT_NEAR(recorder.remained.back(), 7, 1e-9);
    // The second jump back, together with a switch to count-up before pause, checks that pause
    // reports an elapsed value of 0 and a remaining value of 10 instead of negative time.
    clock->set(t0 - 7200);
    timer->setCountdownMode(false);
    timer->pause();
    EXPECT_EQ(recorder.elapsed.back(), 0);
    EXPECT_EQ(timer->lastRemainedSeconds(), 10);
}

// Stop drops the start stamp but keeps the pause stamp and the duration of 30; reset also clears
// the pause stamp and sets the duration to 0.
TEST_F(TimerEngine, StopAndResetDropStampsAndResetDropsTheDuration) {
    timer->setTimeInterval(30);
    timer->start();
    wait(1);
    timer->pause();
    timer->stop();
    EXPECT_FALSE(timer->startTime());
    EXPECT_TRUE(timer->pauseTime());
    EXPECT_EQ(timer->timeInterval(), 30);
    timer->reset();
    EXPECT_FALSE(timer->pauseTime());
    EXPECT_EQ(timer->timeInterval(), 0);
    EXPECT_TRUE(timer->isStopped());
}

// After preRelease, a new start leaves polling off even though a delegate is still set.
TEST_F(TimerEngine, PreReleaseStopsPollingForGood) {
    timer->setTimeInterval(30);
    timer->start();
    timer->preRelease();
    timer->start();
    EXPECT_FALSE(timer->isPolling());
}

// 3725.5 s splits as 1 h, 2 min and 5.5 s, and the fraction is shown as the hundredths field 50;
// negative and NaN input both print as all zeros; the elapsed text uses a dot before the
// hundredths, so 61.25 s reads 00 : 01 : 01.25.
TEST_F(TimerEngine, TimeTextsTruncateEveryField) {
    EXPECT_EQ(CTimer::doubleToString(3725.5), "01 : 02 : 05 50");
    EXPECT_EQ(CTimer::doubleToString(-3), "00 : 00 : 00 00");
    EXPECT_EQ(CTimer::doubleToString(std::nan("")), "00 : 00 : 00 00");
    timer->setTimeInterval(100);
    timer->start();
    clock->advance(61.25);
    EXPECT_EQ(timer->elapsedTimeByString(), "00 : 01 : 01.25");
}

TEST_F(TimerEngine, TimeDataConverts) {
    // One day, 2 h, 3 min and 4.5 s give 93784.5 s; 1 h 2 min 3 s give 3723 s; 3725.9 s splits as
    // 1, 2 and 5, with the fraction dropped; a time data of 1 min 30 s sets the duration to 90.
    EXPECT_DOUBLE_EQ(CTimeData(1, 2, 3, 4.5).toTimeInterval(), 86400 + 7200 + 180 + 4.5);
    EXPECT_DOUBLE_EQ(CTimeData::getTimeIntervalWithHours(1, 2, 3), 3723);
    EXPECT_EQ(CTimeData::getHoursFromTimeInterval(3725.9), 1);
    EXPECT_EQ(CTimeData::getMinutesFromTimeInterval(3725.9), 2);
    EXPECT_EQ(CTimeData::getSecondsFromTimeInterval(3725.9), 5);
    timer->setTimeData(CTimeData::timeDataWithDay(0, 0, 1, 30));
    EXPECT_EQ(timer->timeInterval(), 90);
}

// ---- Session files ----

TEST_F(TimerEngine, ARunningSessionLoadedLaterHasCountedTheGap) {
    // A count-up of 100 s is saved 10 s after its start and loaded 20 s later; because the start
    // stamp is kept, the loaded timer shows 30 s elapsed, and it does not poll while it has no
    // delegate; an ID with no file loads as empty.
    timer->setTimeInterval(100);
    timer->setCountdownMode(false);
    timer->start();
    clock->advance(10);
    ASSERT_TRUE(timer->saveLastSessionWithID(4003));
    EXPECT_TRUE(Files::exists(home.path() + "/Documents/timer_4.0.1b11_4003.sav"));
    clock->advance(20);
    auto loaded = CTimer::loadLastSessionWithID(4003);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isRunning());
    EXPECT_FALSE(loaded->isCountdownMode());
    EXPECT_EQ(loaded->timeInterval(), 100);
    EXPECT_NEAR(loaded->elapsedSeconds(), 30, 1e-6);
    EXPECT_FALSE(loaded->isPolling());  // nobody listens yet
    EXPECT_FALSE(CTimer::loadLastSessionWithID(4004));
}

// Paused 15 s into 60 s, the saved session still shows 45 s left 1000 s later, and resuming it
// keeps 45, because the gap after the pause is not counted.
TEST_F(TimerEngine, APausedSessionKeepsItsValueUntilResumed) {
    timer->setTimeInterval(60);
    timer->start();
    clock->advance(15);
    timer->pause();
    ASSERT_TRUE(timer->saveLastSessionWithID(4000));
    clock->advance(1000);
    auto loaded = CTimer::loadLastSessionWithID(4000);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isPaused());
    EXPECT_NEAR(loaded->lastRemainedSeconds(), 45, 1e-6);
    loaded->resume();
    EXPECT_NEAR(loaded->remainedSeconds(), 45, 1e-6);
}

// After pause and resume the pause stamp remains, but a save made while running clears it.
TEST_F(TimerEngine, SavingAnEngineThatIsNotPausedDropsThePauseStamp) {
    timer->setTimeInterval(60);
    timer->start();
    timer->pause();
    timer->resume();
    ASSERT_TRUE(timer->pauseTime());
    timer->saveLastSessionWithID(4001);
    EXPECT_FALSE(timer->pauseTime());
}

// A CTimer archive with chosen contents.
class FakeTimer : public Archivable {
public:
    // The class name makes the archive decode as a timer.
    std::string className() const override { return "CTimer"; }
    // Writes the keys the loader reads; the pause stamp is always empty, countdown mode is always
    // on, and the duration is left out when writeInterval is false.
    void encodeWithCoder(KeyedArchiver& c) const override {
        if (writeInterval) c.encodeDouble(interval, "timeInterval");
        c.encodeObject(start, "startTime");
        c.encodeInt(state, "state");
        c.encodeObject(Value(), "pauseTime");
        c.encodeBool(true, "isCountdown");
    }
    // Each BadSession case changes one or two of these fields away from their starting values.
    double interval = 10;
    bool writeInterval = true;
    Value start = Value::date(1767268800.0);
    int state = 0;
};

// name becomes the test's name; spoil edits the fake before it is archived.
struct BadSession {
    const char* name;
    std::function<void(FakeTimer&)> spoil;
};

// Inherits the engine fixture so that session paths resolve into the temporary home and the log
// starts quiet.
class DamagedSession : public TimerEngine, public ::testing::WithParamInterface<BadSession> {};

// The fake is archived at the real session path, and the log is cleared so that the check finds
// only lines written by the loader; loading must fail, and some log line must name the file.
TEST_P(DamagedSession, IsLoggedByNameAndReadAsNone) {
    FakeTimer fake;
    GetParam().spoil(fake);
    const std::string path = CTimer::sessionFilePath(4002);
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(fake, path));
    Log::clear();
    EXPECT_FALSE(CTimer::loadLastSessionWithID(4002));
    bool named = false;
    for (const std::string& line : Log::lines()) named = named || line.find("timer_4.0.1b11_4002.sav") != std::string::npos;
    EXPECT_TRUE(named);
}

// The cases cover a state out of range (3 and −1), a duration that is NaN, infinite, negative,
// 360000 or absent, a running or paused state with no start stamp, and a start stamp that is not a
// date.
INSTANTIATE_TEST_SUITE_P(
    Timer, DamagedSession,
    ::testing::Values(BadSession{"StateThree", [](FakeTimer& f) { f.state = 3; }},
                      BadSession{"StateNegative", [](FakeTimer& f) { f.state = -1; }},
                      BadSession{"DurationNaN", [](FakeTimer& f) { f.interval = std::nan(""); }},
                      BadSession{"DurationInfinite", [](FakeTimer& f) { f.interval = std::numeric_limits<double>::infinity(); }},
                      BadSession{"DurationNegative", [](FakeTimer& f) { f.interval = -1; }},
                      BadSession{"DurationHundredHours", [](FakeTimer& f) { f.interval = 360000; }},
                      BadSession{"DurationMissing", [](FakeTimer& f) { f.writeInterval = false; }},
                      BadSession{"RunWithoutStart", [](FakeTimer& f) { f.start = Value(); }},
                      BadSession{"PausedWithoutStart", [](FakeTimer& f) { f.start = Value(); f.state = 1; }},
                      BadSession{"StartNotADate", [](FakeTimer& f) { f.start = Value("yesterday"); }}),
    [](const ::testing::TestParamInfo<BadSession>& info) { return std::string(info.param.name); });

// A sound stopped session loads; the first half of its bytes, and plain text that is not an
// archive, both load as empty.
TEST_F(TimerEngine, UndecodableAndTruncatedFilesReadAsNone) {
    timer->setTimeInterval(10);
    timer->saveLastSessionWithID(4005);
    const std::string good = testsupport::readFile(CTimer::sessionFilePath(4005));
    testsupport::writeFile(CTimer::sessionFilePath(4006), good.substr(0, good.size() / 2));
    testsupport::writeFile(CTimer::sessionFilePath(4007), "not an archive");
    EXPECT_TRUE(CTimer::loadLastSessionWithID(4005));
    EXPECT_FALSE(CTimer::loadLastSessionWithID(4006));
    EXPECT_FALSE(CTimer::loadLastSessionWithID(4007));
}

// State 2 reads as stopped, and with no start stamp it still loads, keeping its duration of 10.
TEST_F(TimerEngine, AStoppedSessionWithoutStampsIsSound) {
    FakeTimer fake;
    fake.state = 2;
    fake.start = Value();
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(fake, CTimer::sessionFilePath(4008)));
    auto t = CTimer::loadLastSessionWithID(4008);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isStopped());
    EXPECT_EQ(t->timeInterval(), 10);
}

// ---- Presets ----

TEST(TimerPresetsTable, SeventeenLabelsFromFiveSecondsToADayAndNoneAfter) {
    // The table has 17 entries, indices 0 to 16, with durations such as 600 s at index 7 and 86400
    // s at index 16; indices outside the table give no label, and index 40 gives a duration of 0.
    const std::vector<std::pair<int, std::string>> labels = {
        {0, "5 seconds"}, {4, "45 seconds"}, {5, "1 minute"}, {6, "5 minutes"}, {10, "45 minutes"},
        {11, "1 hour"},   {12, "2 hours"},   {16, "24 hours"}};
    for (const auto& [index, label] : labels) EXPECT_EQ(TimerPresets::getStringIntervalFromIndex(index), label) << index;
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(TimerPresets::getStringIntervalFromIndex(i)) << i;
    EXPECT_FALSE(TimerPresets::getStringIntervalFromIndex(17));
    EXPECT_FALSE(TimerPresets::getStringIntervalFromIndex(-1));
    EXPECT_EQ(TimerPresets::getStringIntervalCount(), 17);
    EXPECT_EQ(TimerPresets::getIntervalFromIndex(7), 600);
    EXPECT_EQ(TimerPresets::getIntervalFromIndex(16), 86400);
    EXPECT_EQ(TimerPresets::getIntervalFromIndex(40), 0);
}

// ---- Notification manager ----

class NotificationManager : public TimerEngine {
protected:
    // The notification center and the manager are shared across tests, so both are reset here so
    // that badge numbering starts fresh.
    void SetUp() override {
        TimerEngine::SetUp();
        LocalNotificationCenter::shared().reset();
        manager().clearBadgeCount();
    }
    void TearDown() override {
        LocalNotificationCenter::shared().reset();
        TimerEngine::TearDown();
    }
    static LocalNotificationManager& manager() { return LocalNotificationManager::sharedInstance(); }
    // Collects the badge numbers of pending notifications in the order the center lists them.
    static std::vector<int> badges() {
        std::vector<int> out;
        for (const auto& n : LocalNotificationCenter::shared().scheduledLocalNotifications()) out.push_back(n.applicationIconBadgeNumber);
        return out;
    }
};

TEST_F(NotificationManager, NumbersFollowTheOrderOfSchedulingAcrossWithdrawals) {
    // Three notifications are numbered 1, 2 and 3; removing them all does not restart the
    // numbering, so the next one gets 4, and an empty sound name gets the default sound.
    for (int i = 0; i < 3; ++i) manager().scheduleNotificationOn(now() + 10 + i, "Timer done!", "More...", "", "", LocalNotificationManager::timerInfo(i));
    EXPECT_EQ(badges(), (std::vector<int>{1, 2, 3}));
    manager().removeAllNotifications();
    EXPECT_TRUE(badges().empty());
    manager().scheduleNotificationOn(now() + 10, "Timer done!", "More...", "", "", LocalNotificationManager::timerInfo(0));
    EXPECT_EQ(badges(), (std::vector<int>{4}));
    const auto pending = LocalNotificationCenter::shared().scheduledLocalNotifications();
    EXPECT_EQ(pending[0].soundName, kLocalNotificationDefaultSoundName);
}

// Replacing slot 0's notification moves its fire date to now + 30 but keeps its badge number 1,
// and slot 1 is left in place, so the badge count stays at 2; removing slot 1 returns 2, and a
// second removal finds nothing and returns a false value.
TEST_F(NotificationManager, AReplacementKeepsItsSlotsNumberAndLeavesOtherSlots) {
    manager().scheduleNotificationOn(now() + 50, "a", "More...", "/timer_alarm/Timer alarm 1.mp3", "", LocalNotificationManager::timerInfo(0));
    manager().scheduleNotificationOn(now() + 60, "b", "More...", "", "", LocalNotificationManager::timerInfo(1));
    manager().replaceNotificationOn(now() + 30, "a", "More...", "/timer_alarm/Timer alarm 1.mp3", "", LocalNotificationManager::timerInfo(0));
    const auto pending = LocalNotificationCenter::shared().scheduledLocalNotifications();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].alertBody, "a");
    EXPECT_EQ(pending[0].applicationIconBadgeNumber, 1);
    EXPECT_DOUBLE_EQ(pending[0].fireDate, now() + 30);
    EXPECT_EQ(manager().badgeCount(), 2);
    EXPECT_EQ(manager().removeNotificationsWithInfo(LocalNotificationManager::timerInfo(1)), 2);
    EXPECT_FALSE(manager().removeNotificationsWithInfo(LocalNotificationManager::timerInfo(1)));
}

// One scheduled notification is lowered to 0 by receiving it; a second receipt leaves 0; setting 5
// and lowering by 2 shows 3 on the icon.
TEST_F(NotificationManager, ReceivingLowersTheBadgeNeverBelowZero) {
    manager().scheduleNotificationOn(now() + 5, "x", "", "", "", Value());
    manager().handleReceivedNotification(Value());
    EXPECT_EQ(manager().badgeCount(), 0);
    manager().handleReceivedNotification(Value());
    EXPECT_EQ(manager().badgeCount(), 0);
    EXPECT_EQ(LocalNotificationCenter::applicationIconBadgeNumber(), 0);
    manager().setBadgeCount(5);
    manager().decreaseBadgeCountBy(2);
    EXPECT_EQ(LocalNotificationCenter::applicationIconBadgeNumber(), 3);
    manager().clearBadgeCount();
    EXPECT_EQ(LocalNotificationCenter::applicationIconBadgeNumber(), 0);
}

}  // namespace

// ---- Slot files ----

namespace {
// key names the slot setting to overwrite, stored is the value placed there, and repaired says
// whether repair must restore the slot's default.
struct SlotCase {
    const char* name;
    const char* key;
    Value stored;
    bool repaired;
};

class SlotRepair : public ::testing::TestWithParam<SlotCase> {};

// Migration runs before repair, as in the tests below; the log is cleared after it so that a
// repair is proven by its own log lines, and a value that is not repaired must come back
// unchanged.
TEST_P(SlotRepair, OutOfRangeDurationsAndSoundsOutsideTheAlarmFolderTakeTheSlotDefault) {
    Log::setQuiet(true);
    // Points the bundle at the test bundle so that repair's sound checks run against its files.
    Paths::setBundle(testsupport::bundleDir());
    Value slot = makeDefaultTimerSlot(2);
    slot.set(GetParam().key, GetParam().stored);
    migrateTimerSlot(slot);
    Log::clear();
    repairTimerSlot(slot, 2);
    if (GetParam().repaired) {
        EXPECT_EQ(slot[GetParam().key], makeDefaultTimerSlot(2)[GetParam().key]);
        EXPECT_FALSE(Log::lines().empty());
    } else {
        EXPECT_EQ(slot[GetParam().key], GetParam().stored);
    }
}

// Duration indices 0 and 16 are kept, while −1, 17 and 40 fall outside the 17 presets and are
// reset; sound names with path parts, a bare extension, .. or an unknown file are reset, while
// another slot's alarm sound is kept.
INSTANTIATE_TEST_SUITE_P(
    Timer, SlotRepair,
    ::testing::Values(SlotCase{"Index40", kSettingTimerDefaultDuration, Value(40), true},
                      SlotCase{"IndexMinus1", kSettingTimerDefaultDuration, Value(-1), true},
                      SlotCase{"Index17", kSettingTimerDefaultDuration, Value(17), true},
                      SlotCase{"Index16", kSettingTimerDefaultDuration, Value(16), false},
                      SlotCase{"Index0", kSettingTimerDefaultDuration, Value(0), false},
                      SlotCase{"SoundLeavingTheFolder", kSettingTimerAlarmSound, Value("../x.mp3"), true},
                      SlotCase{"SoundInASubfolder", kSettingTimerAlarmSound, Value("a/Timer alarm 1.mp3"), true},
                      SlotCase{"SoundBareWav", kSettingTimerAlarmSound, Value(".wav"), true},
                      SlotCase{"SoundDotDot", kSettingTimerAlarmSound, Value(".."), true},
                      SlotCase{"SoundUnknown", kSettingTimerAlarmSound, Value("Nope.mp3"), true},
                      SlotCase{"SoundOfAnotherSlot", kSettingTimerAlarmSound, Value("Timer alarm 7.mp3"), false}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// Migration followed by repair turns the .wav name into the matching .mp3 name.
TEST(SlotRepairMigration, AWavNameOfTheFolderBecomesItsMp3) {
    Paths::setBundle(testsupport::bundleDir());
    Value slot = makeDefaultTimerSlot(0);
    slot.set(kSettingTimerAlarmSound, "Timer alarm 5.wav");
    migrateTimerSlot(slot);
    repairTimerSlot(slot, 0);
    EXPECT_EQ(slot[kSettingTimerAlarmSound].stringValue(), "Timer alarm 5.mp3");
}
}  // namespace
