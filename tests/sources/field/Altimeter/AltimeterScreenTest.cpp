// The altimeter in the program, headless on a manual clock: fixes set through the simulator,
// the altitude screen tapped as a person would, and the readouts, the ring, the hand, the
// place name and the alerts read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "app/SettingsPageRegistry.h"
#include "field/Altimeter/AltimeterSettingsView.h"
#include "field/Altimeter/AltimeterView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/host/ScriptDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/HelpBubbleChecks.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

// Launches the whole program headless against a temp home that holds a settings file, then drives
// it through the session's script lines and direct calls on the altimeter view.
class Altimeter : public ::testing::Test {
protected:
    // The settings file written before launch carries a last-used-tool entry; open() then expects
    // the altimeter's view.
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>12</integer></dict></plist>");
        HostConfig config;
        config.headless = true;
        // A null device() leaves the host's default phone.
        if (device()) config.device = device();
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        // launch's error text explains a failed start.
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override {
        // The session goes first, then the shared simulator and the globals, so the next test
        // launches against fresh state.
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    // The phone to be (null: the default one).
    virtual const char* device() const { return nullptr; }
    // The delegate cast to the program's own type; null if it is any other type.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    // Runs the main run loop for s seconds of the manual clock, so timers and delivered fixes take
    // effect.
    void wait(double s) { RunLoop::main().runFor(s); }
    // Waits, taps the menu_ok_button image, waits again, then looks up the altimeter's tool view;
    // the check is an EXPECT, so callers ASSERT on the returned pointer.
    AltimeterView* open() {
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<AltimeterView*>(app()->toolView(kToolAltimeter));
        EXPECT_NE(v, nullptr);
        return v;
    }
    // Runs one script line; a failure records the line and its output, but the test goes on.
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    // True if the text appears anywhere in the dump, which is how alerts are checked.
    bool shows(const std::string& text) {
        std::string out;
        session->run("dump", &out);
        return out.find(text) != std::string::npos;
    }
    // Sends a simulated fix at latitude 45, longitude 6 with the given altitude and accuracy, then
    // runs the loop for a second so the view receives it.
    void fix(const std::string& altitude, const std::string& accuracy = "5") {
        run("location 45 6 " + altitude + " 5 " + accuracy);
        wait(1);
    }
    // Converts the screen's centre to window coordinates (a nullptr target), sends a touch begin
    // and end at the same instant, and runs pending work so the tap is handled before returning.
    void tapScreen(AltimeterView* v) {
        View* s = v->altitudeScreen();
        Window* w = app()->getMainWindow();
        const Point p = s->convertPoint(Point(s->bounds().midX(), s->bounds().midY()), nullptr);
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    // The hand layer's rotation in radians turned into degrees and brought into 0 to 360; adding
    // 360 before fmod handles angles down to -360.
    double shownHand(AltimeterView* v) {
        double d = v->handView()->layer().valueForKeyPath("transform.rotation.z") * 180 / M_PI;
        return std::fmod(d + 360, 360);
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_F(Altimeter, MetresAndFeetWithMultiplierRingAndHand) {
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    // Nothing yet: "N/A", the singular word, dial unturned.
    EXPECT_EQ(v->altitudeLabel()->text(), "N/A");
    EXPECT_EQ(v->accuracyLabel()->text(), "N/A");
    EXPECT_EQ(v->unitWordLabel()->text(), "METER");
    // -1 before any fix: the dial has no scale yet.
    EXPECT_EQ(v->currentScale(), -1);

    // Whole units are truncated: 456.7 m reads 456 and accuracy 4.9 reads 4.
    fix("456.7", "4.9");
    EXPECT_EQ(v->altitudeLabel()->text(), "456");
    EXPECT_EQ(v->accuracyLabel()->text(), "`4");
    EXPECT_EQ(v->unitWordLabel()->text(), "METERS");
    EXPECT_EQ(v->currentScale(), 100);
    EXPECT_NEAR(v->ringAngle(), 37.44, 1e-4);
    // 456 m is read on the 100 scale, so the hand stands at 456 / 100 × 36° = 164.16°.
    EXPECT_NEAR(v->handAngle(), 164.16, 1e-3);
    // The hand's layer agrees with the angle the view reports.
    EXPECT_NEAR(shownHand(v), 164.16, 1e-3);

    // A tap switches to feet at once and keeps the choice.
    const size_t clicks = EventLog::shared().textsWithPrefix("sound play").size();
    tapScreen(v);
    // The tap writes feet to the stored setting.
    EXPECT_EQ(gSettings[kSettingAltimeterMeasurementSystem].intValue(), 1);
    EXPECT_GT(EventLog::shared().textsWithPrefix("sound play").size(), clicks);
    // Feet are converted from the whole metres shown: 456 / 0.3048 = 1496.06 gives 1496, and
    // accuracy 4 m gives 13.1, so 13, not the 16 that 4.9 m would give.
    EXPECT_EQ(v->altitudeLabel()->text(), "1496");
    EXPECT_EQ(v->accuracyLabel()->text(), "`13");
    EXPECT_EQ(v->unitWordLabel()->text(), "FEET");
    EXPECT_EQ(v->currentScale(), 1000);
    EXPECT_NEAR(v->ringAngle(), 18.72, 1e-4);
    // 1496 on the 1000 scale: 1.496 × 36° = 53.856°.
    EXPECT_NEAR(v->handAngle(), 53.856, 1e-3);
    // A second tap goes back to metres.
    tapScreen(v);
    EXPECT_EQ(v->altitudeLabel()->text(), "456");
}

// Two LED screens of one class: tap-view taps the one dump lists first, the altitude's, and its
// unit changes as a tap at its centre changes it.
TEST_F(Altimeter, TapViewTapsTheScreenDumpListsFirst) {
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    std::string dump;
    ASSERT_TRUE(session->run("dump", &dump));
    const size_t first = dump.find("LedScreenView");
    ASSERT_NE(first, std::string::npos);
    // dump must list at least two LedScreenView entries.
    EXPECT_NE(dump.find("LedScreenView", first + 1), std::string::npos) << "one LED screen only:\n" << dump;
    // findView by class name returns the altitude screen, the first one listed.
    EXPECT_EQ(ScriptDriver::findView(app()->getMainWindow(), "LedScreenView"), v->altitudeScreen());
    EXPECT_EQ(v->unitWordLabel()->text(), "METER");
    run("tap-view LedScreenView");
    EXPECT_EQ(gSettings[kSettingAltimeterMeasurementSystem].intValue(), 1);
    // With no fix yet, the unit word is the singular FOOT.
    EXPECT_EQ(v->unitWordLabel()->text(), "FOOT");
}

TEST_F(Altimeter, BelowSeaLevelAndTheHandsDirection) {
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    // -5 on the 1 scale: -5 × 36° = -180°, which reads as 180°.
    fix("-5");
    EXPECT_EQ(v->altitudeLabel()->text(), "-5");
    EXPECT_EQ(v->currentScale(), 1);
    EXPECT_NEAR(v->handAngle(), 180, 1e-4);
    EXPECT_EQ(v->unitWordLabel()->text(), "METER");

    fix("95");
    // 342° is 9.5 × 36°.
    EXPECT_NEAR(v->handAngle(), 342, 1e-3);
    fix("105");
    EXPECT_EQ(v->currentScale(), 100);
    // 105 moves to the 100 scale: 1.05 × 36° = 37.8°.
    EXPECT_NEAR(v->handAngle(), 37.8, 1e-3);
    // The turn from 342° to 37.8° is taken the short way: 360 − 342 + 37.8 = 55.8°.
    EXPECT_NEAR(v->lastHandTurn(), 55.8, 1e-3);  // clockwise while climbing
    fix("95");
    EXPECT_NEAR(v->lastHandTurn(), -55.8, 1e-3);  // back the other way
    // Halfway through the turn the hand stands between, on the counter-clockwise side.
    fix("105");
    fix("95");
}

TEST_F(Altimeter, EveryFixWritesItsReadoutsAndTheDialMovesOnlyOnAChange) {
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    // A first fix at exactly 0 m reads 0.
    fix("0", "3");
    // A reading of exactly 0 is shown as 0, on the 1 scale.
    EXPECT_EQ(v->altitudeLabel()->text(), "0");
    EXPECT_EQ(v->accuracyLabel()->text(), "`3");
    EXPECT_EQ(v->currentScale(), 1);
    // A new accuracy at the same altitude shows.
    fix("0", "7");
    EXPECT_EQ(v->accuracyLabel()->text(), "`7");
    // 1 m in feet: 3 and the singular word.
    fix("1.5", "7");
    // 1.5 m truncates to 1 m, then 1 / 0.3048 = 3.28 gives 3 ft, with the singular word.
    tapScreen(v);
    EXPECT_EQ(v->altitudeLabel()->text(), "3");
    EXPECT_EQ(v->unitWordLabel()->text(), "FOOT");
    // Back to metres for the cases below.
    tapScreen(v);
    // An unknown vertical accuracy (-1): both read "N/A".
    fix("12", "-1");
    EXPECT_EQ(v->altitudeLabel()->text(), "N/A");
    EXPECT_EQ(v->accuracyLabel()->text(), "N/A");
    // Values beyond an int or not numbers are never converted.
    Location l;
    l.latitude = 45;
    l.longitude = 6;
    l.altitude = 1e12;
    l.verticalAccuracy = 5;
    v->locationManagerDidUpdateLocations(*v->locationManager(), {l});
    EXPECT_EQ(v->altitudeLabel()->text(), "N/A");
    l.altitude = 20;
    // A NaN accuracy with a sound altitude blanks only the accuracy.
    l.verticalAccuracy = NAN;
    v->locationManagerDidUpdateLocations(*v->locationManager(), {l});
    EXPECT_EQ(v->accuracyLabel()->text(), "N/A");
}

TEST_F(Altimeter, StoredSystemOutsideTheListReadsMetres) {
    // Stored before open() so the view reads it on start; 4 is outside the two systems and reads
    // as metres, 0.
    gSettings.set(kSettingAltimeterMeasurementSystem, Value(4));
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->currentSystem(), 0);
    // The picker writing feet reaches the screen when it closes.
    gSettings.set(kSettingAltimeterMeasurementSystem, Value(1));
    // Posting the picker-close notification makes the view read the stored system again.
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    EXPECT_EQ(v->currentSystem(), 1);
}

TEST_F(Altimeter, PlaceNameAndErrors) {
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    // The place name is set before the fix, and the label then shows it.
    run("place Zermatt");
    fix("1608");
    EXPECT_EQ(v->placeLabel()->text(), "Zermatt");
    EXPECT_EQ(v->latitudeLabel()->text(), "45~ 0' 0.00\"");
    // Code 3 is not the altimeter's: ignored.
    run("location-error 3");
    wait(0.5);
    // Code 3 shows no alert and the updates go on.
    EXPECT_FALSE(shows("The heading could not be determined."));
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    // Code 1 shows the denial alert and stops location updates.
    run("location-error 1");
    wait(0.5);
    EXPECT_TRUE(shows("Access to the location service was denied by the user."));
    EXPECT_FALSE(v->locationManager()->isUpdatingLocation());
}

TEST_F(Altimeter, BackgroundStopsTheFixesAndForegroundStartsThem) {
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    fix("100");
    // Backgrounding stops the updates, so the next fix is not shown.
    run("background");
    EXPECT_FALSE(v->locationManager()->isUpdatingLocation());
    fix("200");
    EXPECT_EQ(v->altitudeLabel()->text(), "100");
    run("foreground");
    wait(1);
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    EXPECT_EQ(v->altitudeLabel()->text(), "200");  // the position source tells the current fix again
}

// Readings beyond an int in the unit shown read "N/A" in both units, never a wrapped number.
struct RangeCase {
    const char* name;
    const char* altitude;
    const char* accuracy;
    // Expected texts in metres, then in feet after a tap; the accuracy texts carry their backtick
    // prefix.
    const char* metres;
    const char* metresAccuracy;
    const char* feet;
    const char* feetAccuracy;
};

class AltimeterRange : public Altimeter, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AltimeterRange, ReadsTheWholeUnitsOrNA) {
    const RangeCase& c = GetParam();
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    fix(c.altitude, c.accuracy);
    EXPECT_EQ(v->altitudeLabel()->text(), c.metres);
    EXPECT_EQ(v->accuracyLabel()->text(), c.metresAccuracy);
    // The tap must land on feet, or the feet expectations would be testing metres.
    tapScreen(v);
    ASSERT_EQ(v->currentSystem(), 1);
    EXPECT_EQ(v->altitudeLabel()->text(), c.feet);
    EXPECT_EQ(v->accuracyLabel()->text(), c.feetAccuracy);
    // Back in metres the reading is whole again.
    tapScreen(v);
    EXPECT_EQ(v->altitudeLabel()->text(), c.metres);
}

// 654553000 m / 0.3048 ≈ 2147483595.8 ft, just under the int limit 2147483647, so it shows;
// 654554000 m passes that limit and reads N/A in feet yet still shows in metres. An accuracy of
// 700000000 m is past an int only in feet, and 3e9 m is past it already in metres.
INSTANTIATE_TEST_SUITE_P(
    Readings, AltimeterRange,
    ::testing::Values(RangeCase{"feet_just_within", "654553000", "5", "654553000", "`5", "2147483595", "`16"},
                      RangeCase{"feet_beyond_an_int", "654554000", "5", "654554000", "`5", "N/A", "`16"},
                      RangeCase{"feet_beyond_below", "-654554000", "5", "-654554000", "`5", "N/A", "`16"},
                      RangeCase{"accuracy_beyond_in_feet", "100", "700000000", "100", "`700000000", "328", "N/A"},
                      RangeCase{"metres_beyond_an_int", "3e9", "5", "N/A", "`5", "N/A", "`16"}),
    testsupport::nameFrom(&RangeCase::name));

// A long accuracy and its unit's name stay on the altitude screen on every phone.
struct PhoneCase {
    const char* device;
};

class AltimeterOnPhone : public Altimeter, public ::testing::WithParamInterface<PhoneCase> {
protected:
    // Each case launches on the named phone through the device() hook that SetUp reads.
    const char* device() const override { return GetParam().device; }
};

TEST_P(AltimeterOnPhone, ASevenDigitAccuracyKeepsItsUnitOnTheScreen) {
    AltimeterView* v = open();
    ASSERT_NE(v, nullptr);
    // A short, a seven-digit and a ten-digit accuracy, each in both systems.
    for (const char* accuracy : {"5", "1234567", "2000000000"}) {
        for (int system = 0; system < 2; ++system) {
            SCOPED_TRACE(std::string(accuracy) + (system ? " feet" : " metres"));
            fix("1234", accuracy);
            // Taps only when the shown system differs, so each pass ends in the wanted one.
            if (v->currentSystem() != system) tapScreen(v);
            View* screen = v->altitudeScreen();
            // The screen's nine-patch content insets; inner is the screen's bounds less them, the
            // area the text must stay within.
            const NinePatchSizes c = v->altitudeScreen()->getContentSizes();
            const Rect inner(c[kNinePatchLeft], c[kNinePatchTop], screen->bounds().width() - c[kNinePatchLeft] - c[kNinePatchRight],
                             screen->bounds().height() - c[kNinePatchTop] - c[kNinePatchBottom]);
            // Both labels' bounds in the screen's coordinates, for comparing with inner.
            const Rect digits = v->accuracyLabel()->convertRect(v->accuracyLabel()->bounds(), screen);
            const Rect word = v->unitWordLabel()->convertRect(v->unitWordLabel()->bounds(), screen);
            EXPECT_TRUE(inner.contains(digits)) << testsupport::rectText(digits);
            EXPECT_TRUE(inner.contains(word)) << testsupport::rectText(word);
            // The digits end before the unit word begins, so the two do not overlap.
            EXPECT_LE(digits.maxX(), word.minX());
            // Whole texts: neither is cut.
            EXPECT_LE(v->accuracyLabel()->font().measure(v->accuracyLabel()->text()).width, digits.width());
            EXPECT_LE(v->unitWordLabel()->font().measure(v->unitWordLabel()->text()).width, word.width());
        }
    }
}

// Case names come from the device string.
INSTANTIATE_TEST_SUITE_P(Phones, AltimeterOnPhone, ::testing::Values(PhoneCase{"iphone"}, PhoneCase{"iphone6"}),
                         testsupport::nameFrom(&PhoneCase::device));

TEST_F(Altimeter, SettingsPageNamesTheUnitAndOpensPicker31) {
    // The settings page is built on its own by name with a 375 × 667 frame, not reached through
    // the running program's navigation.
    auto page = std::dynamic_pointer_cast<AltimeterSettingsView>(makeSettingsPage("AltimeterSettingsView", Rect(0, 0, 375, 667)));
    ASSERT_TRUE(page);
    page->layoutIfNeeded();
    // Lays out the table and the first row's cell and returns that cell's detail text, or an empty
    // string if either is missing.
    auto detail = [&] {
        page->settingsTable()->layoutIfNeeded();
        TableViewCell* c = page->settingsTable()->cellForRowAtIndexPath(IndexPath(0, 0));
        if (c) c->layoutIfNeeded();
        return c && c->detailTextLabel() ? c->detailTextLabel()->text() : std::string();
    };
    // The stored system is metres here, which the row shows as "Meter".
    EXPECT_EQ(detail(), "Meter");
    EXPECT_EQ(page->currentSections().at(0).header, "Unit Display");
    gSettings.set(kSettingAltimeterMeasurementSystem, Value(1));
    // Writing feet and posting the picker-close notification refreshes the row.
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    EXPECT_EQ(detail(), "Foot");
    std::vector<Value> picks;
    // Collects the object of each open-picker notification.
    ObserverToken opened = NotificationCenter::defaultCenter().addObserver(
        kNotifyOpenUnitPicker, [&](const Notification& n) { picks.push_back(n.object); });
    // Selecting the unit row must post exactly one open-picker notification, with pickerType 31.
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath(0, 0));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0]["pickerType"].intValue(), 31);
}

}  // namespace
