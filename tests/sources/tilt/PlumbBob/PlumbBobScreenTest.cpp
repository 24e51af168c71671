// The plumb bob in the launched program, headless on the manual clock in a temporary home:
// gravity in through the simulator, readouts, marks, sounds and the calibration file out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/AngleMath.h"
#include "Common/Converter.h"
#include "Common/CustomAlertView.h"
#include "Common/Globals.h"
#include "Common/HoleScreenView.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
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
#include "support/FramePump.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "tilt/LevelFace/ScreenSteps.h"
#include "tilt/PlumbBob/PlumbBobCalibration.h"
#include "tilt/PlumbBob/PlumbBobSettingsView.h"
#include "tilt/PlumbBob/PlumbBobView.h"

namespace {

// s10 and c10 are the sine and cosine of 10 degrees, so gravity (s10, -c10, 0) is upright rolled
// 10 degrees, and (0, -c10, -s10) is upright tipped 10 degrees back.
const double kDeg = anglemath::kPi / 180.0;
const double s10 = std::sin(10 * kDeg), c10 = std::cos(10 * kDeg);

// Each test launches the app headless in its own temporary home, with upright gravity, and tears
// it down afterwards so that the shared simulator and the globals do not leak into the next test.
class PlumbBob : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        start();
    }
    void TearDown() override {
        // The session is dropped first, then the shared simulator and the globals are reset to a
        // clean state.
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    void start() {
        // The home is set before launch so that the Documents folder, where calibPath looks, lies
        // inside the temporary directory.
        Paths::setHome(home.path());
        HostConfig config;
        config.device = device;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        // On failure launch gives a null session and fills error, which the assertion prints.
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        // Set after launch so that every test starts from an upright posture.
        Simulator::shared().setGravity(0, -1, 0);
    }
    // The same home directory is kept, so a calibration file written before the restart is read
    // again after it.
    void restart() {
        session.reset();
        resetGlobals();
        start();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    // Advances the main run loop by s seconds of the test clock.
    void wait(double s) { RunLoop::main().runFor(s); }

    // As the menu does: the new instrument waits paused until the menu has closed. The filter
    // passes each sample as it is.
    PlumbBobView* open() {
        gSettings.set(kSettingPlumbBobFilteringFactor, Value(1.0f));
        app()->precreateTool(Value(int(kToolPlumbBob)));
        // Lets the work queued by precreateTool run before the menu is removed and the app
        // resumes.
        RunLoop::main().runPending();
        if (auto menu = app()->menuView()) menu->removeFromSuperview();
        app()->resume();
        wait(1);
        // EXPECT rather than ASSERT because this helper returns a value; callers assert on the
        // pointer themselves.
        auto* v = dynamic_cast<PlumbBobView*>(app()->toolView(kToolPlumbBob));
        EXPECT_NE(v, nullptr);
        return v;
    }
    void tilt(double x, double y, double z) {
        Simulator::shared().setGravity(x, y, z);
        // 0.2 s lets the new sample reach the readouts and marks before the test reads them.
        wait(0.2);
    }
    void tap(View* view) {
        Window* w = app()->getMainWindow();
        const Point p = view->convertPoint(Point(view->bounds().midX(), view->bounds().midY()), nullptr);
        // Began and Ended at the same point and time with touch 1 make a single tap.
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    std::vector<EventLog::Entry> sounds(const std::string& file) const {
        std::vector<EventLog::Entry> out;
        for (const auto& e : EventLog::shared().entries())
            if (e.text.rfind("sound play soundfx/" + file, 0) == 0) out.push_back(e);
        return out;
    }
    std::string calibPath() const { return home.path() + "/Documents/" + kCalibrationFileName; }
    bool logged(const std::string& fragment) const {
        const auto& lines = Log::lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    }
    // Centre of a view in window points.
    static Point centre(View* v) { return v->convertPoint(Point(v->bounds().midX(), v->bounds().midY()), nullptr); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::string device = "iphone6";
};

// ---- Readouts ----

struct ReadoutCase {
    const char* name;
    double x, y, z;
    int unit;
    const char* xText;
    const char* yText;
};

// Combines the launched-app fixture with a table of postures, units and expected texts.
class PlumbBobReadouts : public PlumbBob, public ::testing::WithParamInterface<ReadoutCase> {};

TEST_P(PlumbBobReadouts, XAndYInTheChosenUnit) {
    const ReadoutCase& c = GetParam();
    // The unit is stored before open so that the view shows it from the first sample: 0 degrees, 1
    // radians, 2 gradians, 3 slope.
    gSettings.set(kSettingPlumbBobUnit, Value(c.unit));
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(c.x, c.y, c.z);
    EXPECT_EQ(v->xText(), c.xText);
    EXPECT_EQ(v->yText(), c.yText);
    EXPECT_EQ(v->labels()[0]->text(), "X:");
    EXPECT_EQ(v->labels()[3]->text(), "Y:");
}

// Worked values for a 10-degree roll: 0.1745 rad shows as 0.2rad, 10 * 400 / 360 = 11.1grad, and
// tan 10 degrees = 0.1763 shows as 17.6%.
INSTANTIATE_TEST_SUITE_P(
    Table, PlumbBobReadouts,
    ::testing::Values(ReadoutCase{"Upright", 0, -1, 0, 0, "0.0~", "0.0~"},
                      ReadoutCase{"RolledRight", s10, -c10, 0, 0, "10.0~", "0.0~"},
                      ReadoutCase{"RolledLeft", -s10, -c10, 0, 0, "-10.0~", "0.0~"},
                      ReadoutCase{"TopBack", 0, -c10, -s10, 0, "0.0~", "-10.0~"},
                      ReadoutCase{"TopForward", 0, -c10, s10, 0, "0.0~", "10.0~"},
                      ReadoutCase{"RolledRightInRadians", s10, -c10, 0, 1, "0.2rad", "0.0rad"},
                      ReadoutCase{"RolledRightInGradians", s10, -c10, 0, 2, "11.1grad", "0.0grad"},
                      ReadoutCase{"RolledRightAsSlope", s10, -c10, 0, 3, "17.6%", "0.0%"},
                      // A damaged stored unit reads as degrees.
                      ReadoutCase{"DamagedUnit", s10, -c10, 0, 7, "10.0~", "0.0~"},
                      ReadoutCase{"NegativeUnit", s10, -c10, 0, -2, "10.0~", "0.0~"},
                      // Exactly on its right side, leaning back: a quarter turn each way, though
                      // the x-y plane's angle comes out as an exact zero.
                      ReadoutCase{"OnItsSideLeaningBack", M_SQRT1_2, 0, -M_SQRT1_2, 0, "90.0~", "-90.0~"}),
    [](const ::testing::TestParamInfo<ReadoutCase>& i) { return std::string(i.param.name); });

// ---- Marks ----

TEST_F(PlumbBob, UprightHangsStraightWithBothDotsCentred) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(0, -1, 0);
    wait(0.5);
    // No calibration file exists until the user calibrates.
    EXPECT_FALSE(Files::exists(calibPath()));
    // At rest the wall dot has no transform and its distance from the centre is zero.
    EXPECT_TRUE(v->wallRedDotView()->layerTransform().isIdentity());
    EXPECT_NEAR(v->bobContainer()->layerTransform().rotationZ(), 0, 1e-9);
    EXPECT_NEAR(v->bobContainer()->layerTransform().scaleX(), 1, 1e-6);
    EXPECT_EQ(v->wallDistance(), 0.0f);
    // The floor dot rests on the oval, just above its centre; the bob hangs above it.
    const Rect oval = v->dockIndicatorView()->convertRect(v->dockIndicatorView()->bounds(), nullptr);
    const Point dot = centre(v->dockRedDotView());
    EXPECT_TRUE(oval.contains(dot)) << dot.x << "," << dot.y;
    EXPECT_NEAR(dot.x, oval.midX(), 0.5);
    EXPECT_LE(dot.y, oval.midY());
    // In window points the bob's centre has a smaller y than the floor dot.
    EXPECT_LT(centre(v->bobView()).y, dot.y);
    EXPECT_NEAR(centre(v->bobView()).x, dot.x, 0.5);
}

TEST_F(PlumbBob, TiltSwingsTheBobAndMovesBothDotsTheSameWay) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(0, -1, 0);
    wait(0.5);
    const Point dot0 = centre(v->dockRedDotView()), wall0 = centre(v->wallRedDotView()), bob0 = centre(v->bobView());
    // Right side down: the bob swings right, both red dots go right.
    tilt(0.1, -std::sqrt(0.99), 0);
    wait(0.5);
    const Point dot1 = centre(v->dockRedDotView()), wall1 = centre(v->wallRedDotView()), bob1 = centre(v->bobView());
    EXPECT_GT(dot1.x, dot0.x + 3);
    EXPECT_GT(wall1.x, wall0.x + 1);
    EXPECT_GT(bob1.x, bob0.x + 3);
    // A right-side-down roll turns the arms to a negative z angle.
    EXPECT_LT(v->bobContainer()->layerTransform().rotationZ(), 0);
    // The string points at the floor dot: bob, suspension point and dot stay on one line.
    const Point top = v->bobContainer()->convertPoint(Point(v->bobContainer()->bounds().midX(), 0), nullptr);
    // Cross product of (bob - top) and (dot - top); divided by the length of dot - top it is the
    // bob's distance in points from the line through the suspension point and the dot.
    const double cross = (bob1.x - top.x) * (dot1.y - top.y) - (bob1.y - top.y) * (dot1.x - top.x);
    EXPECT_NEAR(cross / std::hypot(dot1.x - top.x, dot1.y - top.y), 0, 1.0);

    // Far over: the wall dot stops at its travel while the distance keeps growing.
    tilt(0.99, -std::sqrt(1 - 0.99 * 0.99), 0);
    wait(0.5);
    // Travel is half the indicator's width minus a quarter of the dot's; for the 56-point
    // indicator and 12-point dot that is 28 - 3 = 25.
    const float travel = float(v->wallIndicatorView()->frame().width() * 0.5 - v->wallRedDotView()->frame().width() * 0.25);
    EXPECT_GT(v->wallDistance(), travel);
    const Transform3D t = v->wallRedDotView()->layerTransform();
    // m41 and m42 are the transform's translation, so their length is how far the dot sits from
    // its centre.
    EXPECT_NEAR(std::hypot(t.m41, t.m42), travel, 1e-3);
    // The floor dot stays on the oval.
    const Rect oval = v->dockIndicatorView()->convertRect(v->dockIndicatorView()->bounds(), nullptr);
    // A 2-point margin allows for rounding at the oval's edge.
    EXPECT_TRUE(oval.insetBy(-2, -2).contains(centre(v->dockRedDotView())));
}

TEST_F(PlumbBob, ArmsDoNotDriftUnderASteadyTilt) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(0.1, -std::sqrt(0.99), 0.05);
    wait(0.5);
    // Taken after 0.5 s, then sampled five more times 0.05 s apart; any change beyond 1e-9 counts
    // as drift.
    const double scale = v->bobContainer()->layerTransform().scaleX();
    for (int i = 0; i < 5; ++i) {
        wait(0.05);
        EXPECT_NEAR(v->bobContainer()->layerTransform().scaleX(), scale, 1e-9);
    }
}

// A swing shows at most a step for each device pixel the arms' ends move, in its 0.1 s: the
// small steps of a filter creeping to a held tilt ask for a frame or two, not one every
// refresh; a large swing still moves at every refresh. It ends where the tilt puts the arms.
struct SwingCase {
    const char* name;
    double degrees;  // the new roll, from upright
};

class PlumbBobSwing : public PlumbBob, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(PlumbBobSwing, AStepForEachDevicePixelAtMostAFrame) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(0, -1, 0);
    wait(1);
    View* arms = v->bobContainer();
    const Transform3D before = arms->layerTransform();
    Window* w = app()->getMainWindow();
    // Frames are counted only from after the pump's first 0.2 s, so those counted belong to the
    // swing.
    FramePump pump(w);
    wait(0.2);
    const auto framesBefore = w->frameStats().composed;
    const double a = GetParam().degrees * kDeg;
    // The roll of the case, in radians, as a unit gravity vector in the x-y plane.
    Simulator::shared().setGravity(std::sin(a), -std::cos(a), 0);
    wait(0.5);
    const Transform3D after = arms->layerTransform();
    // How far the arms moved in device pixels between the two transforms, across the span of the
    // arms' diagonal.
    const double pixels = screensteps::placementShift(before, after, std::hypot(arms->bounds().width(), arms->bounds().height()));
    ASSERT_GE(pixels, 0.5) << "the tilt must move the arms";
    // One frame per pixel moved, rounded up and capped at 6: a move of 0.7 pixels asks for 1
    // frame, ten degrees asks for 6.
    const double steps = std::min(6.0, std::ceil(pixels));
    const auto frames = w->frameStats().composed - framesBefore;
    // The swing's steps, and the sample's own frame for the wall dot and the readout.
    EXPECT_GE(double(frames), steps) << pixels << " px";
    // One extra frame is allowed for the sample's own redraw of the wall dot and the readout.
    EXPECT_LE(double(frames), steps + 1) << pixels << " px";
    // After 0.5 s the shown transform has reached the model transform, so the swing has finished.
    EXPECT_EQ(arms->presentationTransform(), after);
}

INSTANTIATE_TEST_SUITE_P(Table, PlumbBobSwing,
                         ::testing::Values(SwingCase{"APixelOver", 0.3}, SwingCase{"AFewPixelsOver", 1.2},
                                           SwingCase{"TenDegreesOver", 10}),
                         testsupport::nameFrom(&SwingCase::name));

// ---- Calibration ----

TEST_F(PlumbBob, CalibratingZeroesThePostureAndWritesTheFile) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(s10, -c10, 0);
    // Cleared so that only the sounds caused by the tap are counted.
    EventLog::shared().clear();
    tap(v->calibrateButton());
    EXPECT_EQ(sounds("tick.mp3").size(), 1u);
    EXPECT_EQ(v->saveFailedAlert(), nullptr);
    wait(0.2);
    // The posture at the moment of calibration now reads as zero on both axes.
    EXPECT_EQ(v->xText(), "0.0~");
    EXPECT_EQ(v->yText(), "0.0~");
    EXPECT_NEAR(v->wallDistance(), 0, 1e-3);

    ASSERT_EQ(Files::size(calibPath()), 152);
    const auto file = decodeCalibration(testsupport::readFile(calibPath()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->orientation, 1);
    // The file holds the same matrix and angle as the view's in-memory calibration.
    EXPECT_TRUE(*file->q == *v->calibration().q);
    EXPECT_EQ(file->angleOxy, v->calibration().angleOxy);

    // Back upright reads the opposite roll.
    tilt(0, -1, 0);
    // Relative to a reference rolled +10 degrees, upright reads as -10.
    EXPECT_EQ(v->xText(), "-10.0~");
}

TEST_F(PlumbBob, CalibrationSurvivesARestart) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(0, -c10, -s10);
    tap(v->calibrateButton());
    const PlumbBobCalibration before = v->calibration();
    // The home is kept, so the new launch loads the file written by the tap.
    restart();
    v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(*v->calibration().q == *before.q);
    EXPECT_EQ(v->calibration().angleOzy, before.angleOzy);
    tilt(0, -c10, -s10);
    EXPECT_EQ(v->yText(), "0.0~");
    tilt(0, -1, 0);
    // Upright after calibrating tipped 10 degrees back reads the opposite tilt, +10.
    EXPECT_EQ(v->yText(), "10.0~");
}

TEST_F(PlumbBob, CalibratingWithoutAnyAccelerationIsRefused) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    // Zero gravity has no direction, so the calibration is refused: no file, no tick, a log line,
    // and the identity kept.
    tilt(0, 0, 0);
    EventLog::shared().clear();
    tap(v->calibrateButton());
    EXPECT_FALSE(Files::exists(calibPath()));
    EXPECT_TRUE(sounds("tick.mp3").empty());
    EXPECT_TRUE(logged("calibration refused"));
    EXPECT_TRUE(*v->calibration().q == *Matrix::identity(4));
    tilt(s10, -c10, 0);
    EXPECT_EQ(v->xText(), "10.0~");
}

TEST_F(PlumbBob, AFailedWriteShowsAnAlertInsteadOfTheTick) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    // A folder where the file should go: the rename onto it fails.
    ASSERT_TRUE(Files::makeDirectories(calibPath()));
    tilt(s10, -c10, 0);
    EventLog::shared().clear();
    tap(v->calibrateButton());
    EXPECT_TRUE(sounds("tick.mp3").empty());
    ASSERT_NE(v->saveFailedAlert(), nullptr);
    // With the reason under it: the folder in the file's place.
    EXPECT_EQ(v->saveFailedAlert()->messageLabel()->text(), plumbBobSaveFailedMessage() + "\nIs a directory.");
    // The new calibration holds while the program runs.
    wait(0.2);
    // The save failed, but the calibration still applies in memory, so the current posture reads
    // 0.
    EXPECT_EQ(v->xText(), "0.0~");
}

TEST_F(PlumbBob, CorruptFileAtStartReadsAsDefaultWithAReason) {
    // The damaged file is put in place before open loads it.
    Files::makeDirectories(home.path() + "/Documents");
    PlumbBobCalibration c;
    c.q = buildCalibrationMatrix(s10, -c10, 0);
    c.orientation = 1;
    std::string bytes = encodeCalibration(c);
    // Only 100 of the 152 bytes, so decoding rejects the file.
    testsupport::writeFile(calibPath(), bytes.substr(0, 100));
    Log::clear();
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(logged("calibration file rejected"));
    // The rejected file leaves the identity, so a 10-degree roll reads as 10.
    EXPECT_TRUE(*v->calibration().q == *Matrix::identity(4));
    tilt(s10, -c10, 0);
    EXPECT_EQ(v->xText(), "10.0~");
}

// An orientation outside 1 to 6 would read 0.0 at every tilt: the file is logged and read as no
// calibration, and the next calibration works as ever.
TEST_F(PlumbBob, UnknownStoredOrientationIsLoggedAndReadAsNoCalibration) {
    Files::makeDirectories(home.path() + "/Documents");
    PlumbBobCalibration c = PlumbBobCalibration::defaults();
    c.orientation = 0;
    testsupport::writeFile(calibPath(), encodeCalibration(c));
    Log::clear();
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(logged("orientation 0 is not 1 to 6"));
    tilt(s10, -c10, 0);
    EXPECT_EQ(v->xText(), "10.0~");
    // Calibrating at a 10-degree roll still works after the rejected file: upright then reads -10.
    tap(v->calibrateButton());
    tilt(0, -1, 0);
    EXPECT_EQ(v->xText(), "-10.0~");
}

TEST_F(PlumbBob, OrientationIsRecordedForTheNextCalibration) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    Simulator::shared().setDeviceOrientation(5);
    RunLoop::main().runPending();
    EXPECT_EQ(v->currentOrientation(), 5);
    // Orientation 0 is ignored and the last known orientation, 5, is kept.
    Simulator::shared().setDeviceOrientation(0);
    RunLoop::main().runPending();
    EXPECT_EQ(v->currentOrientation(), 5);
    tilt(0, 0, -1);
    // The calibration made lying flat records the kept orientation both in memory and in the file.
    tap(v->calibrateButton());
    EXPECT_EQ(v->calibration().orientation, 5);
    EXPECT_EQ(decodeCalibration(testsupport::readFile(calibPath()))->orientation, 5);
}

// ---- Controls ----

TEST_F(PlumbBob, TappingTheLedScreenCyclesTheUnit) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(s10, -c10, 0);
    // Each tap moves to the next unit, 0 to 1 to 2 to 3 and back to 0, so four taps end in degrees
    // with 0 stored.
    const char* expected[] = {"0.2rad", "11.1grad", "17.6%", "10.0~"};
    for (const char* text : expected) {
        tap(v->ledFrameView());
        EXPECT_EQ(v->xText(), text);
    }
    EXPECT_EQ(gSettings[kSettingPlumbBobUnit].intValue(), 0);
    // A stored 9 is out of range and reads as degrees, so the next tap stores 1.
    gSettings.set(kSettingPlumbBobUnit, Value(9));
    tap(v->ledFrameView());
    EXPECT_EQ(gSettings[kSettingPlumbBobUnit].intValue(), 1);
}

TEST_F(PlumbBob, LockFreezesTheReadoutAcrossPauseAndResume) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(s10, -c10, 0);
    tap(v->lockButton());
    ASSERT_TRUE(v->isLocked());
    // Locking stops the accelerometer, and the lock button shows an image whose name begins
    // "button_lock_dark".
    EXPECT_FALSE(v->isAccelerometerActive());
    EXPECT_EQ(v->lockButton()->debugImageName().find("button_lock_dark"), 0u) << v->lockButton()->debugImageName();
    tilt(0, -1, 0);
    EXPECT_EQ(v->xText(), "10.0~");
    // Pausing and resuming keeps the lock and the frozen reading.
    v->pause();
    v->resume();
    tilt(-s10, -c10, 0);
    EXPECT_EQ(v->xText(), "10.0~");
    tap(v->lockButton());
    EXPECT_FALSE(v->isLocked());
    // Once unlocked, the next sample updates the readout again.
    tilt(-s10, -c10, 0);
    EXPECT_EQ(v->xText(), "-10.0~");
}

TEST_F(PlumbBob, LampHidesAndShowsTheWallIndicator) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    // Each tap on the switch toggles the lamp light and the wall dot together, each fully hidden
    // or fully shown after 0.5 s.
    tap(v->lampSwitch());
    wait(0.5);
    EXPECT_EQ(v->lampLightView()->alpha(), 0.0);
    EXPECT_EQ(v->wallRedDotView()->alpha(), 0.0);
    tap(v->lampSwitch());
    wait(0.5);
    EXPECT_EQ(v->lampLightView()->alpha(), 1.0);
    EXPECT_EQ(v->wallRedDotView()->alpha(), 1.0);
}

TEST_F(PlumbBob, BeeperTicksFasterAndQuieterAwayFromTheCentre) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(0, -1, 0);
    EventLog::shared().clear();
    wait(2.0);
    auto b = sounds("beep.mp3");
    ASSERT_GE(b.size(), 4u);
    // Upright, beeps come 0.5 s apart and the logged line carries a volume of 0.50.
    for (size_t i = 1; i < b.size(); ++i) EXPECT_NEAR(b[i].time - b[i - 1].time, 0.5, 1e-6);
    EXPECT_NE(b.back().text.find(" 0.50"), std::string::npos) << b.back().text;

    // Three quarters of the travel: volume 0.25, every 1.625 s.
    const double fx = 0.75 * std::sin(1.0);
    tilt(fx, -std::sqrt(1 - fx * fx), 0);
    EXPECT_NEAR(v->beepVolume(), 0.25, 1e-3);
    EXPECT_NEAR(v->beepInterval(), 0.75 * 1.5 + 0.5, 1e-3);
    // Past the travel: silent, and slower still.
    tilt(0.99, -std::sqrt(1 - 0.99 * 0.99), 0);
    // Past the travel the beeper is silent and the interval exceeds 2 s.
    EXPECT_EQ(v->beepVolume(), 0.0f);
    EXPECT_GT(v->beepInterval(), 2.0);
}

TEST_F(PlumbBob, BeeperIsSilentWhenLockedUnderSettingsOrWithSoundOff) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(0, -1, 0);
    tap(v->lockButton());
    EventLog::shared().clear();
    wait(2);
    EXPECT_TRUE(sounds("beep.mp3").empty());
    // While locked the timer keeps running, but no beep is played.
    EXPECT_NE(v->soundTimer(), nullptr);
    tap(v->lockButton());

    gSettings.set(kGeneralSoundEnable, Value(false));
    EventLog::shared().clear();
    wait(2);
    EXPECT_TRUE(sounds("beep.mp3").empty());
    gSettings.set(kGeneralSoundEnable, Value(true));
    // The settings screen being the current tool also silences the beeper; returning to the plumb
    // bob brings beeps back.
    gCurrentTool = kToolSettingsShown;
    wait(2);
    EXPECT_TRUE(sounds("beep.mp3").empty());
    gCurrentTool = kToolPlumbBob;
    wait(2);
    EXPECT_FALSE(sounds("beep.mp3").empty());

    v->pause();
    // Pausing removes the timer and stops the accelerometer, so no beep follows.
    EXPECT_EQ(v->soundTimer(), nullptr);
    EXPECT_FALSE(v->isAccelerometerActive());
    EventLog::shared().clear();
    wait(2);
    EXPECT_TRUE(sounds("beep.mp3").empty());
}

// ---- Settings page ----

std::shared_ptr<PlumbBobSettingsView> makePage() {
    // Built at a 375 x 667 page size, with the page and its table laid out so that cells exist
    // before they are read.
    auto page = std::dynamic_pointer_cast<PlumbBobSettingsView>(makeSettingsPage("PlumbBobSettingsView", Rect(0, 0, 375, 667)));
    if (page) {
        page->layoutIfNeeded();
        page->settingsTable()->layoutIfNeeded();
    }
    return page;
}

TEST_F(PlumbBob, SettingsPageSliderIsReversedBetween15And90Degrees) {
    auto page = makePage();
    ASSERT_TRUE(page);
    UICustomSlider* slider = page->sensitivitySlider();
    ASSERT_NE(slider, nullptr);
    // The slider runs reversed: its maximum stores 0.2618 rad (15 degrees), its minimum 1.5708 rad
    // (90 degrees), and the default 1 rad sits at 0.8326.
    EXPECT_NEAR(slider->value(), 0.8326, 1e-4);  // the default 1.0 rad
    int updates = 0;
    ObserverBag bag;
    bag.observe(kNotifyUpdateSettingsChanged, [&](const Notification&) { ++updates; });
    slider->setValue(slider->maximumValue());
    page->onSensitivityFactorChanged(*slider);
    EXPECT_NEAR(gSettings[kSettingPlumbBobSensitivityFactor].floatValue(), 0.2618, 1e-4);
    slider->setValue(slider->minimumValue());
    page->onSensitivityFactorChanged(*slider);
    EXPECT_NEAR(gSettings[kSettingPlumbBobSensitivityFactor].floatValue(), 1.5708, 1e-4);
    // Each change posts one settings-changed notification, two in all.
    EXPECT_EQ(updates, 2);
}

TEST_F(PlumbBob, SettingsPageShowsTheUnitAndOpensItsPicker) {
    gSettings.set(kSettingPlumbBobUnit, Value(2));
    auto page = makePage();
    ASSERT_TRUE(page);
    TableView& table = *page->settingsTable();
    // Row 0 of section 0 is the unit row; a stored 2 shows "Gradian".
    TableViewCell* unit = table.cellForRowAtIndexPath(IndexPath{0, 0});
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->detailTextLabel()->text(), "Gradian");
    EXPECT_EQ(PlumbBobSettingsView::unitTitle(3), "Slope");
    EXPECT_EQ(PlumbBobSettingsView::unitTitle(11), "Degree");
    Value opened;
    ObserverBag bag;
    bag.observe(kNotifyOpenUnitPicker, [&](const Notification& n) { opened = n.object; });
    // Selecting the unit row posts a picker request of type 18 titled "Unit".
    page->didSelectRowAtIndexPath(table, IndexPath{0, 0});
    EXPECT_EQ(opened["pickerType"].intValue(), 18);
    EXPECT_EQ(opened["title"].stringValue(), "Unit");
    // The sensitivity row does nothing, not even a click.
    EventLog::shared().clear();
    page->didSelectRowAtIndexPath(table, IndexPath{1, 0});
    EXPECT_TRUE(sounds("menu_item_rotated.mp3").empty());
    // A stored unit out of range reads as degrees.
    for (long long stored : {6LL, -1LL, (1LL << 32) + 1}) {
        gSettings.set(kSettingPlumbBobUnit, Value(stored));
        // The data is refreshed and the table laid out again so that the cell shows the new stored
        // value.
        page->refreshData();
        page->settingsTable()->layoutIfNeeded();
        EXPECT_EQ(table.cellForRowAtIndexPath(IndexPath{0, 0})->detailTextLabel()->text(), "Degree") << stored;
    }
}

TEST_F(PlumbBob, ResetAfterConfirmationWritesTheDefaultAndTheBobReloadsIt) {
    PlumbBobView* v = open();
    ASSERT_NE(v, nullptr);
    tilt(s10, -c10, 0);
    tap(v->calibrateButton());
    const std::string calibrated = testsupport::readFile(calibPath());
    int resets = 0;
    ObserverBag bag;
    bag.observe(kNotifyResetPlumbBobCalibration, [&](const Notification&) { ++resets; });

    auto page = makePage();
    ASSERT_TRUE(page);
    page->onResetCalibration();
    // Reset only asks for confirmation; nothing is written until a button is chosen.
    ASSERT_NE(page->confirmation(), nullptr);
    // Cancel, button 1, leaves the file and posts no reset notification.
    page->alertView(page->confirmation(), 1);  // Cancel
    EXPECT_EQ(testsupport::readFile(calibPath()), calibrated);
    EXPECT_EQ(resets, 0);
    // OK, button 0, writes the default bytes, posts the notification once, and the open view goes
    // back to the identity.
    page->alertView(page->confirmation(), 0);  // OK
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(testsupport::readFile(calibPath()), encodeCalibration(PlumbBobCalibration::defaults()));
    EXPECT_TRUE(*v->calibration().q == *Matrix::identity(4));
    tilt(s10, -c10, 0);
    EXPECT_EQ(v->xText(), "10.0~");
}

TEST_F(PlumbBob, ResetThatCannotWriteChangesNothingAndSaysSo) {
    // A directory at the file's path makes the reset's write fail.
    ASSERT_TRUE(Files::makeDirectories(calibPath()));
    int resets = 0;
    ObserverBag bag;
    bag.observe(kNotifyResetPlumbBobCalibration, [&](const Notification&) { ++resets; });
    auto page = makePage();
    ASSERT_TRUE(page);
    // The failure returns false, posts no notification, and leaves the directory in place.
    EXPECT_FALSE(page->resetCalibration());
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(Files::isDirectory(calibPath()));
}

TEST_F(PlumbBob, RegisteredWithTheShell) {
    EXPECT_TRUE(hasRegisteredTool(kToolPlumbBob));
    EXPECT_TRUE(hasSettingsPage("PlumbBobSettingsView"));
}

// Help on a phone: the five bubbles never cover one another, and they stay over the bob
// and its string while it swings (the swing brings the arms to the front on every sample).
TEST_F(PlumbBob, HelpBubblesNeitherOverlapNorHideBehindTheSwingingBob) {
    for (const char* phone : {"iphone", "iphone6"}) {
        SCOPED_TRACE(phone);
        // Each phone needs a fresh launch, because the device is fixed at launch time.
        device = phone;
        restart();
        gSettings.set(kGeneralShowHelp, Value(true));
        PlumbBobView* v = open();
        ASSERT_NE(v, nullptr);
        tilt(0.2, -std::sqrt(0.96), 0);
        wait(0.5);
        View* container = v->helpContainer();
        std::vector<View*> tips;
        // Collects the tooltips by their tag range, skipping the container itself should its own
        // tag fall in that range.
        for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag)
            if (View* t = container->viewWithTag(tag); t && t != container) tips.push_back(t);
        ASSERT_EQ(tips.size(), 5u);
        // A tooltip's frame includes the bubble's clear shadow margin; what shows is its text
        // with the bubble's border around it.
        auto shown = [&](View* tip) {
            const View* text = tip->subviews().empty() ? tip : tip->subviews().front().get();
            // The text's frame is widened by 6 points on each side to include the bubble's border.
            return tip->convertRect(text->frame(), container).insetBy(-6, -6);
        };
        for (size_t i = 0; i < tips.size(); ++i)
            for (size_t j = i + 1; j < tips.size(); ++j)
                EXPECT_FALSE(shown(tips[i]).intersects(shown(tips[j])))
                    << "tooltips " << tips[i]->tag() << " and " << tips[j]->tag();
        const auto& order = container->subviews();
        auto indexOf = [&](const View* view) {
            return std::find_if(order.begin(), order.end(), [&](const ViewPtr& p) { return p.get() == view; }) - order.begin();
        };
        // A later index in subviews draws on top, so each tooltip must come after the arms.
        for (View* t : tips) EXPECT_GT(indexOf(t), indexOf(v->bobContainer())) << "tooltip " << t->tag();
    }
}

}  // namespace
