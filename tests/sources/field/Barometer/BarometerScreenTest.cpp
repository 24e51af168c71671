// The barometer in the program, headless on a manual clock: pressures set through the simulator,
// the LED screen tapped as a person would, and the readout, the hand's turns, the face's
// drawings, the alert and the settings page read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/AngleMath.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "field/Barometer/BarometerSettingsView.h"
#include "field/Barometer/BarometerView.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

namespace {

// Fixture that launches the whole program headless for each test, with its home in a fresh
// temporary directory and the clock advancing only when the test runs the main loop.
class Barometer : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        // A failed launch leaves session empty and puts the reason in error, which the assertion
        // prints before the test stops.
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    // The session goes first, then the simulator's pressures and sensor switches and the globals
    // are reset, so a command such as "sensor pressure off" from one test never reaches the next.
    void TearDown() override {
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    // Null if the running delegate is not the program's own, so callers that go on to use it
    // assume a launch through makeTallyrigAppDelegate.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    // Advances the manual clock by s seconds; readings, timers and hand turns move on only inside
    // these waits.
    void wait(double s) { RunLoop::main().runFor(s); }
    // The barometer is the default remembered instrument: the menu opens on it.
    BarometerView* open() {
        // Two seconds for the menu to come up, then the OK tap, then three seconds for the
        // barometer to be built and take its first readings. A null result fails softly, so every
        // caller asserts on it.
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<BarometerView*>(app()->toolView(kToolBarometer));
        EXPECT_NE(v, nullptr);
        return v;
    }
    // Converts the view's centre to window coordinates (a null target view means the window), then
    // sends a began and an ended touch at the same instant with touch id 1. runPending delivers
    // the tap's work without moving the clock, so its effects can be checked at once.
    void tapCenter(View* view) {
        Window* w = app()->getMainWindow();
        const Point p = view->convertPoint(Point(view->bounds().midX(), view->bounds().midY()), nullptr);
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    bool run(const std::string& line) {
        std::string out;
        // A failed command is recorded together with its output, but the result is still returned
        // so the test can go on.
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    std::string dump() {
        std::string out;
        // Screen texts, alerts included, are checked by searching this text, so a find that fails
        // means the text is not on screen.
        session->run("dump", &out);
        return out;
    }
    // Draws the window as the screen would (drawings happen only then).
    void render() { app()->getMainWindow()->render(); }
    // The test gives the readings itself from here on.
    static void stopReadings(BarometerView* v) {
        // The altimeter is null when the pressure sensor was off at opening, so there is nothing
        // to stop.
        if (v->altimeter()) v->altimeter()->stopRelativeAltitudeUpdates();
    }
    // Degrees the hand shows now (mid-turn included).
    static double shownAngle(BarometerView* v) {
        // The presentation transform carries the in-flight rotation, whereas handAngle() gives the
        // turn's target.
        return radiansToDegrees(static_cast<float>(v->handView()->presentationTransform().rotationZ()));
    }

    // Declared before the session, so it is destroyed after it.
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_F(Barometer, ReadsStandardPressureInEveryUnitATapAtATime) {
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag(), kToolViewTag);
    // The simulator takes kPa, and 101.325 kPa is standard pressure.
    run("pressure 101.325");
    wait(1.5);
    EXPECT_FLOAT_EQ(v->currentPressure(), 101.325f);
    render();
    // Baseline after the first drawing; only the redraws that follow are counted.
    const int drawn = v->faceView()->drawCount();
    EXPECT_GE(drawn, 1);

    struct Step { const char* value; const char* unit; double angle; };
    // The readout starts in mbar, the default unit, and each tap moves to the next unit, wrapping
    // from inHg to hPa and back to mbar.
    const Step steps[] = {{"1013.25", "mbar", -13.5}, {"760.00", "mmHg", -24},  {"760.00", "Torr", -24},
                          {"14.70", "psi", 15.68},     {"1.000", "atm", 0},      {"29.92", "inHg", -4.72},
                          {"1013.25", "hPa", -13.5},   {"1013.25", "mbar", -13.5}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].unit);
        // The first step checks the unit already shown, without a tap.
        if (i > 0) {
            tapCenter(v->ledFrameView());
            wait(1);
            render();
        }
        EXPECT_EQ(v->pressureLabel()->text(), steps[i].value);
        EXPECT_EQ(v->unitLabel()->text(), steps[i].unit);
        EXPECT_NEAR(v->handAngle(), steps[i].angle, 0.01);
        // After a one-second wait the shown angle equals the target, so each turn has finished.
        EXPECT_NEAR(shownAngle(v), steps[i].angle, 0.01);
        run(std::string("expect \"") + steps[i].value + "\"");
    }
    // Seven taps, seven unit changes; hPa and mbar draw the same scale yet each tap redraws.
    EXPECT_EQ(v->faceView()->drawCount(), drawn + 7);
    // Back on mbar, which is stored as 1.
    EXPECT_EQ(gSettings[kSettingBarometerUnit].intValue(), 1);

    // Readings redraw no face: a second of new pressures leaves it alone.
    run("pressure 99.5");
    wait(1);
    render();
    EXPECT_EQ(v->pressureLabel()->text(), "995.00");
    EXPECT_EQ(v->faceView()->drawCount(), drawn + 7);
}

TEST_F(Barometer, OutOfRangeStopsTheHandAndAMissingReadingReadsNA) {
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    // 110 kPa is 1100 hPa, above the 1080 top of the scale. The readout still shows the value, but
    // the hand stops at +120, and at 900 hPa it stops at -120.
    run("pressure 110");
    wait(1.5);
    EXPECT_EQ(v->pressureLabel()->text(), "1100.00");
    EXPECT_NEAR(v->handAngle(), 120, 1e-3);
    run("pressure 90");
    wait(1.5);
    EXPECT_EQ(v->pressureLabel()->text(), "900.00");
    EXPECT_NEAR(v->handAngle(), -120, 1e-3);

    run("pressure 101.325");
    wait(1.5);
    // A lost reading shows N/A, keeps the unit label, drops the hand to its bottom stop and sets
    // currentPressure to -1.
    run("sensor pressure off");
    wait(1.5);
    EXPECT_EQ(v->pressureLabel()->text(), "N/A");
    EXPECT_EQ(v->unitLabel()->text(), "mbar");
    EXPECT_NEAR(v->handAngle(), -120, 1e-3);
    EXPECT_FLOAT_EQ(v->currentPressure(), -1);
    // The simulator still holds 101.325, so the readout comes back to 1013.25 once the sensor is
    // on again.
    run("sensor pressure on");
    wait(1.5);
    EXPECT_EQ(v->pressureLabel()->text(), "1013.25");
    EXPECT_NEAR(shownAngle(v), -13.5, 1e-3);
}

TEST_F(Barometer, MoreThanHalfATurnGoesInTwoHalvesOverTheTop) {
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    // 1070 hPa stands at +100 degrees.
    run("pressure 107");
    wait(1.5);
    ASSERT_NEAR(shownAngle(v), 100, 1e-3);
    stopReadings(v);

    // Straight to -120 (220 degrees back): two halves of 110 degrees, 0.229 s each, through the
    // top of the dial rather than the short way under it.
    v->barometerPressureHandler(nullptr);
    // A full turn takes 0.75 s, so 110 degrees take 110/360 × 0.75 ≈ 0.229 s.
    const double half = 110.0 / 360 * 0.75;
    EXPECT_NEAR(half, 0.229, 5e-4);
    EXPECT_NEAR(v->handAngle(), -10, 1e-3);  // the first half's end
    wait(half / 2);
    // Halfway through the first half, the hand is at (100 + (-10)) / 2 = 45.
    EXPECT_NEAR(shownAngle(v), 45, 0.5);
    // The extra millisecond passes the first half's end, so the second half has started.
    wait(half / 2 + 0.001);
    EXPECT_NEAR(shownAngle(v), -10, 0.5);
    EXPECT_NEAR(v->handAngle(), -120, 1e-3);  // the second half began
    wait(half / 2);
    EXPECT_NEAR(shownAngle(v), -65, 0.5);
    wait(half / 2);
    EXPECT_NEAR(shownAngle(v), -120, 1e-3);

    // Less than half a turn is one turn: -120 to +50 in 0.354 s.
    AltitudeData d;
    // 1045 hPa gives -120 + 85 × 2 = +50, a 170-degree swing that takes 170/360 × 0.75 ≈ 0.354 s
    // with its midpoint at -35.
    d.pressure = 104.5;  // 1045 hPa
    v->barometerPressureHandler(&d);
    EXPECT_NEAR(v->handAngle(), 50, 1e-3);
    const double one = 170.0 / 360 * 0.75;
    wait(one / 2);
    EXPECT_NEAR(shownAngle(v), -35, 0.5);
    wait(one / 2 + 0.001);
    EXPECT_NEAR(shownAngle(v), 50, 1e-3);

    // Exactly half a turn has no short way: it too goes over the top, 90 degrees at a time.
    v->barometerPressureHandler(nullptr);
    wait(1);
    // From -120 to +60 is exactly 180 degrees. It is split into two halves of 90 degrees, each
    // taking 0.1875 s, and the first ends at -30.
    d.pressure = 105;  // 1050 hPa: +60
    v->barometerPressureHandler(&d);
    EXPECT_NEAR(v->handAngle(), -30, 1e-3);
    wait(0.1875 / 2);
    EXPECT_NEAR(shownAngle(v), -75, 0.5);
    wait(0.1875 / 2 + 0.001);
    EXPECT_NEAR(shownAngle(v), -30, 0.5);
    wait(0.1875);
    EXPECT_NEAR(shownAngle(v), 60, 1e-3);
}

TEST_F(Barometer, ALaterTurnWinsOverTheSecondHalfOfAnEarlierOne) {
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    run("pressure 107");
    wait(1.5);
    stopReadings(v);
    // After 0.1 s the first half is still running. The new target, 1020 hPa → 0 degrees, replaces
    // both halves, and the pending half to -120 never runs.
    v->barometerPressureHandler(nullptr);  // heading for -120 in two halves
    wait(0.1);
    AltitudeData d;
    d.pressure = 102;  // 1020 hPa: straight up
    v->barometerPressureHandler(&d);
    wait(1);
    EXPECT_NEAR(v->handAngle(), 0, 1e-3);
    EXPECT_NEAR(shownAngle(v), 0, 1e-3);
}

TEST_F(Barometer, EqualAndRepeatedMissingReadingsChangeNothing) {
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1.5);
    stopReadings(v);
    AltitudeData d;
    d.pressure = 101.325;
    // The same pressure again starts no turn and leaves the label untouched; "marker" shows that
    // the text was not rewritten.
    v->barometerPressureHandler(&d);
    EXPECT_FALSE(View::anyAnimationRunning());
    v->pressureLabel()->setText("marker");
    v->barometerPressureHandler(&d);
    EXPECT_EQ(v->pressureLabel()->text(), "marker");
    // The first missing reading writes N/A, and a repeated one writes nothing.
    v->barometerPressureHandler(nullptr);
    EXPECT_EQ(v->pressureLabel()->text(), "N/A");
    v->pressureLabel()->setText("marker");
    v->barometerPressureHandler(nullptr);
    EXPECT_EQ(v->pressureLabel()->text(), "marker");
}

TEST_F(Barometer, WithoutASensorTheAlertComesAfterOneAndAHalfSeconds) {
    // With the sensor off before opening, no altimeter is created. The alert is shown by the time
    // open() returns, and later pressures leave the readout at N/A.
    run("sensor pressure off");
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->altimeter(), nullptr);
    EXPECT_EQ(v->pressureLabel()->text(), "N/A");
    EXPECT_NEAR(v->handAngle(), -120, 1e-3);
    EXPECT_NE(dump().find("Your device does not have this sensor!"), std::string::npos);
    run("pressure 101.325");
    wait(2);
    EXPECT_EQ(v->pressureLabel()->text(), "N/A");
}

TEST_F(Barometer, TheNoSensorAlertDoesNothingOnceTheBarometerIsGone) {
    run("sensor pressure off");
    wait(2);
    run("tap-view img=menu_ok_button.png");
    wait(0.5);
    ASSERT_NE(app()->toolView(kToolBarometer), nullptr);
    // Another instrument before the alert is due.
    app()->precreateTool(Value(0));
    wait(3);
    EXPECT_EQ(app()->toolView(kToolBarometer), nullptr);
    EXPECT_EQ(dump().find("Your device does not have this sensor!"), std::string::npos);
}

TEST_F(Barometer, PlaceNameFromTheFixesAndLocationErrors) {
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->locationManager(), nullptr);
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    EXPECT_EQ(v->locationLabel()->text(), "");
    // The place name is applied to the next fix.
    run("place Chamonix");
    run("location 45.92 6.87 1035 5 5");
    wait(1);
    EXPECT_EQ(v->locationLabel()->text(), "Chamonix");
    // In the background no fixes; back in front they come again.
    run("background");
    EXPECT_FALSE(v->locationManager()->isUpdatingLocation());
    run("place Geneva");
    run("location 46.2 6.14 375 5 5");
    wait(1);
    EXPECT_EQ(v->locationLabel()->text(), "Chamonix");
    run("foreground");
    wait(1);
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    EXPECT_EQ(v->locationLabel()->text(), "Geneva");
    // A heading failure is not the barometer's; a refusal stops the fixes and says so.
    run("location-error 3");
    wait(0.5);
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    EXPECT_EQ(dump().find("The heading could not be determined."), std::string::npos);
    run("location-error 2");
    wait(0.5);
    EXPECT_NE(dump().find("The network was unavailable"), std::string::npos);
    EXPECT_FALSE(v->locationManager()->isUpdatingLocation());
}

TEST_F(Barometer, AStoredUnitOutsideTheListShowsTheDefaultAndStepsOnFromIt) {
    // A stored 9 is outside the seven units, so it reads as mbar (1), and a tap moves on to 2,
    // mmHg.
    gSettings.set(kSettingBarometerUnit, Value(9));
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1.5);
    EXPECT_EQ(v->unitLabel()->text(), "mbar");
    EXPECT_EQ(v->pressureLabel()->text(), "1013.25");
    tapCenter(v->ledFrameView());
    EXPECT_EQ(gSettings[kSettingBarometerUnit].intValue(), 2);
    EXPECT_EQ(v->unitLabel()->text(), "mmHg");
}

TEST_F(Barometer, TheSettingsPageNamesTheUnitAndOpensItsPicker) {
    ASSERT_TRUE(hasSettingsPage("BarometerSettingsView"));
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1.5);
    auto page = std::dynamic_pointer_cast<BarometerSettingsView>(makeSettingsPage("BarometerSettingsView", Rect(0, 0, 375, 600)));
    ASSERT_NE(page, nullptr);
    app()->getMainWindow()->addSubview(page);
    wait(0.1);
    std::string d = dump();
    for (const char* text : {"\"Unit Display\"", "\"Unit\"", "\"mbar\""}) EXPECT_NE(d.find(text), std::string::npos) << text;

    std::vector<Value> pickers;
    ObserverToken picker = NotificationCenter::defaultCenter().addObserver(
        kNotifyOpenUnitPicker, [&](const Notification& n) { pickers.push_back(n.object); });
    // Selecting the first row posts the open-picker notification with a picker type and a title,
    // and no other notification of that name.
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath{0, 0});
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0]["pickerType"].intValue(), 32);
    EXPECT_EQ(pickers[0]["title"].stringValue(), "Unit");

    // The picker writes mmHg and closes: page, readout, face and hand follow.
    render();
    const int drawn = v->faceView()->drawCount();
    // Imitates the picker: it writes the setting, then posts close. The face redraws once, and
    // mmHg's scale of 720–820 over 240 degrees puts 760 at -120 + 40 × 2.4 = -24.
    gSettings.set(kSettingBarometerUnit, Value(2));
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    wait(1);
    render();
    EXPECT_NE(dump().find("\"mmHg\""), std::string::npos);
    EXPECT_EQ(v->pressureLabel()->text(), "760.00");
    EXPECT_EQ(v->faceView()->drawCount(), drawn + 1);
    EXPECT_NEAR(v->handAngle(), -24, 0.01);
    page->removeFromSuperview();
}

TEST_F(Barometer, ShowsItsHelp) {
    gSettings.set(kGeneralShowHelp, Value(true));
    BarometerView* v = open();
    ASSERT_NE(v, nullptr);
    // With help on, the help views are found by their tags, and the help text names the tap.
    EXPECT_NE(v->viewWithTag(9981), nullptr);
    EXPECT_NE(v->viewWithTag(9982), nullptr);
    EXPECT_EQ(v->viewWithTag(9983), nullptr);
    run("expect \"Tap to change unit\"");
}

}  // namespace
