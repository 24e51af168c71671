// The flashlight in the program, headless on the manual clock: opened with the menu's
// flashlight button, driven by taps and drags, and read back from the simulated torch's
// event-log lines, the switch, its LED and the drawer's texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "app/SettingsPageRegistry.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Torch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/host/ScriptDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "rhythm/Flashlight/FlashlightParts.h"
#include "rhythm/Flashlight/FlashlightSettingsView.h"
#include "rhythm/Flashlight/FlashlightView.h"
#include "rhythm/Flashlight/StrobeConfigurationPageView.h"
#include "support/TestSupport.h"

namespace {

constexpr double kStart = 1767268800.0;  // 2026-01-01 12:00:00 UTC
constexpr double kDeg = M_PI / 180;

struct TorchLine {
    double t;  // seconds since `from`
    std::string text;
};

class Flashlight : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        setenv("TZ", "UTC", 1);
        tzset();
        Files::makeDirectories(home.path() + "/Documents");
    }
    void TearDown() override {
        session.reset();
        resetGlobals();
    }
    void launch() {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        config.clockStart = kStart;
        std::string error;
        session = ::launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        wait(2);
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    Window* window() { return app()->getMainWindow(); }
    FlashlightView* view() { return dynamic_cast<FlashlightView*>(app()->toolView(kToolFlashlight)); }
    void wait(double s) { RunLoop::main().runFor(s); }
    double now() { return RunLoop::main().now(); }
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    // Launches (unless running), then the menu's flashlight button; returns once the shell has
    // switched it on (the end of the menu's animation).
    FlashlightView* open() {
        if (!session) launch();
        if (!session) return nullptr;
        run("tap-view img=button_flashlight.png");
        for (int i = 0; i < 100 && !view(); ++i) wait(0.05);
        created = now();
        wait(3);
        EXPECT_NE(view(), nullptr);
        return view();
    }
    bool shows(const std::string& text) { return ScriptDriver::showsText(window(), text); }
    Point centreOf(View* v) { return v->convertPoint(Point(v->bounds().midX(), v->bounds().midY()), nullptr); }
    void tap(View* v) {
        ASSERT_NE(v, nullptr);
        const Point p = centreOf(v);
        window()->sendTouch(TouchPhase::Began, p, now(), 1);
        window()->sendTouch(TouchPhase::Ended, p, now(), 1);
        RunLoop::main().runPending();
    }
    // A finger through `points` (window coordinates), `step` seconds apart.
    void drag(const std::vector<Point>& points, double step) {
        ASSERT_FALSE(points.empty());
        wait(0.5);  // a new touch, not a second tap
        window()->sendTouch(TouchPhase::Began, points.front(), now(), 2);
        for (size_t i = 1; i < points.size(); ++i) {
            wait(step);
            window()->sendTouch(TouchPhase::Moved, points[i], now(), 2);
        }
        window()->sendTouch(TouchPhase::Ended, points.back(), now(), 2);
        RunLoop::main().runPending();
    }
    // A straight drag in `n` steps.
    void dragLine(Point a, Point b, double seconds, int n = 10) {
        std::vector<Point> pts;
        for (int i = 0; i <= n; ++i) pts.push_back(Point(a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n));
        drag(pts, seconds / n);
    }
    // The torch's lines since `from`.
    std::vector<TorchLine> torchLines(double from) {
        std::vector<TorchLine> out;
        for (const auto& e : EventLog::shared().entries())
            if (e.time >= from - 1e-9 && e.text.rfind("torch ", 0) == 0) out.push_back({e.time - from, e.text});
        return out;
    }
    int torchOnLines(double from) {
        int n = 0;
        for (const auto& l : torchLines(from)) n += l.text.rfind("torch on", 0) == 0;
        return n;
    }
    // A point on the knob at `degrees` clockwise from straight up, `r` points from its centre.
    Point knobPoint(FlashlightView* v, double degrees, double r = 70) {
        const Point c = centreOf(v->knobBackgroundView());
        return Point(c.x + r * std::sin(degrees * kDeg), c.y - r * std::cos(degrees * kDeg));
    }
    double brightness() { return gSettings[kSettingFlashlightBrightness].doubleValue(); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    double created = 0;
};

// ---- Steady light, strobe, SOS ----

TEST_F(Flashlight, OpensLitAtTheStoredBrightnessWithTheSwitchUp) {
    launch();
    gSettings.set(kSettingFlashlightBrightness, Value(0.3f));
    const double t0 = now();
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag(), kToolViewTag);
    const auto lines = torchLines(t0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "torch on 0.30");
    EXPECT_EQ(v->strobe(), FlashlightView::kModeSteady);
    EXPECT_TRUE(v->torchOn());
    EXPECT_TRUE(v->statusLedOn());
    // The knob stands for 0.3: 120 x 0.3 - 60 = -24 degrees.
    EXPECT_NEAR(v->knobAngle(), (360 - 24) * kDeg, 1e-4);

    // A tap on the switch puts it out; the flashlight is never remembered.
    const double t1 = now();
    tap(v->switchButton());
    EXPECT_FALSE(v->torchOn());
    EXPECT_FALSE(v->statusLedOn());
    ASSERT_EQ(torchLines(t1).size(), 1u);
    EXPECT_EQ(torchLines(t1)[0].text, "torch off");
    EXPECT_NE(gSettings[kGeneralLastUsedTool].intValue(), kToolFlashlight);
}

TEST_F(Flashlight, StripToEightBlinksEveryEighthOfASecondAndBackToSteadyStaysLit) {
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    StrobeConfigurationPageView* page = v->stripPage();
    ASSERT_NE(page, nullptr);
    const double e = page->bounds().width() / StrobeConfigurationPageView::kSlots;
    // Three slots to the right: MORSE, SOS, then 8 under the centre line.
    const Point from(100, 60);
    dragLine(from, Point(from.x + 3 * e, from.y), 1.5, 30);
    const double t0 = now();
    EXPECT_EQ(v->strobe(), 8);
    EXPECT_TRUE(v->torchOn());
    EXPECT_TRUE(v->strobeRunning());
    wait(1.01);
    const auto lines = torchLines(t0);
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].t, 0.125 * (i + 1), 1e-6) << i;
        EXPECT_EQ(lines[i].text, i % 2 == 0 ? "torch off" : "torch on 1.00") << i;
    }
    // The LED shows the torch.
    EXPECT_TRUE(v->statusLedOn());

    // Back over 8 to "0": steady light, the blinking ends.
    wait(0.06);
    dragLine(from, Point(from.x - 3 * e, from.y), 1.5, 30);
    EXPECT_EQ(v->strobe(), 0);
    EXPECT_FALSE(v->strobeRunning());
    EXPECT_TRUE(Torch::shared().isTorchOn());
    EXPECT_FALSE(v->isMorseDrawerOpen());
}

TEST_F(Flashlight, SOSButtonSendsTheProsignInALoopAtTheStoredSpeed) {
    launch();
    gSettings.set(kSettingFlashlightMorseTransmissionSpeed, Value(20));
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    const double t0 = now();
    tap(v->sosButton());
    EXPECT_EQ(v->strobe(), FlashlightView::kModeSOS);
    EXPECT_TRUE(v->torchOn());
    wait(3.2);
    // One unit is 1.2 / 20 = 0.06 s: ...---... then 3 units dark, and again.
    const std::vector<int> units = {1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1, 3};
    std::vector<TorchLine> lines = torchLines(t0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "torch off");  // the steady light goes out first
    EXPECT_NEAR(lines[0].t, 0, 1e-9);
    lines.erase(lines.begin());
    ASSERT_GE(lines.size(), 2 * units.size() + 1);
    double t = 0;
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < units.size(); ++i) {
            const TorchLine& l = lines[pass * units.size() + i];
            EXPECT_NEAR(l.t, t, 1e-5) << pass << ":" << i;
            EXPECT_EQ(l.text, i % 2 == 0 ? "torch on 1.00" : "torch off") << pass << ":" << i;
            t += units[i] * 0.06;
        }
    // A second tap stops it, the switch goes down.
    tap(v->sosButton());
    EXPECT_FALSE(v->torchOn());
    EXPECT_FALSE(Torch::shared().isTorchOn());
    const double t1 = now();
    wait(2);
    EXPECT_EQ(torchOnLines(t1), 0);
}

TEST_F(Flashlight, TheMenuPutsTheTorchOutAndItsReturnRelightsEvenASwitchedOffTorch) {
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->switchButton());
    ASSERT_FALSE(v->torchOn());
    const double t0 = now();
    tap(v->menuButton());
    wait(2);
    run("tap-view img=button_flashlight.png");
    wait(3);
    ASSERT_EQ(view(), v);
    EXPECT_TRUE(v->torchOn());
    EXPECT_EQ(torchOnLines(t0), 1);
}

TEST_F(Flashlight, SwitchingOffCancelsTheRetriesOfAReturn) {
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->menuButton());
    wait(2);
    EXPECT_FALSE(Torch::shared().isTorchOn());
    EXPECT_TRUE(v->torchOn());  // paused: the switch stays drawn on
    run("tap-view img=button_flashlight.png");
    // Straight after the menu has gone: the retries are running.
    for (int i = 0; i < 100 && !v->retryPending(); ++i) wait(0.05);
    ASSERT_TRUE(v->retryPending());
    EXPECT_TRUE(Torch::shared().isTorchOn());
    wait(0.3);
    tap(v->switchButton());
    EXPECT_FALSE(v->retryPending());
    const double t0 = now();
    wait(3);
    EXPECT_EQ(torchOnLines(t0), 0);
    EXPECT_FALSE(Torch::shared().isTorchOn());
    EXPECT_FALSE(v->statusLedOn());
}

TEST_F(Flashlight, ABusyTorchWarnsAndLeavesTheSwitchWhereItWas) {
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->switchButton());
    ASSERT_FALSE(v->torchOn());
    run("torch busy");
    const double t0 = now();
    tap(v->switchButton());
    wait(0.5);
    EXPECT_TRUE(shows("Warning!"));
    EXPECT_TRUE(shows("Flashlight is currently unavailable!"));
    EXPECT_FALSE(v->torchOn());
    EXPECT_FALSE(v->statusLedOn());
    EXPECT_EQ(torchOnLines(t0), 0);
}

TEST_F(Flashlight, WithoutATorchTheAlertComesAfterOneAndAHalfSecondsAndTheSwitchStaysOff) {
    launch();
    run("torch absent");
    const double t0 = now();
    run("tap-view img=button_flashlight.png");
    for (int i = 0; i < 100 && !view(); ++i) wait(0.01);
    FlashlightView* v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->torchSupported());
    wait(1.45);
    EXPECT_FALSE(shows("Your device has no flashlight!"));
    wait(0.1);
    EXPECT_TRUE(shows("Your device has no flashlight!"));
    wait(2);
    // The shell's switch-on at the end of the menu left it off.
    EXPECT_FALSE(v->torchOn());
    EXPECT_FALSE(v->statusLedOn());
    run("tap-view \"Close\"");
    wait(1);

    // The switch, the SOS button, the strip's SOS: an alert each time, the switch stays off.
    tap(v->switchButton());
    wait(0.5);
    EXPECT_TRUE(shows("Your device has no flashlight!"));
    EXPECT_FALSE(v->torchOn());
    run("tap-view \"Close\"");
    wait(1);
    tap(v->sosButton());
    wait(0.5);
    EXPECT_EQ(v->strobe(), FlashlightView::kModeSOS);
    EXPECT_FALSE(v->torchOn());
    EXPECT_TRUE(shows("Your device has no flashlight!"));
    run("tap-view \"Close\"");
    wait(3);
    EXPECT_FALSE(v->statusLedOn());
    // The shell's return in SOS mode.
    tap(v->menuButton());
    wait(2);
    run("tap-view img=button_flashlight.png");
    wait(3);
    EXPECT_FALSE(v->torchOn());
    EXPECT_FALSE(v->statusLedOn());
    EXPECT_EQ(torchOnLines(t0), 0);
}

TEST_F(Flashlight, TheNoTorchAlertIsDroppedWhenTheFlashlightIsGoneByThen) {
    launch();
    run("torch absent");
    {
        auto v = make<FlashlightView>(Rect(0, 0, 375, 667));
        ASSERT_NE(v, nullptr);
        wait(1);
    }
    wait(1);
    EXPECT_FALSE(shows("Your device has no flashlight!"));
    // Kept, the same view shows it.
    auto kept = make<FlashlightView>(Rect(0, 0, 375, 667));
    wait(1.6);
    EXPECT_TRUE(shows("Your device has no flashlight!"));
}

TEST_F(Flashlight, HelpShowsFiveBubblesAndTheOpenDrawerTakesItsHintAway) {
    launch();
    gSettings.set(kGeneralShowHelp, Value(true));
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    auto tip = [v](int tag) { return dynamic_cast<TooltipView*>(v->viewWithTag(tag)); };
    for (int tag = kHelpTooltipFirstTag; tag < kHelpTooltipFirstTag + 5; ++tag) EXPECT_NE(tip(tag), nullptr) << tag;
    EXPECT_EQ(tip(kHelpTooltipFirstTag + 5), nullptr);
    ASSERT_NE(tip(9981), nullptr);
    const Point strip = tip(9981)->getAnchorPosition();
    dragLine(Point(30, 300), Point(30, 420), 1.0);
    wait(0.5);
    ASSERT_TRUE(v->isMorseDrawerOpen());
    // Open, "Slide down to open Morse mode" no longer applies; the knob's bubble points at the
    // knob where the drawer left it, the strip's stays.
    EXPECT_EQ(tip(9985), nullptr);
    ASSERT_NE(tip(9984), nullptr);
    const Rect knob = v->knobBackgroundView()->convertRect(v->knobBackgroundView()->bounds(), v->layoutView());
    EXPECT_TRUE(knob.insetBy(-0.5, -0.5).contains(tip(9984)->getAnchorPosition()));
    EXPECT_NEAR(tip(9981)->getAnchorPosition().y, strip.y, 1e-9);
    // Closed again, it is back.
    dragLine(Point(30, 420), Point(30, 200), 1.0);
    wait(0.5);
    ASSERT_FALSE(v->isMorseDrawerOpen());
    EXPECT_NE(tip(9985), nullptr);
}

// ---- The knob ----

TEST(FlashlightKnob, AnglesAndBrightness) {
    struct Case {
        double degrees;
        float brightness;
    } cases[] = {{300, 0}, {330, 0.25f}, {0, 0.5f}, {30, 0.75f}, {60, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(FlashlightView::brightnessOfAngle(c.degrees), c.brightness, 1e-6) << c.degrees;
        EXPECT_NEAR(FlashlightView::angleOfBrightness(c.brightness), std::fmod(c.degrees + 360, 360) * kDeg, 1e-5) << c.degrees;
    }
    // Stored values out of range: limited; not a number: the maximum.
    EXPECT_NEAR(FlashlightView::angleOfBrightness(1.7f), 60 * kDeg, 1e-5);
    EXPECT_NEAR(FlashlightView::angleOfBrightness(-0.5f), 300 * kDeg, 1e-5);
    EXPECT_NEAR(FlashlightView::angleOfBrightness(std::nanf("")), 60 * kDeg, 1e-5);
}

TEST_F(Flashlight, KnobTurnsAcrossTheTopSmoothlyAndHoldsAtItsStops) {
    launch();
    gSettings.set(kSettingFlashlightBrightness, Value(static_cast<float>(50.0 / 120)));  // -10 degrees
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    // Across the top from -10 to +10 degrees.
    std::vector<Point> pts;
    std::vector<double> seen;
    for (double a = -10; a <= 10.01; a += 2.5) pts.push_back(knobPoint(v, a));
    window()->sendTouch(TouchPhase::Began, pts[0], now(), 3);
    double last = brightness();
    for (size_t i = 1; i < pts.size(); ++i) {
        wait(0.02);
        window()->sendTouch(TouchPhase::Moved, pts[i], now(), 3);
        EXPECT_NEAR(brightness() - last, 2.5 / 120, 1e-4) << i;  // no jump at the top
        last = brightness();
    }
    window()->sendTouch(TouchPhase::Ended, pts.back(), now(), 3);
    EXPECT_NEAR(brightness(), 70.0 / 120, 1e-4);
    EXPECT_NEAR(v->knobAngle(), 10 * kDeg, 1e-4);
    // The lit torch follows at once.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("torch ").back(), "torch on 0.58");

    // Far past the right stop, then far past the left one in big jumps.
    drag({knobPoint(v, 0), knobPoint(v, 90), knobPoint(v, 170)}, 0.02);
    EXPECT_FLOAT_EQ(static_cast<float>(brightness()), 1.0f);
    EXPECT_NEAR(v->knobAngle(), 60 * kDeg, 1e-4);
    drag({knobPoint(v, 170), knobPoint(v, 10), knobPoint(v, 300)}, 0.02);
    EXPECT_FLOAT_EQ(static_cast<float>(brightness()), 0.0f);
    EXPECT_NEAR(v->knobAngle(), 300 * kDeg, 1e-4);
    // At 0 the lit torch keeps a glimmer.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("torch ").back(), "torch on 0.01");
}

TEST_F(Flashlight, AFingerOverTheKnobsCentreTurnsNothing) {
    launch();
    gSettings.set(kSettingFlashlightBrightness, Value(0.5f));
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    const Point c = centreOf(v->knobBackgroundView());
    drag({knobPoint(v, 0), Point(c.x, c.y + 0.0), Point(c.x, c.y)}, 0.02);
    EXPECT_TRUE(std::isfinite(brightness()));
    EXPECT_NEAR(brightness(), 0.5, 1e-6);
    EXPECT_TRUE(std::isfinite(v->knobAngle()));
    // On from the centre to 20 degrees: the knob follows from where it stood.
    drag({knobPoint(v, 0), Point(c.x, c.y), knobPoint(v, 20)}, 0.02);
    EXPECT_NEAR(brightness(), 80.0 / 120, 1e-4);
}

TEST_F(Flashlight, AStoredBrightnessThatIsNotANumberReadsAsFull) {
    launch();
    gSettings.set(kSettingFlashlightBrightness, Value(std::nanf("")));
    const double t0 = now();
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->knobAngle(), 60 * kDeg, 1e-5);
    ASSERT_EQ(torchLines(t0).size(), 1u);
    EXPECT_EQ(torchLines(t0)[0].text, "torch on 1.00");
}

// ---- The Morse drawer ----

TEST_F(Flashlight, DrawerOpensOnASlowPullAndClosesOnAFlick) {
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    const double headBottom = v->headView()->frame().maxY();
    const double offset = v->morseOffset();
    ASSERT_GT(offset, headBottom + 100);
    // A slow pull of 80 points: opens all the way, Morse mode, light off.
    dragLine(Point(30, headBottom + 100), Point(30, headBottom + 180), 1.0);
    wait(0.5);
    EXPECT_TRUE(v->isMorseDrawerOpen());
    EXPECT_NEAR(v->bodyView()->frame().y(), offset, 0.5);
    EXPECT_EQ(v->strobe(), FlashlightView::kModeMorse);
    EXPECT_FALSE(v->torchOn());
    EXPECT_FALSE(Torch::shared().isTorchOn());
    // A quick flick up of 40 points closes it: steady, the light stays off.
    dragLine(Point(30, offset + 100), Point(30, offset + 60), 0.04, 4);
    wait(0.5);
    EXPECT_FALSE(v->isMorseDrawerOpen());
    EXPECT_NEAR(v->bodyView()->frame().y(), headBottom, 0.5);
    EXPECT_EQ(v->strobe(), FlashlightView::kModeSteady);
    EXPECT_FALSE(v->torchOn());
    // A slow push up by less than a third on a closed drawer opens it.
    dragLine(Point(30, headBottom + 200), Point(30, headBottom + 170), 1.0);
    wait(0.5);
    EXPECT_TRUE(v->isMorseDrawerOpen());
    // A slow push up by more than a third closes it.
    dragLine(Point(30, offset + 200), Point(30, offset + 200 - (offset / 3 + 20)), 1.5);
    wait(0.5);
    EXPECT_FALSE(v->isMorseDrawerOpen());
}

struct HighlightCase {
    const char* name;
    const char* text;
    std::vector<size_t> highlights;  // the message's lit length at each new character
};

class FlashlightHighlight : public Flashlight, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(FlashlightHighlight, FollowsTheCharacterBeingSent) {
    const HighlightCase& c = GetParam();
    launch();
    gSettings.set(kSettingFlashlightMorseTransmissionSpeed, Value(30));
    gSettings.set(kSettingFlashlightMorseTransmissionSound, Value(false));
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    dragLine(Point(30, 300), Point(30, 420), 1.0);
    wait(0.5);
    ASSERT_TRUE(v->isMorseDrawerOpen());
    EXPECT_FALSE(v->transmitButton()->isEnabled());
    tap(v->messageView());
    ASSERT_TRUE(window()->sendText(c.text));
    ASSERT_TRUE(window()->sendKey("Return"));
    EXPECT_EQ(v->messageView()->text(), c.text);
    EXPECT_EQ(v->codeView()->text(), MorseCode::textToMorseCode(c.text));
    EXPECT_TRUE(v->transmitButton()->isEnabled());

    const double t0 = now();
    tap(v->transmitButton());
    EXPECT_EQ(v->transmitButton()->currentTitle(), "STOP");
    EXPECT_FALSE(v->messageView()->isEditable());
    std::vector<size_t> seen;
    size_t last = 0;
    for (int i = 0; i < 1000 && v->torchOn(); ++i) {
        const size_t lit = v->messageView()->litLength();
        if (lit != last && lit != 0) seen.push_back(lit);
        last = lit;
        wait(0.01);
    }
    EXPECT_EQ(seen, c.highlights);
    // Not looping: the end puts the switch down and the button back.
    EXPECT_FALSE(v->torchOn());
    EXPECT_EQ(v->transmitButton()->currentTitle(), "TRANSMIT");
    EXPECT_TRUE(v->messageView()->isEditable());
    EXPECT_EQ(v->messageView()->litLength(), 0u);
    EXPECT_FALSE(Torch::shared().isTorchOn());
    // The torch followed the code: one light per dot and dash.
    const std::string code = MorseCode::textToMorseCodeWithNoSpace(c.text);
    size_t marks = 0;
    for (char ch : code) marks += ch == '.' || ch == '-';
    EXPECT_EQ(static_cast<size_t>(torchOnLines(t0)), marks);
}

INSTANTIATE_TEST_SUITE_P(Texts, FlashlightHighlight,
                         ::testing::Values(HighlightCase{"SOS", "SOS", {1, 2, 3}},
                                           HighlightCase{"TwoBlanks", "a  b", {1, 4}},
                                           HighlightCase{"CharacterWithoutCode", "a#b", {1, 3}}),
                         [](const ::testing::TestParamInfo<HighlightCase>& info) { return std::string(info.param.name); });

TEST_F(Flashlight, LoopingAMessageWithNothingToSendEndsAtOnce) {
    launch();
    gSettings.set(kSettingFlashlightMorseTransmissionLoop, Value(true));
    FlashlightView* v = open();
    ASSERT_NE(v, nullptr);
    dragLine(Point(30, 300), Point(30, 420), 1.0);
    wait(0.5);
    tap(v->messageView());
    ASSERT_TRUE(window()->sendText("#%"));
    ASSERT_TRUE(window()->sendKey("Return"));
    const double t0 = now();
    tap(v->transmitButton());
    wait(1);
    EXPECT_FALSE(v->torchOn());
    EXPECT_EQ(v->transmitButton()->currentTitle(), "TRANSMIT");
    EXPECT_EQ(torchOnLines(t0), 0);
    // The switch with the message emptied (the drawer hides the body's switch and menu button:
    // straight to what they call), and the shell's return in Morse mode.
    v->messageView()->setText("");
    v->onToggleTorch();
    wait(1);
    EXPECT_FALSE(v->torchOn());
    app()->showMenu();
    wait(2);
    run("tap-view img=button_flashlight.png");
    wait(3);
    EXPECT_FALSE(v->torchOn());
    EXPECT_EQ(torchOnLines(t0), 0);
}

// ---- The settings page ----

TEST_F(Flashlight, SettingsPageStoresWholeSpeedsAndTheSwitches) {
    ASSERT_TRUE(hasSettingsPage("FlashlightSettingsView"));
    launch();
    auto page = std::dynamic_pointer_cast<FlashlightSettingsView>(makeSettingsPage("FlashlightSettingsView", Rect(0, 0, 375, 600)));
    ASSERT_NE(page, nullptr);
    window()->addSubview(page);
    wait(0.1);
    page->layoutIfNeeded();
    page->settingsTable()->layoutIfNeeded();
    ASSERT_EQ(page->currentSections().size(), 3u);
    UICustomSlider* slider = page->speedSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimumValue(), 1);
    EXPECT_EQ(slider->maximumValue(), 30);
    EXPECT_EQ(slider->value(), 8);
    slider->setValue(7.6f);
    slider->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(gSettings[kSettingFlashlightMorseTransmissionSpeed].intValue(), 8);
    slider->setValue(12.4f);
    slider->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(gSettings[kSettingFlashlightMorseTransmissionSpeed].intValue(), 12);
    EXPECT_FLOAT_EQ(slider->value(), 12.4f);  // the slider stays where the finger left it
    wait(0.1);
    EXPECT_TRUE(shows("12"));
    EXPECT_TRUE(shows("Transmission Speed (Words Per Minute)"));

    ASSERT_NE(page->soundSwitch(), nullptr);
    ASSERT_NE(page->loopSwitch(), nullptr);
    EXPECT_TRUE(page->soundSwitch()->isOn());
    EXPECT_FALSE(page->loopSwitch()->isOn());
    page->loopSwitch()->setOn(true);
    page->loopSwitch()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_TRUE(gSettings[kSettingFlashlightMorseTransmissionLoop].boolValue());
    page->soundSwitch()->setOn(false);
    page->soundSwitch()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_FALSE(gSettings[kSettingFlashlightMorseTransmissionSound].boolValue());

    // The speed's header takes two lines where it must, and its row is then taller.
    auto wide = std::dynamic_pointer_cast<FlashlightSettingsView>(makeSettingsPage("FlashlightSettingsView", Rect(0, 0, 900, 600)));
    ASSERT_NE(wide, nullptr);
    const double narrowH = page->heightForHeaderInSection(*page->settingsTable(), 0);
    const double wideH = wide->heightForHeaderInSection(*wide->settingsTable(), 0);
    EXPECT_NEAR(narrowH, wideH * 1.45, 1e-6);
}

// Speeds above the range are limited; no speed at all (zero, below, NaN, an infinity) reads the
// default 8 words a minute, not the slowest (1.2 s a dot).
TEST(FlashlightSettings, StoredSpeedsOutsideTheRangeAreLimited) {
    struct Case {
        Value stored;
        int used;
    } cases[] = {{Value(0), 8}, {Value(-4), 8}, {Value(1), 1}, {Value(8), 8}, {Value(30), 30}, {Value(31), 30},
                 {Value(std::numeric_limits<double>::quiet_NaN()), 8}, {Value(std::numeric_limits<double>::infinity()), 8},
                 {Value(-std::numeric_limits<double>::infinity()), 8}, {Value(12.0), 12}};
    for (const Case& c : cases) {
        gSettings.set(kSettingFlashlightMorseTransmissionSpeed, c.stored);
        EXPECT_EQ(FlashlightView::storedMorseSpeed(), c.used) << c.stored.doubleValue();
    }
    resetGlobals();
}

}  // namespace
