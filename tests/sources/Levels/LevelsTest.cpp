// The spirit and surface levels in the launched program, headless on the manual clock in a
// temporary home: gravity in through the simulator, readouts, bubble, sounds and keys out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/AngleMath.h"
#include "Common/Converter.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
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
#include "tilt/LevelFace/LevelSensor.h"
#include "tilt/SpiritLevel/SpiritLevelSettingsView.h"
#include "tilt/SpiritLevel/SpiritLevelView.h"
#include "tilt/SurfaceLevel/SurfaceLevelSettingsView.h"
#include "tilt/SurfaceLevel/SurfaceLevelView.h"

namespace {

// Degrees to radians.
const double kDeg = anglemath::kPi / 180.0;
// Gravity tilted 10 degrees about the x axis, (0, s10, -c10), has unit length, as a real
// accelerometer reading would.
const double s10 = std::sin(10 * kDeg), c10 = std::cos(10 * kDeg);

// ---- The filter alone ----

TEST(LevelSensor, EverySampleIsBlendedInOncePerAngle) {
    LevelSensor sensor;
    // A factor of 0.5 halves the remaining gap to the sample on each blend, so the number of
    // blends per call shows in the result: 0.2 * 0.875 = 0.175.
    sensor.filteringFactor = 0.5f;
    sensor.outputAccelerationData({0.2, -0.4, -0.8});
    // Three steps from zero: 1 - 0.5^3 of the sample.
    EXPECT_DOUBLE_EQ(sensor.accelerationX, 0.2 * 0.875);
    EXPECT_DOUBLE_EQ(sensor.accelerationY, -0.4 * 0.875);
    EXPECT_DOUBLE_EQ(sensor.accelerationZ, -0.8 * 0.875);
}

// A factor of 1 takes each sample as it is, so the angles follow the input exactly.
TEST(LevelSensor, PlaneAnglesAreValidatedIntoOneTurn) {
    LevelSensor sensor;
    sensor.filteringFactor = 1.0f;
    // A 10-degree tilt about x gives angle1 10 degrees and angle2 0. The stored plane angles are
    // brought into [0, 2π).
    const LevelAngles a = sensor.outputAccelerationData({0, s10, -c10});
    for (float v : {sensor.angleOxy, sensor.angleOzy, sensor.angleOzx}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, float(2 * anglemath::kPi));
    }
    EXPECT_NEAR(a.angle1, 10 * kDeg, 1e-6);
    EXPECT_NEAR(a.angle2, 0, 1e-6);
}

// An empty sample is read as all zeros and reports a level device, not NaN.
TEST(LevelSensor, NoDataFeedsZerosAndReadsLevel) {
    LevelSensor sensor;
    sensor.filteringFactor = 1.0f;
    const LevelAngles a = sensor.outputAccelerationData({});
    EXPECT_EQ(a.angle1, 0.0f);
    EXPECT_EQ(a.angle2, 0.0f);
    EXPECT_EQ(a.angle3, 0.0f);
}

// An exactly axis-aligned vector must not jump compared with a vector a hair away from it.
TEST(LevelSensor, AVectorExactlyOnAnAxisReadsLikeItsNeighbours) {
    LevelSensor exact, near;
    exact.filteringFactor = near.filteringFactor = 1.0f;
    const LevelAngles a = exact.outputAccelerationData({1, 0, 0});
    const LevelAngles b = near.outputAccelerationData({1, 1e-9, -1e-9});
    EXPECT_NEAR(a.angle2, b.angle2, 1e-6);
    EXPECT_NEAR(a.angle3, b.angle3, 1e-6);
}

// ---- The program ----

class Levels : public ::testing::Test {
protected:
    // Launches the whole program without a window on screen, with a temporary home and the test
    // bundle. Gravity starts lying flat on the back.
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        Simulator::shared().setGravity(0, 0, -1);
    }
    void TearDown() override {
        // The session is ended before the simulator and globals are reset, so the running program
        // never sees the reset state.
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    // Null if the delegate is not of this type, in which case the helpers below would dereference
    // null.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    // Runs the main loop for s seconds, letting timers, animations and sensor updates due in that
    // span fire.
    void wait(double s) { RunLoop::main().runFor(s); }

    // Opens instrument index as type V. A wrong type fails the expectation and returns null, which
    // callers check with ASSERT_NE.
    template <class V>
    V* open(int index) {
        // As the menu does: the new instrument waits paused until the menu has closed.
        app()->precreateTool(Value(index));
        RunLoop::main().runPending();
        // The menu closes and leaves the stage.
        if (auto menu = app()->menuView()) menu->removeFromSuperview();
        app()->resume();
        wait(1);
        auto* v = dynamic_cast<V*>(app()->toolView(index));
        EXPECT_NE(v, nullptr);
        return v;
    }
    // Filter factor 1, so each sample is read as it is.
    SpiritLevelView* spirit(int orientation = 3) {
        // Stored before opening because the view takes its starting orientation and filter factor
        // when it opens (spirit(4) reads orientation 4 at once below).
        gSettings.set(kSettingSpiritLevelLastOrientation, Value(long(orientation)));
        gSettings.set(kSettingSpiritLevelFilteringFactor, Value(1.0f));
        return open<SpiritLevelView>(kToolSpiritLevel);
    }
    SurfaceLevelView* surface(int orientation = 3) {
        gSettings.set(kSettingSurfaceLevelLastOrientation, Value(long(orientation)));
        gSettings.set(kSettingSurfaceLevelFilteringFactor, Value(1.0f));
        return open<SurfaceLevelView>(kToolSurfaceLevel);
    }
    // Gives the running level 0.2 s to take in the new gravity vector and update its readouts.
    void tilt(double x, double y, double z) {
        Simulator::shared().setGravity(x, y, z);
        wait(0.2);
    }
    // Label i of the face. at() throws when the face has fewer labels.
    static std::string text(const LevelFaceView* v, size_t i) { return v->labels().at(i)->text(); }
    // Converts to window coordinates and sends a began and an ended touch at the same instant,
    // then runs pending work so the tap has been handled when this returns.
    void tap(View* view, Point local) {
        Window* w = app()->getMainWindow();
        const Point p = view->convertPoint(local, nullptr);
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    void tapCenter(View* view) { tap(view, Point(view->bounds().midX(), view->bounds().midY())); }
    // Keeps only event-log entries that start with the beep sound being played. rfind at position
    // 0 is a prefix test.
    std::vector<EventLog::Entry> beeps() const {
        std::vector<EventLog::Entry> out;
        for (const auto& e : EventLog::shared().entries())
            if (e.text.rfind("sound play soundfx/beep.mp3", 0) == 0) out.push_back(e);
        return out;
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// One readout row: orientation to rotate to, gravity vector, unit index, then the expected value
// and unit label texts.
struct ReadoutCase {
    int orientation;
    double x, y, z;
    int unit;
    const char* value;
    const char* unitText;
};

// Unit traces for 10 degrees: radians 0.1745 shows as 0.2, gradians 10 * 400 / 360 = 11.1, percent
// tan 10° = 0.176 shows as 17.6. An unknown unit 7 falls back to degrees.
TEST_F(Levels, SpiritLevelReadsTheTubeAngleForEachSidePostureAndUnit) {
    const ReadoutCase cases[] = {
        {3, 0, s10, -c10, 0, "10.0", "~"},     // flat, landscape left
        {4, 0, s10, -c10, 0, "-10.0", "~"},    // flat, landscape right: the sign turns
        {3, 0, s10, -c10, 1, "0.2", "rad"},
        {3, 0, s10, -c10, 2, "11.1", "grad"},
        {3, 0, s10, -c10, 3, "17.6", "%"},
        {4, 0, s10, -c10, 3, "-17.6", "%"},
        {3, 0, s10, -c10, 7, "10.0", "~"},     // a damaged unit reads as degrees
        {3, -c10, s10, 0, 0, "10.0", "~"},     // upright on the long edge
        {4, c10, -s10, 0, 0, "10.0", "~"},
        {4, c10, s10, 0, 2, "-11.1", "grad"},
        {3, 0.0001, 0.0002, -1, 0, "0.0", "~"},  // near level
        {4, 0.0001, 0.0002, -1, 0, "0.0", "~"},
        {3, -1, 0, 0, 0, "0.0", "~"},          // exactly upright
        {4, 1, 0, 0, 0, "0.0", "~"},
    };
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    for (const ReadoutCase& c : cases) {
        // Turned without animation, so the very next reading uses the new orientation.
        v->rotateViewToOrientation(c.orientation, false);
        gSettings.set(kSettingSpiritLevelUnit, Value(c.unit));
        tilt(c.x, c.y, c.z);
        EXPECT_EQ(text(v, 0), c.value) << c.orientation << " (" << c.x << ", " << c.y << ", " << c.z << ") unit " << c.unit;
        EXPECT_EQ(text(v, 1), c.unitText) << c.unit;
    }
}

// A damaged stored filter factor reads as the default (0.03): not a number would turn the
// angles and the beeper's delay into NaN, one outside (0, 1] makes the filter diverge.
TEST_F(Levels, ADamagedFilterFactorReadsAsTheDefault) {
    // NaN, above one, huge, negative, zero and infinity. Each is stored for both levels before
    // each open.
    const float damaged[] = {std::nanf(""), 2.5f, 1e30f, -1.0f, 0.0f, std::numeric_limits<float>::infinity()};
    for (float k : damaged) {
        for (bool spiritLevel : {true, false}) {
            Simulator::shared().setGravity(0, 0, -1);
            gSettings.set(kSettingSpiritLevelLastOrientation, Value(3L));
            gSettings.set(kSettingSpiritLevelFilteringFactor, Value(k));
            gSettings.set(kSettingSurfaceLevelLastOrientation, Value(3L));
            gSettings.set(kSettingSurfaceLevelFilteringFactor, Value(k));
            // Both level types share LevelFaceView, so the same checks run on each.
            LevelFaceView* v = spiritLevel ? static_cast<LevelFaceView*>(open<SpiritLevelView>(kToolSpiritLevel))
                                           : open<SurfaceLevelView>(kToolSurfaceLevel);
            ASSERT_NE(v, nullptr);
            EXPECT_FLOAT_EQ(v->filteringFactor(), 0.03f) << k;
            // The tilt is applied only after opening, so the slow default filter has to climb from
            // level to 10 degrees.
            Simulator::shared().setGravity(0, s10, -c10);
            wait(8);  // the default filter settles
            EXPECT_EQ(text(v, spiritLevel ? 0 : 1), "10.0") << k << (spiritLevel ? " spirit" : " surface");
            EXPECT_TRUE(std::isfinite(v->beepInterval())) << k;
            // Re-read when the settings screen closes, too.
            v->updateSettingsChanged();
            EXPECT_FLOAT_EQ(v->filteringFactor(), 0.03f) << k;
        }
    }
}

TEST_F(Levels, SpiritLevelRotatesOnlyForLandscapeOrientations) {
    SpiritLevelView* v = spirit(4);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->orientation(), 4);
    // For a rotation of θ, the transform's b term is sin θ, so -1 here and 1 below mean -π/2 and
    // +π/2.
    EXPECT_NEAR(v->transform().b, -1.0, 1e-6);  // turned by -π/2 at once
    // Device orientation changes reach the view only once notifications are being generated.
    Device::current().beginGeneratingDeviceOrientationNotifications();
    // Orientation 1 is ignored: both the view and the stored setting stay at 4.
    Simulator::shared().setDeviceOrientation(1);
    wait(1);
    EXPECT_EQ(v->orientation(), 4);
    EXPECT_EQ(gSettings[kSettingSpiritLevelLastOrientation].intValue(), 4);
    // Orientation 3 starts an animated turn that is over within a second, and the new orientation
    // is stored.
    Simulator::shared().setDeviceOrientation(3);
    EXPECT_TRUE(v->isRotating());
    wait(1);
    EXPECT_FALSE(v->isRotating());
    EXPECT_EQ(v->orientation(), 3);
    EXPECT_NEAR(v->transform().b, 1.0, 1e-6);
    EXPECT_EQ(gSettings[kSettingSpiritLevelLastOrientation].intValue(), 3);
}

TEST_F(Levels, CalibratingZeroesOnlyTheCurrentSideAndPosture) {
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    gSettings.set(kSpiritLevelCalibrationLandscapeLeft, Value(float(2 * kDeg)));
    // Makes the running view take up the 2-degree correction stored in
    // kSpiritLevelCalibrationLandscapeLeft.
    v->updateSettingsChanged();
    tilt(0, s10, -c10);
    ASSERT_EQ(text(v, 0), "10.0");
    // Calibrating while flat in orientation 3 writes only kSpiritLevelCalibrationVerticalLeft, set
    // to -10 degrees so the next 10-degree reading shows zero.
    tapCenter(v->calibrateButton());
    tilt(0, s10, -c10);
    EXPECT_EQ(text(v, 0), "0.0");
    EXPECT_NEAR(gSettings[kSpiritLevelCalibrationVerticalLeft].floatValue(), -10 * kDeg, 1e-6);
    EXPECT_EQ(gSettings[kSpiritLevelCalibrationVerticalRight].floatValue(), 0.0f);
    // Upright keeps its own correction.
    EXPECT_NEAR(gSettings[kSpiritLevelCalibrationLandscapeLeft].floatValue(), 2 * kDeg, 1e-6);
    // Upright, its own 2-degree correction shows through, unaffected by the flat calibration.
    tilt(-1, 1e-9, 0);
    EXPECT_EQ(text(v, 0), "2.0");
    // The other side reads uncalibrated.
    v->rotateViewToOrientation(4, false);
    tilt(0, s10, -c10);
    EXPECT_EQ(text(v, 0), "-10.0");
}

TEST_F(Levels, BubbleStopsAtTheEndOfTheTubeWhileTheReadoutGoesOn) {
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    // Full travel of the bubble from the centre of the tube, in points.
    const float T = float(v->beeperTravel());
    ASSERT_GT(T, 10.0f);
    const double mid = v->tiledBackgroundView()->bounds().midX();
    tilt(0, std::sin(30 * kDeg), -std::cos(30 * kDeg));
    // At the default sensitivity, a 30-degree tilt puts the bubble at half its travel, and the
    // opposite tilt mirrors it.
    EXPECT_NEAR(v->bubbleOffsetX(), T * 0.5, 1e-3);
    // The bubble view follows the computed offset only after another update, so its centre is
    // checked after a further wait.
    wait(0.2);
    EXPECT_NEAR(v->bubbleView()->center().x, mid + T * 0.5, 1e-3);
    tilt(0, -std::sin(30 * kDeg), -std::cos(30 * kDeg));
    EXPECT_NEAR(v->bubbleOffsetX(), -T * 0.5, 1e-3);

    // With sensitivity at 3 degrees, a 3-degree tilt reaches full travel exactly.
    gSettings.set(kSettingSpiritLevelSensitivityFactor, Value(float(3 * kDeg)));
    tilt(0, std::sin(3 * kDeg), -std::cos(3 * kDeg));
    EXPECT_NEAR(v->bubbleOffsetX(), T, 1e-3);
    tilt(0, std::sin(20 * kDeg), -std::cos(20 * kDeg));
    // At 20 degrees the offset is held at ±T, while the readout still shows the true 20.0 degrees.
    EXPECT_EQ(v->bubbleOffsetX(), T);
    EXPECT_EQ(text(v, 0), "20.0");
    tilt(0, -std::sin(20 * kDeg), -std::cos(20 * kDeg));
    EXPECT_EQ(v->bubbleOffsetX(), -T);
    EXPECT_EQ(text(v, 0), "-20.0");
    // The distance the beeper uses is held at T as well.
    EXPECT_FLOAT_EQ(v->bubbleDistance(), T);
}

TEST_F(Levels, BeeperTicksFasterAndLouderNearTheCentre) {
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    tilt(0, 0, -1);
    EventLog::shared().clear();
    wait(2.0);
    std::vector<EventLog::Entry> b = beeps();
    ASSERT_GE(b.size(), 4u);
    // When level, beeps come every 0.5 s.
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i].time - b[i - 1].time, 0.5, 1e-6);
    EXPECT_NE(b.back().text.find(" 0.50"), std::string::npos) << b.back().text;

    // Three quarters of the way out: volume 0.25, every 1.625 s.
    tilt(0, 0.75, -std::sqrt(1 - 0.5625));
    // The interval grows as 0.5 + 1.5 * f for a fraction f of the travel, and the volume falls
    // with f: f = 0.75 gives 1.625 s, and f = 1 at the end gives 2 s in silence.
    EXPECT_NEAR(v->beepVolume(), 0.25, 1e-4);
    EXPECT_NEAR(v->beepInterval(), 0.75 * 1.5 + 0.5, 1e-4);
    // At the end of the tube: silent, every 2 s.
    gSettings.set(kSettingSpiritLevelSensitivityFactor, Value(float(3 * kDeg)));
    tilt(0, s10, -c10);
    EXPECT_NEAR(v->beepVolume(), 0.0, 1e-6);
    EXPECT_NEAR(v->beepInterval(), 2.0, 1e-6);
}

TEST_F(Levels, BeeperIsSilentWhenLockedUnderTheSettingsScreenOrWithSoundOff) {
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    tilt(0, 0, -1);
    // Locking stops the accelerometer. The sound timer keeps firing, but nothing is played.
    tapCenter(v->lockButton());
    ASSERT_TRUE(v->isLocked());
    EXPECT_FALSE(v->isAccelerometerActive());
    EventLog::shared().clear();
    wait(2);
    EXPECT_TRUE(beeps().empty());
    EXPECT_NE(v->soundTimer(), nullptr);  // the chain goes on silently
    tapCenter(v->lockButton());
    EXPECT_TRUE(v->isAccelerometerActive());

    // With sound disabled in settings, no beeps are played even though the level is unlocked.
    gSettings.set(kGeneralSoundEnable, Value(false));
    EventLog::shared().clear();
    wait(2);
    EXPECT_TRUE(beeps().empty());
    gSettings.set(kGeneralSoundEnable, Value(true));
    const int tool = gCurrentTool;
    // While the settings screen is marked as the current tool, the beeper stays silent. Restoring
    // the tool brings the beeps back.
    gCurrentTool = kToolSettingsShown;
    wait(2);
    EXPECT_TRUE(beeps().empty());
    gCurrentTool = tool;
    wait(2);
    EXPECT_FALSE(beeps().empty());

    // Pausing, unlike locking, drops the sound timer and stops the accelerometer. Resuming starts
    // both again within a second.
    v->pause();
    EXPECT_EQ(v->soundTimer(), nullptr);
    EXPECT_FALSE(v->isAccelerometerActive());
    EventLog::shared().clear();
    wait(2);
    EXPECT_TRUE(beeps().empty());
    v->resume();
    wait(1);
    EXPECT_FALSE(beeps().empty());
}

TEST_F(Levels, ResumeKeepsALockedLevelFrozenAndItsButtonLocked) {
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    tilt(0, s10, -c10);
    wait(0.2);
    const double bubbleX = v->bubbleView()->center().x;
    // The bubble must be visibly off centre, so a reset to the middle on resume would be caught.
    ASSERT_GT(bubbleX, v->tiledBackgroundView()->bounds().midX() + 1);
    tapCenter(v->lockButton());
    ASSERT_TRUE(v->isLocked());
    v->pause();
    v->resume();
    wait(0.2);
    // The re-read on resume must not put the frozen bubble back in the middle.
    EXPECT_NEAR(v->bubbleView()->center().x, bubbleX, 1e-3);
    EXPECT_TRUE(v->isLocked());
    EXPECT_FALSE(v->isAccelerometerActive());
    // The lock button still shows a lock image after resume.
    EXPECT_EQ(v->lockButton()->debugImageName().find("button_lock"), 0u) << v->lockButton()->debugImageName();
    // Tilting the other way changes nothing while locked, so the readout keeps the frozen 10.0.
    tilt(0, -s10, -c10);
    EXPECT_EQ(text(v, 0), "10.0");
}

TEST_F(Levels, ResumeKeepsALockedSurfaceLevelsBubbleWhereItWas) {
    SurfaceLevelView* v = surface(3);
    ASSERT_NE(v, nullptr);
    tilt(s10, s10, -std::sqrt(1 - 2 * s10 * s10));
    wait(0.2);
    const Point bubble = v->bubbleView()->center();
    const float alpha = v->indicatorView()->alpha();
    // The tilt must have dimmed the indicator, so an unchanged alpha after resume means something.
    ASSERT_LT(alpha, 1.0f);
    tapCenter(v->lockButton());
    v->pause();
    v->resume();
    wait(0.2);
    EXPECT_NEAR(v->bubbleView()->center().x, bubble.x, 1e-3);
    EXPECT_NEAR(v->bubbleView()->center().y, bubble.y, 1e-3);
    EXPECT_FLOAT_EQ(v->indicatorView()->alpha(), alpha);
}

// Each tap on the readout advances the unit 0 → 1 → 2 → 3 → 0 (rad, grad, %, ~) and stores it.
TEST_F(Levels, TappingTheReadoutCyclesTheUnit) {
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingSpiritLevelUnit, Value(0));
    tilt(0, s10, -c10);
    const std::vector<std::string> units = {"rad", "grad", "%", "~"};
    for (const std::string& u : units) {
        tapCenter(v->ledFrameView());
        EXPECT_EQ(text(v, 1), u);
    }
    // Four taps bring the unit back to 0.
    EXPECT_EQ(gSettings[kSettingSpiritLevelUnit].intValue(), 0);
    // "rad" and "grad" take the small unit font.
    tapCenter(v->ledFrameView());
    // The fifth tap lands on rad, shown in a font smaller than SURFACE_LEVEL_LED_UNIT_FONT_SIZE.
    EXPECT_LT(v->labels()[1]->font().pointSize(), dimenInt("SURFACE_LEVEL_LED_UNIT_FONT_SIZE"));
    // A tap on a button is not a tap on the readout.
    tapCenter(v->calibrateButton());
    // The unit is still 1, so the button tap did not reach the readout.
    EXPECT_EQ(gSettings[kSettingSpiritLevelUnit].intValue(), 1);
}

TEST_F(Levels, SurfaceLevelMovesInBothAxesAndStaysInsideItsCircle) {
    SurfaceLevelView* v = surface(3);
    ASSERT_NE(v, nullptr);
    tilt(0, 0, -1);
    // Labels 1 and 4 hold the X and Y values, and labels 0 and 3 their captions. A level device
    // shows the indicator fully opaque.
    EXPECT_EQ(text(v, 1), "0.0");
    EXPECT_EQ(text(v, 4), "0.0");
    EXPECT_EQ(text(v, 0), "X:");
    EXPECT_EQ(text(v, 3), "Y:");
    EXPECT_NEAR(v->indicatorView()->alpha(), 1.0, 1e-6);
    const double T = v->beeperTravel();
    ASSERT_GT(T, 10);

    // 10 degrees about each axis.
    const double g = std::sqrt(1 - 2 * s10 * s10);
    tilt(s10, s10, -g);
    EXPECT_NE(text(v, 1), "0.0");
    EXPECT_NE(text(v, 4), "0.0");
    EXPECT_GT(v->indicatorView()->alpha(), 0.5);

    // A diagonal tilt beyond the sensitivity angle: on the rim, marks gone, silent beeps.
    gSettings.set(kSettingSurfaceLevelSensitivityFactor, Value(float(3 * kDeg)));
    tilt(s10, s10, -g);
    const Point o = v->bubbleOffset();
    // The offset is held on the circle of radius T, split evenly between both axes for this
    // diagonal tilt.
    EXPECT_NEAR(std::hypot(o.x, o.y), T, 1e-3);
    EXPECT_NEAR(std::fabs(o.x), std::fabs(o.y), 1.0);
    EXPECT_EQ(v->indicatorView()->alpha(), 0.0);
    // Unlike the held offset, this distance keeps growing past T. The beeper then reads silent
    // with an interval beyond 2 s.
    EXPECT_GT(v->bubbleDistance(), T);
    EXPECT_EQ(v->beepVolume(), 0.0f);
    EXPECT_GT(v->beepInterval(), 2.0);
}

TEST_F(Levels, SurfaceCalibrationHoldsPerSide) {
    SurfaceLevelView* v = surface(3);
    ASSERT_NE(v, nullptr);
    tilt(0, s10, -c10);
    const std::string before = text(v, 1);
    ASSERT_NE(before, "0.0");
    tapCenter(v->calibrateButton());
    // Surface calibration writes per-side offsets, here kSurfaceLevelLeftX for orientation 3.
    EXPECT_NE(gSettings[kSurfaceLevelLeftX].floatValue(), 0.0f);
    tilt(0, s10, -c10);
    EXPECT_EQ(text(v, 1), "0.0");
    EXPECT_EQ(text(v, 4), "0.0");
    EXPECT_NEAR(std::hypot(v->bubbleOffset().x, v->bubbleOffset().y), 0, 1e-3);
    v->rotateViewToOrientation(4, false);
    tilt(0, s10, -c10);
    // Orientation 4 has no calibration, so the same tilt reads as the negated value from before
    // calibrating.
    EXPECT_EQ(text(v, 1), "-" + before);
}

// With no tilt away from vertical, the X value comes from the 10-degree turn in the screen plane.
TEST_F(Levels, SurfaceLevelFallsBackToTheScreenRotationWhenStandingUp) {
    SurfaceLevelView* v = surface(3);
    ASSERT_NE(v, nullptr);
    // Standing on its long edge, turned 10 degrees in the screen plane.
    tilt(-c10, s10, 0);
    EXPECT_EQ(text(v, 1), "10.0");
}

// The rows read like every other settings page: white titles, details in the page's blue.
TEST_F(Levels, SettingsRowsShowWhiteTitlesOnTheDarkCells) {
    auto page = std::dynamic_pointer_cast<SurfaceLevelSettingsView>(makeSettingsPage("SurfaceLevelSettingsView", Rect(0, 0, 375, 667)));
    ASSERT_TRUE(page);
    page->layoutIfNeeded();
    page->settingsTable()->layoutIfNeeded();
    // Sections 0 and 3 are checked, the first row of each.
    for (int section : {0, 3}) {
        TableViewCell* cell = page->settingsTable()->cellForRowAtIndexPath(IndexPath(section, 0));
        ASSERT_NE(cell, nullptr) << section;
        EXPECT_EQ(cell->textLabel()->textColor(), Color::whiteColor()) << section;
        EXPECT_EQ(cell->detailTextLabel()->textColor(), Color::fromHex("99c0ff")) << section;
    }
}

// Both level pages must be registered under their class names for makeSettingsPage to build them.
TEST_F(Levels, SliderSetsSensitivityAndFilterFactorAndRescalesOffsets) {
    for (const char* cls : {"SpiritLevelSettingsView", "SurfaceLevelSettingsView"}) EXPECT_TRUE(hasSettingsPage(cls)) << cls;
    auto page = std::dynamic_pointer_cast<SpiritLevelSettingsView>(makeSettingsPage("SpiritLevelSettingsView", Rect(0, 0, 375, 667)));
    ASSERT_TRUE(page);
    page->layoutIfNeeded();
    page->settingsTable()->layoutIfNeeded();
    UICustomSlider* slider = page->sensitivitySlider();
    ASSERT_NE(slider, nullptr);
    int updates = 0;
    ObserverBag bag;
    bag.observe(kNotifyUpdateSettingsChanged, [&](const Notification&) { ++updates; });
    // The slider's maximum gives sensitivity 3 degrees with filter 0.02, and its minimum gives 90
    // degrees with filter 0.31. Each change posts one settings-changed notification, which makes
    // two in all.
    slider->setValue(slider->maximumValue());
    page->onSensitivityFactorChanged(*slider);
    EXPECT_NEAR(gSettings[kSettingSpiritLevelSensitivityFactor].floatValue(), 3 * kDeg, 1e-6);
    EXPECT_NEAR(gSettings[kSettingSpiritLevelFilteringFactor].floatValue(), 0.02, 1e-6);
    slider->setValue(slider->minimumValue());
    page->onSensitivityFactorChanged(*slider);
    EXPECT_NEAR(gSettings[kSettingSpiritLevelSensitivityFactor].floatValue(), 90 * kDeg, 1e-6);
    EXPECT_NEAR(gSettings[kSettingSpiritLevelFilteringFactor].floatValue(), 0.31, 1e-6);
    EXPECT_EQ(updates, 2);

    auto surfacePage = std::dynamic_pointer_cast<SurfaceLevelSettingsView>(makeSettingsPage("SurfaceLevelSettingsView", Rect(0, 0, 375, 667)));
    ASSERT_TRUE(surfacePage);
    surfacePage->layoutIfNeeded();
    surfacePage->settingsTable()->layoutIfNeeded();
    gSettings.set(kSettingSurfaceLevelSensitivityFactor, Value(float(90 * kDeg)));
    gSettings.set(kSurfaceLevelLeftX, Value(3.0f));
    gSettings.set(kSurfaceLevelRightY, Value(-1.5f));
    gSettings.remove(kSurfaceLevelLeftY);
    UICustomSlider* s2 = surfacePage->sensitivitySlider();
    ASSERT_NE(s2, nullptr);
    // Moving sensitivity from 90 to 45 degrees scales stored offsets by 90 / 45 = 2: LeftX 3
    // becomes 6 and RightY -1.5 becomes -3.
    s2->setValue(LevelSettingsView::sliderValueForSensitivity(float(45 * kDeg)));
    surfacePage->onSensitivityFactorChanged(*s2);
    EXPECT_NEAR(gSettings[kSurfaceLevelLeftX].floatValue(), 6.0, 1e-4);
    EXPECT_NEAR(gSettings[kSurfaceLevelRightY].floatValue(), -3.0, 1e-4);
    // A missing offset key is written back as 0, not left absent.
    EXPECT_TRUE(gSettings.hasKey(kSurfaceLevelLeftY));
    EXPECT_EQ(gSettings[kSurfaceLevelLeftY].floatValue(), 0.0f);
}

TEST_F(Levels, ResetAfterConfirmationClearsTheCalibrationTheLevelUses) {
    SpiritLevelView* v = spirit(3);
    ASSERT_NE(v, nullptr);
    tilt(0, s10, -c10);
    tapCenter(v->calibrateButton());
    tilt(0, s10, -c10);
    ASSERT_EQ(text(v, 0), "0.0");

    auto page = std::dynamic_pointer_cast<SpiritLevelSettingsView>(makeSettingsPage("SpiritLevelSettingsView", Rect(0, 0, 375, 667)));
    ASSERT_TRUE(page);
    page->onResetCalibration();
    ASSERT_NE(page->confirmation(), nullptr);
    // Index 1 cancels and keeps the calibration. Index 0 confirms and zeroes every key in
    // calibrationKeys().
    page->alertView(page->confirmation(), 1);  // Cancel
    EXPECT_NE(gSettings[kSpiritLevelCalibrationVerticalLeft].floatValue(), 0.0f);
    page->alertView(page->confirmation(), 0);  // OK
    for (const char* key : SpiritLevelView::calibrationKeys()) EXPECT_EQ(gSettings[key].floatValue(), 0.0f) << key;
    // The running level reads uncalibrated again without being told separately that settings
    // changed.
    tilt(0, s10, -c10);
    EXPECT_EQ(text(v, 0), "10.0");
}

// Out-of-range indices, above and below, give the Degree and Bubble titles instead of failing.
TEST_F(Levels, OptionTitlesGuardDamagedValues) {
    EXPECT_EQ(LevelSettingsView::unitTitle(2), "Gradian");
    EXPECT_EQ(LevelSettingsView::unitTitle(9), "Degree");
    EXPECT_EQ(LevelSettingsView::skinTitle(1), "Galaxy");
    EXPECT_EQ(LevelSettingsView::skinTitle(-3), "Bubble");
}

}  // namespace
