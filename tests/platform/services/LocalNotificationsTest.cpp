/*
 * Tests the local-notification center against a manual clock: each test schedules notifications,
 * advances the main run loop, and checks what the application delegate received, what the center
 * still holds and the event log's text lines. The fixture points home at a temporary folder,
 * resets the run loop, notification center and application, installs a fresh delegate and launches
 * it. Every test therefore starts from an empty schedule at a known start time. The delegate
 * records each delivery as whole seconds since that start plus the alert body, which is how
 * expected strings such as "10 A" are built.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"

using testsupport::TempDir;

namespace {

class Delegate : public ApplicationDelegate {
public:
    bool didFinishLaunching(const Value&) override { return true; }
    void didReceiveLocalNotification(const Value& n) override {
        // "%.0f" rounds the elapsed seconds, so a delivery 10 seconds after start with body "A" is
        // stored as "10 A".
        received.push_back(stringWithFormat("%.0f %s", RunLoop::main().now() - start, n["alertBody"].stringValue().c_str()));
    }
    // Set by the fixture from the manual clock before launch; every recorded time is relative to
    // it.
    double start = 0;
    std::vector<std::string> received;
};

// Builds a notification due inSeconds from the run loop's current time, with every persisted field
// filled so the restart test can check each one survives a round trip.
LocalNotification note(double inSeconds, const std::string& body, double repeat = 0) {
    LocalNotification n;
    n.fireDate = RunLoop::main().now() + inSeconds;
    n.alertBody = body;
    n.soundName = "/timer_alarm/Bell.mp3";
    n.userInfo = Value{{"notificationID", 1}};
    n.alertLaunchImage = "Default.png";
    n.repeatInterval = repeat;
    return n;
}

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run loop is reset before the manual clock is installed, so no timer from an earlier
        // test fires against the new clock.
        RunLoop::main().reset();
        clock = std::make_shared<ManualClock>();
        RunLoop::main().setClock(clock);
        // Home is a fresh temporary folder, so a schedule persisted by one test is never restored
        // by another.
        ASSERT_TRUE(Paths::setHome(home.path()));
        EventLog::shared().clear();
        Log::setQuiet(true);
        Log::clear();
        LocalNotificationCenter::shared().reset();
        Application::shared().reset();
        delegate = std::make_shared<Delegate>();
        // Taken from the clock before launch so a notification due in 10 seconds is recorded as
        // "10 ...".
        delegate->start = clock->now();
        Application::shared().setDelegate(delegate);
        Application::shared().launch();
    }
    void TearDown() override {
        // The mixer is reset as well because the background-sound test starts playback through it.
        Mixer::shared().reset();
        LocalNotificationCenter::shared().reset();
        Application::shared().reset();
        RunLoop::main().reset();
    }
    LocalNotificationCenter& center() { return LocalNotificationCenter::shared(); }

    TempDir home;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Delegate> delegate;
};

}  // namespace

TEST_F(NotificationsTest, DeliveredInOrderOfFireDateOnTheClock) {
    center().scheduleLocalNotification(note(20, "B"));
    center().scheduleLocalNotification(note(10, "A"));
    // Pending order is by fire date, and equal dates keep their scheduling order, so A2 lands at
    // index 2 between A and B.
    center().scheduleLocalNotification(note(10, "A2"));  // same date: after A
    center().scheduleLocalNotification(note(-5, "late")); // already due: at once
    auto pending = center().scheduledLocalNotifications();
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0].alertBody, "late");
    EXPECT_EQ(pending[1].alertBody, "A");
    EXPECT_EQ(pending[3].alertBody, "B");

    // At 9.9 seconds only the overdue one has fired; it is recorded at 0, not -5, because it fires
    // when the loop first runs.
    RunLoop::main().runFor(9.9);
    EXPECT_EQ(delegate->received, std::vector<std::string>{"0 late"});
    RunLoop::main().runFor(15);
    EXPECT_EQ(delegate->received, (std::vector<std::string>{"0 late", "10 A", "10 A2", "20 B"}));
    EXPECT_TRUE(center().scheduledLocalNotifications().empty());
    // Scheduling logs seconds until the fire date, and the overdue note logs 0.00 rather than
    // -5.00. The fire lines follow in delivery order.
    EXPECT_EQ(EventLog::shared().texts(),
              (std::vector<std::string>{"notify 20.00 \"B\"", "notify 10.00 \"A\"", "notify 10.00 \"A2\"",
                                        "notify 0.00 \"late\"", "notify fire \"late\"", "notify fire \"A\"",
                                        "notify fire \"A2\"", "notify fire \"B\""}));
}

TEST_F(NotificationsTest, RepeatingNotificationsKeepTheirSchedule) {
    center().scheduleLocalNotification(note(10, "tick", 60));
    RunLoop::main().runFor(200);
    // Starting at 10 with a 60 second interval, it fires at 10, 70, 130 and 190 within 200
    // seconds. The next occurrence stays pending at start + 250.
    EXPECT_EQ(delegate->received, (std::vector<std::string>{"10 tick", "70 tick", "130 tick", "190 tick"}));
    ASSERT_EQ(center().scheduledLocalNotifications().size(), 1u);
    EXPECT_DOUBLE_EQ(center().scheduledLocalNotifications()[0].fireDate, delegate->start + 250);
    center().cancelAllLocalNotifications();

    // Faster repeats than once a minute are not offered: they would flood the program.
    delegate->received.clear();
    // The clock now stands at start + 200, so this fires at 201. Its 0.001 interval is raised to
    // 60, giving 261 and 321 before the run ends at 330.
    center().scheduleLocalNotification(note(1, "fast", 0.001));
    RunLoop::main().runFor(130);
    EXPECT_EQ(delegate->received, (std::vector<std::string>{"201 fast", "261 fast", "321 fast"}));
}

TEST_F(NotificationsTest, InTheBackgroundTheDelegateIsNotToldButTheBadgeIsSet) {
    // In the background, firing sets the badge and logs the fire, but the delegate is not called.
    Application::shared().enterBackground();
    LocalNotification n = note(5, "Timer done!");
    n.applicationIconBadgeNumber = 3;
    center().scheduleLocalNotification(n);
    RunLoop::main().runFor(6);
    EXPECT_TRUE(delegate->received.empty());
    EXPECT_EQ(LocalNotificationCenter::applicationIconBadgeNumber(), 3);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("notify fire"), std::vector<std::string>{"notify fire \"Timer done!\""});
}

TEST_F(NotificationsTest, InTheBackgroundTheNamedSoundPlays) {
    // A short 16-bit mono WAV in a bundle of our own.
    TempDir bundle;
    Files::makeDirectories(bundle.file("timer_alarm"));
    // Builds the RIFF/WAVE header field by field in little-endian order: the RIFF size is 36
    // header bytes plus 200 data bytes. The fmt chunk is 16 bytes (PCM, one channel, 44100 Hz,
    // 88200 bytes per second, 2 bytes per frame, 16 bits), followed by 200 silent data bytes.
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&](uint16_t v) { wav += char(v & 0xff); wav += char(v >> 8); };
    u32(36 + 200);
    wav += "WAVEfmt ";
    u32(16); u16(1); u16(1); u32(44100); u32(88200); u16(2); u16(16);
    wav += "data";
    u32(200);
    wav += std::string(200, '\0');
    testsupport::writeFile(bundle.file("timer_alarm/Bell.wav"), wav);
    Paths::setBundle(bundle.path());

    Application::shared().enterBackground();
    LocalNotification n = note(5, "Timer done!");
    n.soundName = "/timer_alarm/Bell.wav";
    center().scheduleLocalNotification(n);
    LocalNotification d = note(6, "Default sound");
    d.soundName = kLocalNotificationDefaultSoundName;
    center().scheduleLocalNotification(d);
    RunLoop::main().runFor(7);
    // Only the bundled file shows up as played; the notification named with the default sound adds
    // no "sound play" line.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play"),
              std::vector<std::string>{"sound play timer_alarm/Bell.wav 1.00"});
    // In the foreground the program raises its own alarm: nothing is played for it.
    Application::shared().enterForeground();
    // n's fire date (start + 5) has already passed at start + 7, so it fires on the first pass. In
    // the foreground it goes to the delegate and plays nothing.
    center().scheduleLocalNotification(n);
    RunLoop::main().runFor(6);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play").size(), 1u);
    EXPECT_EQ(delegate->received.size(), 1u);
}

TEST_F(NotificationsTest, OnlyTheSoonestAreKept) {
    // Scheduled latest first, 70 down to 1. Once 64 are held, each sooner one pushes out the
    // latest, so 70 to 65 are dropped and 1 to 64 remain.
    for (int i = 70; i > 0; --i) center().scheduleLocalNotification(note(i, std::to_string(i)));
    auto pending = center().scheduledLocalNotifications();
    ASSERT_EQ(pending.size(), LocalNotificationCenter::kMaxScheduledNotifications);
    EXPECT_EQ(pending.front().alertBody, "1");
    EXPECT_EQ(pending.back().alertBody, "64");
    EXPECT_EQ(EventLog::shared().textsWithPrefix("notify dropped").size(), 6u);
    RunLoop::main().runFor(100);
    EXPECT_EQ(delegate->received.size(), 64u);
    // The last delivery is body "64", due 64 seconds after start.
    EXPECT_EQ(delegate->received.back(), "64 64");
}

TEST_F(NotificationsTest, CancelOneAndAll) {
    LocalNotification a = note(10, "A"), b = note(20, "B"), c = note(30, "C", 5);
    center().scheduleLocalNotification(a);
    center().scheduleLocalNotification(b);
    center().scheduleLocalNotification(c);
    // Cancelling returns how many scheduled entries it removed, so a second cancel of the same
    // notification returns 0.
    EXPECT_EQ(center().cancelLocalNotification(b), 1);
    EXPECT_EQ(center().cancelLocalNotification(b), 0);
    // By 31 seconds A and C have fired. C's 5 second interval is raised to 60, so it now waits at
    // 90 while the local copy c still holds 30.
    RunLoop::main().runFor(31);  // the repeating one moved on; cancelling still finds it
    EXPECT_EQ(center().cancelLocalNotification(c), 1);
    EXPECT_EQ(delegate->received, (std::vector<std::string>{"10 A", "30 C"}));

    center().scheduleLocalNotification(note(10, "D"));
    center().scheduleLocalNotification(note(10, "E"));
    center().cancelAllLocalNotifications();
    RunLoop::main().runFor(20);
    EXPECT_EQ(delegate->received.size(), 2u);
    // Single cancels log the body; cancel-all logs how many were pending, here D and E.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("notify cancel"),
              (std::vector<std::string>{"notify cancel \"B\"", "notify cancel \"C\"", "notify cancel-all 2"}));
}

TEST_F(NotificationsTest, TheScheduleSurvivesARestart) {
    center().scheduleLocalNotification(note(10, "soon"));
    center().scheduleLocalNotification(note(100, "later"));
    center().scheduleLocalNotification(note(30, "every minute", 60));
    // The program stops; time passes while it is not running.
    center().reset();
    RunLoop::main().reset();
    clock->advance(50);
    EXPECT_TRUE(delegate->received.empty());

    EventLog::shared().clear();
    // On restore, "soon" (due at 10) is past and is logged as expired. The repeating one, due at
    // 30, is moved forward silently to 90. "later" keeps 100.
    center().restoreSchedule();
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"notify expired \"soon\""});
    auto pending = center().scheduledLocalNotifications();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].alertBody, "every minute");
    EXPECT_DOUBLE_EQ(pending[0].fireDate, delegate->start + 90);
    EXPECT_EQ(pending[0].userInfo, (Value{{"notificationID", 1}}));
    EXPECT_EQ(pending[0].soundName, "/timer_alarm/Bell.mp3");
    EXPECT_EQ(pending[0].alertLaunchImage, "Default.png");
    EXPECT_DOUBLE_EQ(pending[0].repeatInterval, 60);
    EXPECT_EQ(pending[1].alertBody, "later");
    RunLoop::main().runFor(55);
    // Running to 105 delivers the rolled-forward repeat at 90 and "later" at 100.
    EXPECT_EQ(delegate->received, (std::vector<std::string>{"90 every minute", "100 later"}));

    // Services::install picks the schedule up as the host starts.
    center().reset();
    // Only the repeating notification is still on disk, now due at 150, and install restores it.
    Services::install();
    EXPECT_EQ(center().scheduledLocalNotifications().size(), 1u);
}

TEST_F(NotificationsTest, ACorruptScheduleIsSetAsideWithoutACrash) {
    // A truncated property list cannot be parsed. Restoring logs a line, renames the file with a
    // ".corrupt" suffix, and leaves the schedule empty.
    testsupport::writeFile(LocalNotificationCenter::schedulePath(), "<plist><array><dict><key>fire");
    center().restoreSchedule();
    EXPECT_TRUE(center().scheduledLocalNotifications().empty());
    EXPECT_FALSE(Log::lines().empty());
    EXPECT_TRUE(Files::exists(LocalNotificationCenter::schedulePath() + ".corrupt"));
    // Entries of the wrong kind are skipped, good ones kept.
    Value list = Value::array();
    list.append(Value("junk"));
    // A top-level array holding one string and one valid notification dictionary; only the
    // dictionary becomes a notification.
    list.append(note(5, "ok").toValue());
    ASSERT_TRUE(PropertyList::write(LocalNotificationCenter::schedulePath(), list));
    center().restoreSchedule();
    ASSERT_EQ(center().scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(center().scheduledLocalNotifications()[0].alertBody, "ok");
}

TEST_F(NotificationsTest, PermissionBadgeAndPresentNow) {
    center().registerUserNotificationSettings(7);
    EXPECT_EQ(center().grantedTypes(), 7);
    LocalNotificationCenter::setApplicationIconBadgeNumber(2);
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 2);
    std::vector<std::string> handled;
    // With a delivery handler set, it receives fired notifications in place of the application
    // delegate.
    center().setDeliveryHandler([&](const LocalNotification& n) { handled.push_back(n.alertBody); });
    center().presentLocalNotificationNow(note(0, "now"));
    EXPECT_TRUE(handled.empty());  // on the next pass
    // Presenting now only queues the delivery; it happens on the next run loop pass.
    RunLoop::main().runPending();
    EXPECT_EQ(handled, std::vector<std::string>{"now"});
    EXPECT_TRUE(delegate->received.empty());
    // Presenting now logs no scheduling line, only the permission grant and the fire.
    EXPECT_EQ(EventLog::shared().texts(), (std::vector<std::string>{"notify permission 7", "notify fire \"now\""}));
}
