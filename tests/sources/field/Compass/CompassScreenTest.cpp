// The compass in the program, headless on a manual clock: headings and fixes set through the
// simulator, the screen read back (labels, the face's turn), the type setting, the error
// alerts, the map key's address and the no-sensor alert.
#include <gtest/gtest.h>

#include <QRect>
#include <cmath>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "app/SettingsPageRegistry.h"
#include "field/Compass/CompassSettingsView.h"
#include "field/Compass/CompassView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/LocationSource.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewPrivate.h"
#include "platform/ui/Window.h"
#include "support/FramePump.h"
#include "support/TestSupport.h"

namespace {

class Compass : public ::testing::Test {
protected:
    // The device profile to launch as ("" for the default phone).
    virtual std::string device() const { return ""; }
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>11</integer></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        if (!device().empty()) config.device = device();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override {
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }
    CompassView* open() {
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<CompassView*>(app()->toolView(kToolCompass));
        EXPECT_NE(v, nullptr);
        return v;
    }
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    std::string dump() {
        std::string out;
        session->run("dump", &out);
        return out;
    }
    bool shows(const std::string& text) { return dump().find(text) != std::string::npos; }
    void heading(const std::string& magnetic, const std::string& trueNorth) {
        run("heading " + magnetic + " " + trueNorth);
        wait(0.1);
    }
    void tapCenter(View* view) {
        Window* w = app()->getMainWindow();
        const Point p = view->convertPoint(Point(view->bounds().midX(), view->bounds().midY()), nullptr);
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_F(Compass, HeadingsNamesAndTheFaceTurn) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingCompassHeadingType, Value(1));  // magnetic
    struct Case {
        const char* heading;
        const char* text;
        const char* name;
    };
    const Case cases[] = {{"23", "23", "NORTH"},       {"24", "24", "NORTH EAST"}, {"338", "338", "NORTH WEST"},
                          {"339", "339", "NORTH"},     {"359.6", "360", "NORTH"},  {"23.5", "24", "NORTH EAST"},
                          {"180", "180", "SOUTH"},     {"90.4", "90", "EAST"},     {"248.5", "249", "WEST"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        heading(c.heading, "0");
        EXPECT_EQ(v->angleLabel()->text(), c.text);
        EXPECT_EQ(v->unitLabel()->text(), "~");
        EXPECT_EQ(v->nominalLabel()->text(), c.name);
        EXPECT_DOUBLE_EQ(v->faceAngle(), -std::stod(c.text));
    }
    // The face is turned by compositing: its transform, after the 0.25 s animation.
    wait(0.3);
    const double shown = v->faceView()->layer().valueForKeyPath("transform.rotation.z") * 180 / M_PI;
    EXPECT_NEAR(std::fmod(shown + 720, 360), 360 - 249, 1e-4);
}

TEST_F(Compass, TypeIsReadAtEveryHeadingAndTrueFallsBackToMagnetic) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingCompassHeadingType, Value(0));
    heading("100", "110");
    EXPECT_EQ(v->angleLabel()->text(), "110");
    gSettings.set(kSettingCompassHeadingType, Value(1));
    heading("101", "111");
    EXPECT_EQ(v->angleLabel()->text(), "101");
    // A stored value outside the list reads as true north.
    gSettings.set(kSettingCompassHeadingType, Value(7));
    heading("102", "112");
    EXPECT_EQ(v->angleLabel()->text(), "112");
    // No true north (-1): the magnetic heading stands in, never a negative number.
    gSettings.set(kSettingCompassHeadingType, Value(0));
    heading("200", "-1");
    EXPECT_EQ(v->angleLabel()->text(), "200");
    EXPECT_EQ(v->nominalLabel()->text(), "SOUTH");
    EXPECT_DOUBLE_EQ(v->faceAngle(), -200);
}

TEST_F(Compass, NeitherHeadingKnownReadsNotAvailableAndKeepsTheFace) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    heading("45", "45");
    ASSERT_DOUBLE_EQ(v->faceAngle(), -45);
    Heading none;
    none.magneticHeading = -1;
    none.trueHeading = -1;
    v->locationManagerDidUpdateHeading(*v->locationManager(), none);
    EXPECT_EQ(v->angleLabel()->text(), "N/A");
    EXPECT_EQ(v->unitLabel()->text(), "");
    EXPECT_EQ(v->nominalLabel()->text(), "N/A");
    EXPECT_DOUBLE_EQ(v->faceAngle(), -45);
    EXPECT_EQ(CompassView::shownHeading(none, 1), -1);
}

TEST_F(Compass, CoordinatesAndTheMapAddress) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->latitudeLabel()->text(), "N/A");
    // Before any fix the map key opens 0, 0.
    tapCenter(v->mapButton());
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("url https://maps.google.com/maps?q=0.000000,0.000000").empty());
    run("location -33.5 -0.5 10 5 5");
    wait(0.1);
    EXPECT_EQ(v->latitudeLabel()->text(), "-33~ 30' 0.00\"");
    EXPECT_EQ(v->longitudeLabel()->text(), "-0~ 30' 0.00\"");
    tapCenter(v->mapButton());
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("url https://maps.google.com/maps?q=-33.500000,-0.500000").empty());
}

TEST_F(Compass, ErrorAlertsByCode) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    run("location 10 20 0 5 5");
    wait(0.1);
    ASSERT_EQ(v->latitudeLabel()->text(), "10~ 0' 0.00\"");
    // 3: the alert, nothing else.
    run("location-error 3");
    wait(0.5);
    EXPECT_TRUE(shows("The heading could not be determined."));
    EXPECT_TRUE(v->locationManager()->isUpdatingLocation());
    run("tap-view \"Close\"");
    wait(1);
    // 2: the alert; location stops, the dial goes on.
    run("location-error 2");
    wait(0.5);
    EXPECT_TRUE(shows("The network was unavailable"));
    EXPECT_FALSE(v->locationManager()->isUpdatingLocation());
    EXPECT_FALSE(gLocationServicesUsable);
    run("tap-view \"Close\"");
    wait(1);
    run("location 11 20 0 5 5");
    wait(0.1);
    EXPECT_EQ(v->latitudeLabel()->text(), "10~ 0' 0.00\"");  // kept
    gSettings.set(kSettingCompassHeadingType, Value(1));
    heading("77", "80");
    EXPECT_EQ(v->angleLabel()->text(), "77");
    // Another code: no alert.
    run("location-error 9");
    wait(0.5);
    EXPECT_FALSE(shows("Access to the location service"));
}

TEST_F(Compass, ForegroundWithServicesOffForcesMagneticNorth) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    run("location 10 20 0 5 5");
    wait(0.1);
    int posted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(kNotifyUpdateCompassHeadingType,
                                                                 [&](const Notification&) { ++posted; });
    gSettings.set(kSettingCompassHeadingType, Value(0));
    run("background");
    run("sensor location off");
    run("foreground");
    wait(0.1);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(gSettings[kSettingCompassHeadingType].intValue(), 1);
    EXPECT_EQ(v->latitudeLabel()->text(), "N/A");
    EXPECT_EQ(v->longitudeLabel()->text(), "N/A");
    heading("12", "20");
    EXPECT_EQ(v->angleLabel()->text(), "12");
    token.remove();
}

TEST_F(Compass, NoSensorAlertAfterOneAndAHalfSecondsOnlyWhileShown) {
    run("sensor magnet off");
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->locationManager(), nullptr);
    // open() waited 3 s after the tap: the alert is up.
    EXPECT_TRUE(shows("Your device does not have this sensor!"));
    EXPECT_EQ(v->angleLabel()->text(), "N/A");
}

TEST_F(Compass, NoStaleSensorAlertOnceTheCompassIsGone) {
    run("sensor magnet off");
    wait(2);
    run("tap-view img=menu_ok_button.png");
    wait(0.5);
    auto* v = dynamic_cast<CompassView*>(app()->toolView(kToolCompass));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isSensorAlertPending());
    // Taken off the screen before the delay: nothing shows later.
    v->removeFromSuperview();
    wait(2);
    EXPECT_FALSE(shows("Your device does not have this sensor!"));
}

TEST_F(Compass, HelpTipsPointAtTheSettingsButtonAndTheMapKey) {
    gSettings.set(kGeneralShowHelp, Value(true));
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->viewWithTag(9981), nullptr);
    EXPECT_NE(v->viewWithTag(9982), nullptr);
    EXPECT_EQ(v->viewWithTag(9983), nullptr);
    EXPECT_TRUE(shows("Tap to view map"));
    NotificationCenter::defaultCenter().post(kNotifyHideHelp);
    EXPECT_EQ(v->viewWithTag(9981), nullptr);
}

TEST_F(Compass, TheDialSitsMidwayBetweenTheScreensAndThePlatesBottom) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    View* dial = v->dialContainer();
    ASSERT_NE(dial, nullptr);
    EXPECT_DOUBLE_EQ(dial->transform().a, 1.0);
    EXPECT_DOUBLE_EQ(dial->bounds().width(), v->bounds().width());
    View* plate = dial->superview();
    const double top = v->compassScreen()->frame().maxY();
    EXPECT_NEAR(dial->center().y, (plate->bounds().height() + top - v->insetBottom()) / 2, 1e-6);
}

class SmallCompass : public Compass {
protected:
    std::string device() const override { return "iphone"; }
};

TEST_F(SmallCompass, TheDialIsScaledByNineTenthsAboutItsCentre) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    View* dial = v->dialContainer();
    ASSERT_NE(dial, nullptr);
    EXPECT_NEAR(dial->transform().a, 0.9, 1e-9);
    EXPECT_NEAR(dial->transform().d, 0.9, 1e-9);
    View* plate = dial->superview();
    const double top = v->compassScreen()->frame().maxY();
    EXPECT_NEAR(dial->center().y, (plate->bounds().height() + top - v->insetBottom()) / 2, 1e-6);
    EXPECT_NEAR(dial->frame().width(), 0.9 * 320, 1e-6);
}

TEST_F(Compass, SettingsPageNamesTheTypeOpensPicker30AndReloadsOnTheTypeNotice) {
    auto page = std::dynamic_pointer_cast<CompassSettingsView>(makeSettingsPage("CompassSettingsView", Rect(0, 0, 375, 667)));
    ASSERT_TRUE(page);
    page->layoutIfNeeded();
    auto detail = [&] {
        page->settingsTable()->layoutIfNeeded();
        TableViewCell* c = page->settingsTable()->cellForRowAtIndexPath(IndexPath(0, 0));
        if (c) c->layoutIfNeeded();
        return c && c->detailTextLabel() ? c->detailTextLabel()->text() : std::string();
    };
    EXPECT_EQ(detail(), "True north");
    EXPECT_EQ(page->currentSections().at(0).header, "Heading");
    // The compass forcing magnetic north on a return to the foreground shows on the page.
    gSettings.set(kSettingCompassHeadingType, Value(1));
    NotificationCenter::defaultCenter().post(kNotifyUpdateCompassHeadingType);
    EXPECT_EQ(detail(), "Magnetic north");
    gSettings.set(kSettingCompassHeadingType, Value(5));
    NotificationCenter::defaultCenter().post(kNotifyCloseUnitPicker);
    EXPECT_EQ(detail(), "True north");
    std::vector<Value> picks;
    ObserverToken opened = NotificationCenter::defaultCenter().addObserver(
        kNotifyOpenUnitPicker, [&](const Notification& n) { picks.push_back(n.object); });
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath(0, 0));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0]["pickerType"].intValue(), 30);
    EXPECT_EQ(picks[0]["title"].stringValue(), "Heading Type");
}

// ---- Frames ----

// Frame pixels (scale 2) of a view's frame in the window, grown by the compositor's margin.
QRect pixelsOf(const View* v) {
    const Rect r = v->convertRect(v->bounds(), nullptr);
    return QRect(QPoint(int(std::floor(r.x() * 2)) - 3, int(std::floor(r.y() * 2)) - 3),
                 QPoint(int(std::ceil(r.maxX() * 2)) + 3, int(std::ceil(r.maxY() * 2)) + 3));
}
QRect rectOf(const Rect& r) { return QRect(int(r.x()), int(r.y()), int(r.width()), int(r.height())); }

TEST(CompassGlow, FadesOutInThreeQuartersOfASecondAndBackEasedBothWays) {
    struct Case { double t, alpha; };
    for (Case c : {Case{0, 1}, Case{0.375, 0.5}, Case{0.75, 0}, Case{1.125, 0.5}, Case{1.5, 1}, Case{3.75, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(CompassView::glowAlphaAt(c.t), c.alpha, 1e-9);
    }
    // Eased: slow at the ends, quick in the middle.
    EXPECT_LT(1 - CompassView::glowAlphaAt(0.075), 0.05);
    EXPECT_GT(CompassView::glowAlphaAt(0.3) - CompassView::glowAlphaAt(0.45), 0.25);
}

// At rest the pulse is all that moves: a frame per step of it, each composing the arrow's
// rectangle and nothing else.
TEST_F(Compass, AtRestOnlyTheGlowsRectangleIsComposedAtItsStepRate) {
    heading("30", "30");
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1);
    Window* w = app()->getMainWindow();
    FramePump pump(w);
    wait(0.5);
    pump.clearDamage();
    const auto before = w->frameStats();
    const double before_alpha = v->glowView()->presentationAlpha();
    wait(2);
    const unsigned long frames = w->frameStats().composed - before.composed;
    EXPECT_GE(frames, 2 * CompassView::kGlowStepsPerSecond - 2);
    EXPECT_LE(frames, 2 * CompassView::kGlowStepsPerSecond + 1);
    const QRect glow = pixelsOf(v->glowView());
    ASSERT_FALSE(pump.damage().empty());
    for (const Rect& r : pump.damage())
        EXPECT_TRUE(glow.contains(rectOf(r))) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_NE(v->glowView()->presentationAlpha(), before_alpha);
}

// The pulse's steps show in the wake-ups of the heading samples: at rest the program wakes
// no more often than the magnetometer is read.
TEST_F(Compass, AtRestTheGlowStepsInTheHeadingSamplesWakeUps) {
    heading("30", "30");
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->locationManager(), nullptr);
    // The sampler out of step with the pulse, as when the two start a moment apart.
    v->locationManager()->stopUpdatingHeading();
    wait(0.03);
    v->locationManager()->startUpdatingHeading();
    wait(1);
    Window* w = app()->getMainWindow();
    FramePump pump(w);
    wait(0.5);
    const auto before = w->frameStats();
    const unsigned long wakes = RunLoop::main().timerWakes();
    wait(2);
    const unsigned long frames = w->frameStats().composed - before.composed;
    EXPECT_GE(frames, 2 * CompassView::kGlowStepsPerSecond - 2);
    // 40 samples in 2 s, and the odd slower timer (a location fix).
    EXPECT_LE(RunLoop::main().timerWakes() - wakes, 2 / 0.05 + 4);
}

// A turn of the face composes the face's own square (and the readout), never the wider box of
// the turned square, in steps at the face's rate.
TEST_F(Compass, TheTurnComposesTheFacesSquareInSteps) {
    heading("0", "0");
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingCompassHeadingType, Value(1));
    wait(1);
    Window* w = app()->getMainWindow();
    FramePump pump(w);
    v->glowView()->setHidden(true);  // the pulse's frames are counted elsewhere
    wait(0.5);
    pump.clearDamage();
    const auto before = w->frameStats();
    heading("45", "45");  // the turned square reaches furthest out at 45 degrees
    wait(1);
    EXPECT_NEAR(v->faceView()->layer().valueForKeyPath("transform.rotation.z"), -M_PI / 4, 1e-9);
    const unsigned long frames = w->frameStats().composed - before.composed;
    const unsigned long steps = (unsigned long)(CompassView::kFaceTurnDuration * CompassView::kFaceTurnStepsPerSecond);
    EXPECT_GE(frames, steps - 1);
    EXPECT_LE(frames, steps + 3);
    const QRect face = pixelsOf(v->faceClipView()), readout = pixelsOf(v->compassScreen());
    ASSERT_FALSE(pump.damage().empty());
    for (const Rect& r : pump.damage())
        EXPECT_TRUE(face.contains(rectOf(r)) || readout.contains(rectOf(r)))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

// A compass turning steadily (a heading 4 degrees on at every 20 Hz sample): each sample shows
// its step of the turn with its readout in one frame, the glow's steps ride along in those
// frames, and the face is turned from its one drawing, never drawn again.
TEST_F(Compass, ASteadyTurnTakesAFrameASampleAndNeverDrawsTheFaceAgain) {
    heading("0", "0");
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingCompassHeadingType, Value(1));
    wait(1);
    Window* w = app()->getMainWindow();
    FramePump pump(w);
    wait(0.5);
    wait(0.025);  // the headings change between the samples, as a turning hand changes them
    const unsigned long drawn = v->faceView()->priv().drawCount;
    const auto before = w->frameStats();
    const unsigned long wakes = RunLoop::main().timerWakes();
    std::vector<double> shown;
    for (int i = 1; i <= 40; ++i) {
        run("heading " + std::to_string(4 * i) + " 0");
        wait(0.05);
        shown.push_back(v->faceView()->layer().valueForKeyPath("transform.rotation.z") * 180 / M_PI);
    }
    const unsigned long frames = w->frameStats().composed - before.composed;
    // 40 samples in 2 s: a frame each, no more (the glow's 20 steps and the turn's own steps
    // share them).
    EXPECT_GE(frames, 38u);
    EXPECT_LE(frames, 41u);
    EXPECT_LE(RunLoop::main().timerWakes() - wakes, 2 / 0.05 + 4);
    EXPECT_EQ(v->faceView()->priv().drawCount, drawn);
    // The face turns the whole way, a little behind the heading, and never back.
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i], shown[i - 1]) << i;
    EXPECT_LT(shown.back(), -130);
    // On the move it is sampled from its nearest pixels; at rest smoothly, as drawn.
    EXPECT_EQ(v->faceView()->layer().magnificationFilter(), Layer::Filter::Nearest);
    EXPECT_EQ(v->angleLabel()->text(), "160");
    wait(0.3);
    EXPECT_NEAR(v->faceView()->layer().valueForKeyPath("transform.rotation.z") * 180 / M_PI, -160, 1e-6);
    EXPECT_FALSE(v->faceTurning());
    EXPECT_EQ(v->faceView()->layer().magnificationFilter(), Layer::Filter::Linear);
    EXPECT_EQ(v->faceView()->priv().drawCount, drawn);
}

// Where the face's red N shows on screen: its angle from the dial's top, clockwise, in degrees.
double northOnScreen(Window* w, CompassView* v) {
    const ImagePtr frame = w->render();
    const double s = frame->scale();
    const Rect r = v->faceClipView()->convertRect(v->faceClipView()->bounds(), nullptr);
    const double cx = r.midX() * s, cy = r.midY() * s, half = r.width() / 2 * s;
    double sx = 0, sy = 0;
    for (int y = int(cy - half); y < int(cy + half); ++y)
        for (int x = int(cx - half); x < int(cx + half); ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d < 0.7 * half || d > 0.95 * half) continue;
            const Image::Pixel p = frame->pixel(x, y);
            // Red, under the ring's tinted glass.
            if (p.r > 50 && p.r > 3 * p.g && p.r > 3 * p.b) {
                sx += x - cx;
                sy += y - cy;
            }
        }
    if (sx == 0 && sy == 0) return NAN;
    return std::fmod(std::atan2(sx, -sy) * 180 / M_PI + 360, 360);
}

// The turned face reads right: its N stands at the heading's opposite, whether the turn ended on
// a sample or on its own steps.
TEST_F(Compass, TheTurnedFaceShowsNorthOppositeTheHeading) {
    heading("0", "0");
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingCompassHeadingType, Value(1));
    Window* w = app()->getMainWindow();
    // Whole degrees: the script's numbers take a point, whatever the locale.
    for (int h : {0, 90, 225, 300}) {
        SCOPED_TRACE(h);
        heading(std::to_string(h), "0");
        wait(0.5);
        EXPECT_EQ(v->angleLabel()->text(), std::to_string(h));
        EXPECT_NEAR(std::remainder(northOnScreen(w, v) - (360 - h), 360.0), 0, 1.5);
    }
}

// Hidden under the menu, the glow takes no steps.
TEST_F(Compass, UnderTheMenuTheGlowRests) {
    CompassView* v = open();
    ASSERT_NE(v, nullptr);
    v->setHidden(true);  // as the menu leaves it once it has opened over it
    Window* w = app()->getMainWindow();
    FramePump pump(w);
    wait(0.5);
    const auto before = w->frameStats();
    const double alpha = v->glowView()->alpha();
    wait(2);
    EXPECT_EQ(w->frameStats().requested, before.requested);
    EXPECT_EQ(v->glowView()->alpha(), alpha);
    v->setHidden(false);
    wait(0.4);  // a phase the pulse was not in when hidden (3 s is two whole pulses)
    EXPECT_NE(v->glowView()->alpha(), alpha);
}

}  // namespace
