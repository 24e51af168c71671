/*
 * Tests the simulated device. Device::configure maps a class key or hardware identifier to
 * platform, model and screen metrics. The Simulator drives orientation, gravity, volume and
 * location probes, and tells its listeners and the notification center. EventLog stamps lines with
 * clock time and quotes words so they cannot split a line. SetUp resets the run loop with a fresh
 * manual clock, the simulator, the device and the event log.
 */
#include <gtest/gtest.h>

#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/LocationServices.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/CommaLocale.h"

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Simulator::shared().reset();
        Device::current().reset();
        EventLog::shared().clear();
    }
    void TearDown() override { Device::current().reset(); }
};

TEST_F(DeviceTest, ClassNamesAndIdentifiersGiveScreenAndModel) {
    struct Case { const char* key; const char* id; const char* model; double w, h, scale; };
    // Keys are either short class names, which resolve to a fixed identifier, or identifiers
    // themselves; x86_64 takes the 375 × 667 @2x screen.
    const Case cases[] = {
        {"3.5", "iPhone4,1", "iPhone", 320, 480, 2},
        {"4", "iPhone6,1", "iPhone", 320, 568, 2},
        {"4.7", "iPhone7,2", "iPhone", 375, 667, 2},
        {"5.5", "iPhone7,1", "iPhone", 414, 736, 3},
        {"tablet", "iPad4,1", "iPad", 768, 1024, 2},
        {"iPhone8,4", "iPhone8,4", "iPhone", 320, 568, 2},
        {"iPod4,1", "iPod4,1", "iPod touch", 320, 480, 2},
        {"iPad6,3", "iPad6,3", "iPad", 768, 1024, 2},
        {"x86_64", "x86_64", "iPhone", 375, 667, 2},
        {"iPhone9,1", "iPhone9,1", "iPhone", 375, 667, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each configure on the same Device replaces the previous case's values.
        Device::current().configure(c.key);
        EXPECT_EQ(Device::current().platform(), c.id);
        EXPECT_EQ(Device::current().model(), c.model);
        EXPECT_EQ(Device::current().screenWidth(), c.w);
        EXPECT_EQ(Device::current().screenHeight(), c.h);
        EXPECT_EQ(Device::current().screenScale(), c.scale);
    }
}

TEST_F(DeviceTest, SimulatorIdentifierCanBeATablet) {
    Device::current().configure("x86_64");
    // setModel changes only the model; the platform identifier stays x86_64.
    Device::current().setModel("iPad");
    EXPECT_EQ(Device::current().platform(), "x86_64");
    EXPECT_EQ(Device::current().model(), "iPad");
    // After reset the languages default to just "en" and the system version to 9.3.
    EXPECT_EQ(Device::current().preferredLanguages(), std::vector<std::string>{"en"});
    EXPECT_DOUBLE_EQ(Device::current().systemVersionNumber(), 9.3);
}

TEST_F(DeviceTest, OrientationNotificationsOnlyWhileGenerating) {
    std::vector<int> seen;
    const void* sender = nullptr;
    auto token = NotificationCenter::defaultCenter().addObserver(
        kDeviceOrientationDidChangeNotification, [&](const Notification& n) {
            sender = n.sender;
            // The sender is cast to Device to read the new orientation, so posts are expected to
            // come from Device::current().
            seen.push_back(static_cast<const Device*>(n.sender)->orientation());
        });

    // The orientation still updates while not generating; only the post is withheld.
    Simulator::shared().setDeviceOrientation(3);   // not generating yet
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Device::current().orientation(), 3);

    Device::current().beginGeneratingDeviceOrientationNotifications();
    Simulator::shared().setDeviceOrientation(4);
    Simulator::shared().setDeviceOrientation(4);   // unchanged: no second post
    Simulator::shared().setDeviceOrientation(9);   // out of range: ignored
    // 0 is accepted where 9 was not, so 0 lies inside the valid range.
    Simulator::shared().setDeviceOrientation(0);
    EXPECT_EQ(seen, (std::vector<int>{4, 0}));
    EXPECT_EQ(sender, &Device::current());

    Device::current().endGeneratingDeviceOrientationNotifications();
    Simulator::shared().setDeviceOrientation(1);
    // After generating ends the orientation keeps tracking, but nothing more is posted.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Device::current().orientation(), 1);
}

TEST_F(DeviceTest, OrientationForGravity) {
    struct Case { Vector3 g; int orientation; };
    // The axis with the largest magnitude picks the orientation: (0.2, -0.9, -0.3) is dominated by
    // -y, giving 1, and a zero vector gives 0.
    const Case cases[] = {
        {{0, -1, 0}, 1}, {{0, 1, 0}, 2}, {{-1, 0, 0}, 3}, {{1, 0, 0}, 4},
        {{0, 0, -1}, 5}, {{0, 0, 1}, 6}, {{0.2, -0.9, -0.3}, 1}, {{0, 0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Simulator::orientationForGravity(c.g), c.orientation) << c.g.x << "," << c.g.y << "," << c.g.z;
}

TEST_F(DeviceTest, SimulatorListenersAndNotification) {
    std::vector<std::string> heard, posted;
    auto listener = Simulator::shared().addListener([&](const std::string& w) { heard.push_back(w); });
    auto token = NotificationCenter::defaultCenter().addObserver(
        kSimulatorDidChangeNotification, [&](const Notification& n) { posted.push_back(n.object.stringValue()); });
    Simulator::shared().setGravity(0.1, -0.9, 0);
    // A volume of 7 is clamped to 1.0.
    Simulator::shared().setOutputVolume(7);
    EXPECT_EQ(Simulator::shared().outputVolume, 1.0);
    // The listener stops hearing once its handle is reset, but the notification is still posted,
    // so heard has two words and posted has three.
    listener.reset();
    Simulator::shared().setOutputVolume(0.25);
    EXPECT_EQ(heard, (std::vector<std::string>{"gravity", "volume"}));
    EXPECT_EQ(posted, (std::vector<std::string>{"gravity", "volume", "volume"}));
}

TEST_F(DeviceTest, LocationProbesFollowTheSimulator) {
    // Simulator defaults after reset: services on, when-in-use, and heading available.
    EXPECT_TRUE(LocationServices::locationServicesEnabled());
    EXPECT_EQ(LocationServices::authorizationStatus(), LocationAuthorizationWhenInUse);
    EXPECT_TRUE(LocationServices::headingAvailable());
    Simulator::shared().locationServicesEnabled = false;
    Simulator::shared().locationAuthorizationStatus = 2;
    Simulator::shared().headingAvailable = false;
    EXPECT_FALSE(LocationServices::locationServicesEnabled());
    EXPECT_EQ(LocationServices::authorizationStatus(), LocationAuthorizationDenied);
    EXPECT_FALSE(LocationServices::headingAvailable());
    Simulator::shared().locationAuthorizationStatus = 42;   // nonsense reads as not determined
    EXPECT_EQ(LocationServices::authorizationStatus(), LocationAuthorizationNotDetermined);
}

TEST_F(DeviceTest, EventLogStampsWithTheClock) {
    // Both setClock and clear happen at clock time 1000, and lines are stamped from there: the
    // first at 0.000, the second at 12.3456, printed as 12.346.
    auto clock = std::make_shared<ManualClock>(1000.0);
    RunLoop::main().setClock(clock);
    EventLog::shared().clear();
    EventLog::shared().record("url mailto:");
    clock->advance(12.3456);
    // eventQuote wraps the text in quotes and escapes inner quotes with backslashes.
    EventLog::shared().record("notify %.2f %s", 12.0, eventQuote("Timer \"done\"!").c_str());
    auto lines = EventLog::shared().formattedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0.000 url mailto:");
    EXPECT_EQ(lines[1], "12.346 notify 12.00 \"Timer \\\"done\\\"!\"");
    // The prefix is matched against the text, not the timestamped line.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("url").size(), 1u);
}

// Tests and scripts read the event lines: numbers with a point in every locale.
TEST_F(DeviceTest, EventLogAndVersionNumbersIgnoreTheLocale) {
    // In a comma locale a plain %.2f would print 0,25; the log must still print 0.25.
    CommaLocale comma;
    auto clock = std::make_shared<ManualClock>(1000.0);
    RunLoop::main().setClock(clock);
    EventLog::shared().clear();
    clock->advance(1.5);
    EventLog::shared().record("sound gain %s %.2f", "tick.mp3", 0.25);
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"sound gain tick.mp3 0.25"});
    Device::current().configure("x86_64");
    // The version string is parsed to 9.3 whatever the locale.
    EXPECT_DOUBLE_EQ(Device::current().systemVersionNumber(), 9.3);
    if (!comma.active()) GTEST_LOG_(INFO) << "no comma locale here; checked in the C locale only";
}

TEST_F(DeviceTest, EventWordsCannotSplitALine) {
    // A plain word passes unchanged, an empty word becomes "-", and a word with spaces, newlines
    // or quotes is quoted with escapes so it stays one word on one line.
    const std::pair<std::string, std::string> cases[] = {
        {"UA-TEST-1", "UA-TEST-1"},
        {"", "-"},
        {"two words", "\"two words\""},
        {"unit\nad banner loaded", "\"unit\\nad banner loaded\""},
        {"q\"uote", "\"q\\\"uote\""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(eventWord(in), out) << in;
}

} // namespace
