// Taps faster than the menu's chains and the settings flips, as a person makes them: the menu key
// and OK in turn, with the settings key, the menu's flashlight button, a drag on the wheel and a
// turn of the mouse wheel among them, from several instruments, every 0.05 to 0.5 s. Whatever the
// order and the pace, the screen settles on the menu, an instrument or the settings screen, drawn
// whole; the next taps answer, and the screen comes back as it was when reached again slowly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "MenuView/MenuView.h"
#include "MenuView/MenuWheel.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/ScriptDriver.h"
#include "support/AfreshFrame.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"

namespace {

enum class Key { Menu, Ok, Settings, Done, Flashlight, Drag, Turn };

struct Sequence {
    const char* name;
    int tool;               // the instrument the taps begin on
    std::vector<Key> keys;  // tapped in turn, over and over
};

const Sequence kSequences[] = {
    {"ruler menu ok", kToolRuler, {Key::Menu, Key::Ok}},
    {"spirit level menu ok", kToolSpiritLevel, {Key::Menu, Key::Ok}},
    {"stopwatch menu ok", kToolStopWatch, {Key::Menu, Key::Ok}},
    {"metronome menu ok", kToolMetronome, {Key::Menu, Key::Ok}},
    {"barometer menu ok", kToolBarometer, {Key::Menu, Key::Ok}},
    {"compass menu ok ok", kToolCompass, {Key::Menu, Key::Ok, Key::Ok}},
    {"timers menu ok settings done", kToolTimers, {Key::Menu, Key::Ok, Key::Settings, Key::Done}},
    {"altimeter settings menu done ok", kToolAltimeter, {Key::Settings, Key::Menu, Key::Done, Key::Ok}},
    {"surface level menu flashlight", kToolSurfaceLevel, {Key::Menu, Key::Flashlight}},
    {"flashlight menu flashlight ok", kToolFlashlight, {Key::Menu, Key::Flashlight, Key::Ok}},
    {"protractor menu drag ok", kToolProtractor, {Key::Menu, Key::Drag, Key::Ok}},
    // The mouse wheel turns the menu's wheel a slot: each OK opens another instrument.
    {"stopwatch menu turn ok", kToolStopWatch, {Key::Menu, Key::Turn, Key::Ok}},
};

const double kGaps[] = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5};

// The taps go on for this long: longer than a chain both ways, so each lands in every step.
constexpr double kTapping = 6;
// Then everything under way ends.
constexpr double kSettle = 3;

using QuickCase = std::tuple<Sequence, double>;

std::string caseName(const ::testing::TestParamInfo<QuickCase>& info) {
    const double gap = std::get<1>(info.param);
    return testsupport::testName(std::string(std::get<0>(info.param).name) + " every " +
                                 NumberFormat::decimal(gap, 2) + " s");
}

std::string num(double v) { return NumberFormat::decimal(v, 1); }

// The share of the frame's pixels more than a few levels apart from the reference's; 1 when the
// frames differ in size.
double shareApart(const ImagePtr& frame, const ImagePtr& reference) {
    if (!frame || !reference || frame->pixelWidth() != reference->pixelWidth() ||
        frame->pixelHeight() != reference->pixelHeight())
        return 1;
    const std::vector<uint8_t> a = frame->rgba(), b = reference->rgba();
    long apart = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        int most = 0;
        for (size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
        if (most > 24) ++apart;
    }
    return double(apart) / double(a.size() / 4);
}

// The share of pixels that are not black.
double shareLit(const ImagePtr& frame) {
    if (!frame) return 0;
    const std::vector<uint8_t> a = frame->rgba();
    long lit = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        if (std::max({a[i], a[i + 1], a[i + 2]}) > 24) ++lit;
    return double(lit) / double(a.size() / 4);
}

// What a screen is: the menu, an instrument's index, or the settings screen.
constexpr int kMenuScreen = -1;
constexpr int kSettingsScreen = kToolSettingsShown;
constexpr int kNoScreen = -2;

class QuickTapsBase : public ::testing::Test {
protected:
    Window* window() { return tool->session->window(); }
    TallyrigAppDelegate* app() { return tool->app(); }
    MenuView* menu() { return dynamic_cast<MenuView*>(app()->menuView().get()); }
    bool run(const std::string& line) {
        std::string out;
        if (tool->session->run(line, &out)) return true;
        ADD_FAILURE() << line << ": " << out << "\non the screen:\n" << shown();
        return false;
    }
    std::string shown() {
        std::string text;
        for (const std::string& l : ScriptDriver::dumpLines(window())) text += l + "\n";
        return text;
    }
    void tapAt(Point p) { run("tap " + num(p.x) + " " + num(p.y)); }
    // The centre of the visible view NAME, in window points.
    bool place(const std::string& name, Point& out) {
        View* v = ScriptDriver::findView(window(), name);
        if (!v) {
            ADD_FAILURE() << "no visible view matches " << name << "\non the screen:\n" << shown();
            return false;
        }
        const Rect b = v->bounds();
        out = v->convertPoint(Point(b.midX(), b.midY()), nullptr);
        return true;
    }
    // The screen that has settled, by what stands on the stage.
    int settledScreen() {
        if (menu() && menu()->superview() && menu()->alpha() == 1 && !menu()->menuWheel()->isAnimating()) return kMenuScreen;
        if (gCurrentTool == kToolSettingsShown) {
            auto settings = app()->settingsViewController();
            return settings && settings->view()->isVisibleInWindow() ? kSettingsScreen : kNoScreen;
        }
        View* v = app()->toolView(gCurrentTool);
        return v && v->isVisibleInWindow() && !(menu() && menu()->superview()) ? gCurrentTool : kNoScreen;
    }
    // "" when the frame shown is drawn whole: not black, and the screen drawn afresh.
    std::string drawnWhole() {
        if (shareLit(window()->render()) < 0.2) return "the screen is black";
        const std::string afresh = testsupport::differenceFromAfresh(*window());
        return afresh.empty() ? "" : "the frame is not the screen drawn afresh: " + afresh;
    }
    // The screen a person's next tap leads to from `screen`, and that tap: OK on the menu (the
    // flashlight button to come back to the flashlight), Done on the settings screen, the menu key
    // on an instrument.
    int next(int screen, int backTo) {
        if (screen == kMenuScreen)
            return backTo == kToolFlashlight ? kToolFlashlight : menu()->menuWheel()->getCurrentItem();
        return screen == kSettingsScreen ? app()->currentTool() : kMenuScreen;
    }
    void leave(int screen, int backTo) {
        if (screen == kMenuScreen)
            run(backTo == kToolFlashlight ? "tap-view img=button_flashlight.png" : "tap-view img=menu_ok_button.png");
        else if (screen == kSettingsScreen)
            run("tap-view \"Done\"");
        else
            run("tap-view img=button_menu.png");
        tool->wait(kSettle);
    }
    void tapKey(Key k) {
        switch (k) {
        case Key::Menu: tapAt(menuKey); break;
        case Key::Ok: tapAt(ok); break;
        case Key::Settings: tapAt(settingsKey); break;
        case Key::Done: tapAt(done); break;
        case Key::Flashlight: tapAt(flashlightButton); break;
        case Key::Drag:
            // Less than half a slot: the wheel snaps back to its item.
            run("drag " + num(dragFrom.x) + " " + num(dragFrom.y) + " " + num(dragTo.x) + " " + num(dragTo.y) + " 0.1");
            break;
        case Key::Turn: run("wheel " + num(ok.x) + " " + num(ok.y) + " 1"); break;
        }
    }

    std::unique_ptr<testsupport::ToolOnDevice> tool = std::make_unique<testsupport::ToolOnDevice>();
    Point menuKey, ok, settingsKey, done, flashlightButton, dragFrom, dragTo;
};

class QuickTaps : public QuickTapsBase, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickTaps, EndOnAScreenThatAnswersTheNextTap) {
    const auto& [sequence, gap] = GetParam();
    const auto uses = [&](Key k) { return std::count(sequence.keys.begin(), sequence.keys.end(), k) > 0; };
    ASSERT_TRUE(tool->open(sequence.tool, "iphone6"));
    tool->wait(2);

    // Where the keys are, each screen reached slowly.
    const int start = sequence.tool;
    ASSERT_TRUE(place("img=button_menu.png", menuKey));
    ASSERT_TRUE(place("img=button_info.png", settingsKey));
    if (uses(Key::Settings) || uses(Key::Done)) {
        tapAt(settingsKey);
        tool->wait(kSettle);
        ASSERT_EQ(settledScreen(), kSettingsScreen) << shown();
        ASSERT_TRUE(place("\"Done\"", done));
        tapAt(done);
        tool->wait(kSettle);
    }
    tapAt(menuKey);
    tool->wait(kSettle);
    ASSERT_EQ(settledScreen(), kMenuScreen) << shown();
    ASSERT_TRUE(place("img=menu_ok_button.png", ok));
    ASSERT_TRUE(place("img=button_flashlight.png", flashlightButton));
    MenuWheel* wheel = menu()->menuWheel();
    // A drag of 20 degrees along the wheel's ring, clear of the top: less than half a slot, so
    // the wheel snaps back to its item.
    const auto onRing = [wheel](double radians) {
        const double r = (wheel->innerRadius() + wheel->outerRadius()) / 2;
        const Point o = wheel->origin();
        return wheel->convertPoint(Point(o.x + r * std::sin(radians), o.y - r * std::cos(radians)), nullptr);
    };
    dragFrom = onRing(0.1);
    dragTo = onRing(0.45);
    leave(kMenuScreen, start);
    ASSERT_EQ(settledScreen(), start) << shown();

    // The taps, one after another, `gap` apart.
    const double began = RunLoop::main().now();
    while (RunLoop::main().now() - began < kTapping)
        for (Key k : sequence.keys) {
            tapKey(k);
            tool->wait(gap);
        }
    tool->wait(kSettle);

    // The screen settled is drawn whole; the next taps answer, there and back twice, and the
    // screens come back as they were.
    std::vector<int> screens{settledScreen()};
    std::vector<ImagePtr> frames;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("screen " + std::to_string(i + 1) + " of 4");
        ASSERT_NE(screens.back(), kNoScreen) << "nothing settled on the screen:\n" << shown();
        EXPECT_EQ(drawnWhole(), "");
        frames.push_back(window()->render());
        if (i >= 2 && screens[i - 2] != kSettingsScreen) {
            EXPECT_EQ(screens[i], screens[i - 2]);
            // Live readings (a graph that grows) move a few pixels in a hundred meanwhile.
            EXPECT_LT(shareApart(frames[i], frames[i - 2]), 0.1) << "the screen is not as it was " << screens[i];
        }
        if (i == 3) break;
        // Back to the instrument the menu covers, or was left for.
        const int instrument = screens[i] >= 0 && screens[i] != kSettingsScreen ? screens[i] : (i > 0 ? screens[i - 1] : -1);
        const int expected = next(screens[i], instrument);
        leave(screens[i], instrument);
        screens.push_back(settledScreen());
        ASSERT_EQ(screens.back(), expected) << shown();
    }
}

std::vector<QuickCase> everyCase() {
    std::vector<QuickCase> out;
    for (const Sequence& s : kSequences)
        for (double gap : kGaps) out.emplace_back(s, gap);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, QuickTaps, ::testing::ValuesIn(everyCase()), caseName);

// A playing metronome under the menu keeps still until the menu has closed, whatever ended
// meanwhile: the flip back from its settings, or a close turned round by its menu key.
struct HeldCase {
    const char* name;
    std::vector<std::pair<Key, double>> steps;  // a key, then the time until the next
};

const HeldCase kHeldCases[] = {
    {"menu key as the flip back turns", {{Key::Settings, 0.6}, {Key::Done, 0.2}, {Key::Menu, 3}}},
    {"menu key as the menu fades out", {{Key::Menu, 2.5}, {Key::Ok, 1.0}, {Key::Menu, 3}}},
    {"settings key as the menu fades out then the menu key as the flip back turns",
     {{Key::Menu, 2.5}, {Key::Ok, 1.0}, {Key::Settings, 0.6}, {Key::Done, 0.2}, {Key::Menu, 3}}},
};

class MetronomeUnderTheMenu : public QuickTapsBase, public ::testing::WithParamInterface<HeldCase> {
protected:
    size_t beatsWithin(double seconds) {
        EventLog::shared().clear();
        tool->wait(seconds);
        return EventLog::shared().textsWithPrefix("sound play metronome_beat/").size();
    }
};

TEST_P(MetronomeUnderTheMenu, PlaysAgainOnlyOnceTheMenuHasClosed) {
    ASSERT_TRUE(tool->open(kToolMetronome, "iphone6"));
    ASSERT_TRUE(place("img=button_menu.png", menuKey));
    ASSERT_TRUE(place("img=button_info.png", settingsKey));
    ASSERT_TRUE(run("tap-view img=metronome_button_start.png"));
    ASSERT_GT(beatsWithin(2), 0u);
    tapAt(settingsKey);
    tool->wait(kSettle);
    ASSERT_TRUE(place("\"Done\"", done));
    tapAt(done);
    tool->wait(kSettle);
    tapAt(menuKey);
    tool->wait(kSettle);
    ASSERT_TRUE(place("img=menu_ok_button.png", ok));
    tapAt(ok);
    tool->wait(kSettle);
    ASSERT_GT(beatsWithin(2), 0u);

    for (const auto& [key, wait] : GetParam().steps) {
        tapKey(key);
        tool->wait(wait);
    }
    ASSERT_EQ(settledScreen(), kMenuScreen) << shown();
    EXPECT_EQ(beatsWithin(2), 0u);
    ASSERT_TRUE(run("tap-view img=menu_ok_button.png"));
    tool->wait(kSettle);
    ASSERT_EQ(settledScreen(), kToolMetronome) << shown();
    EXPECT_GT(beatsWithin(2), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, MetronomeUnderTheMenu, ::testing::ValuesIn(kHeldCases), testsupport::nameFrom(&HeldCase::name));

// The menu key and OK in turn every 0.25 s from the barometer, a frame every 0.1 s as a
// display would take them, on every device class: the last frame, composed from the damage of
// all before it, is the screen drawn afresh, and it shows the menu or the instrument.
class QuickTapsOnEveryClass : public QuickTapsBase {};

TEST_F(QuickTapsOnEveryClass, FramesAlongTheTapsEndAsTheScreenDrawnAfresh) {
    for (const char* device : testsupport::kDeviceClasses) {
        SCOPED_TRACE(device);
        tool = std::make_unique<testsupport::ToolOnDevice>();  // a fresh home
        ASSERT_TRUE(tool->open(kToolBarometer, device));
        // A frame every 0.1 s, taken without stopping the clock between the taps (the session's
        // end takes the timer off the run loop).
        std::weak_ptr<View> screen = window()->weak_from_this();
        auto shooter = Timer::scheduled(0.1, true, [screen](Timer&) {
            if (auto w = std::dynamic_pointer_cast<Window>(screen.lock())) w->render();
        }, RunLoopMode::Common);
        ASSERT_TRUE(place("img=button_menu.png", menuKey));
        // The wheel's centre at rest, where OK stands once the menu is open.
        ok = menu()->convertPoint(menu()->menuWheel()->center(), nullptr);
        for (int i = 0; i < 5; ++i) {
            tapAt(menuKey);
            tool->wait(0.25);
            tapAt(ok);
            tool->wait(0.25);
        }
        tool->wait(5);
        shooter->invalidate();
        const int settled = settledScreen();
        EXPECT_TRUE(settled == kMenuScreen || settled == kToolBarometer) << shown();
        testsupport::TempDir shots;
        ASSERT_TRUE(run("screenshot " + shots.path() + "/last.png"));
        EXPECT_GT(shareLit(Image::fromFile(shots.path() + "/last.png")), 0.2) << "the screen is black";
        EXPECT_EQ(testsupport::differenceFromAfresh(*window()), "");
    }
}

}  // namespace
