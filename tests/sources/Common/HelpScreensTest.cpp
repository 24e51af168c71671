// The help bubbles of every instrument on every device class, in the launched program: each
// inside the screen, off the readouts and the other bubbles, its arrow on its control, no key
// under it but its own and every reading left readable where the face has room; none over an
// alarm, an alert, a popup, an open keypad, a preset list or a countdown; nothing drawn over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/Globals.h"
#include "Common/NumpadView.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/HelpBubbleChecks.h"
#include "support/ToolOnDevice.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "field/Common/FieldView.h"
#include "field/Teslameter/TeslameterView.h"
#include "platform/graphics/Image.h"
#include "rhythm/Flashlight/FlashlightView.h"
#include "rhythm/Metronome/MetronomeView.h"
#include "sound/Decibel/DecibelGraphView.h"
#include "sound/Decibel/DecibelView.h"
#include "tilt/PlumbBob/PlumbBobView.h"
#include "tilt/Seismometer/CountDownClockView.h"
#include "tilt/Seismometer/SeismometerView.h"
#include "time/StopWatch/StopWatchView.h"
#include "time/Timer/TimerAlertView.h"
#include "time/Timer/TimerView.h"
#include "touch/Protractor/ProtractorView.h"
#include "touch/Ruler/RulerView.h"
#include "tilt/LevelFace/LevelFaceView.h"
#include "field/Compass/CompassView.h"
#include "field/Altimeter/AltimeterView.h"
#include "field/Barometer/BarometerView.h"
#include "rhythm/Metronome/MetronomeVolumeControl.h"
#include "platform/ui/Slider.h"
#include "platform/foundation/LocalizedStrings.h"

namespace {

struct HelpCase {
    std::string name;
    int tool;
    const char* device;
    // How many bubbles may stand over a readout screen (off what it shows) where the face has
    // no room beside its screens, and hide the middle of a reading where no place on that face
    // leaves every one in sight (see hidingAllowed).
    size_t overScreens, hidingReadings;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

// The program launched on a phone with help on, showing one tool.
template <class Case>
class HelpOn : public ::testing::TestWithParam<Case> {
protected:
    void launchOn(int tool, const char* device) {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>" +
                                   std::to_string(tool == kToolFlashlight ? kToolProtractor : tool) + "</integer>"
                               "<key>kGeneralShowHelp</key><true/></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.device = device;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        RunLoop::main().runFor(2);
        run("tap-view img=menu_ok_button.png");
        RunLoop::main().runFor(3);
        if (tool == kToolFlashlight) {
            // Never the one launched: it is chosen from the menu.
            run("tap-view img=button_menu.png");
            RunLoop::main().runFor(2);
            run("tap-view img=button_flashlight.png");
            RunLoop::main().runFor(3);
        }
    }
    void TearDown() override {
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    BaseView* tool(int index) { return dynamic_cast<BaseView*>(app()->toolView(index)); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

class HelpScreens : public HelpOn<HelpCase> {};

const char* const kDevices[] = {"iphone", "iphone5", "iphone6", "iphone6plus", "ipad"};

// How many bubbles of a tool may hide the middle of a reading on a class, where no place on that
// face leaves every reading in sight: the metronome's top row of keys hangs a bubble over the time
// signature hint under it (two on the tablet), its lights kept in sight; on the phones some bubbles
// of the keys round the dial lie over some of its tempo numbers (the volume, subdivision, TAP and
// start bubbles on the small phone, the start bubble on the 4- and 4.7-inch ones, the TAP bubble on
// the 5.5-inch one); the timers' info bubble finds room under the header only over the first row's
// end (its name on the 4.7-inch phone, its digits on the 3.5-inch one and, where the reset bubble
// leaves it no room beside the start key, on the 5.5-inch one).
size_t hidingAllowed(int tool, const std::string& device) {
    const size_t at = static_cast<size_t>(std::find(std::begin(kDevices), std::end(kDevices), device) - std::begin(kDevices));
    if (at >= std::size(kDevices)) return 0;
    const size_t metronome[] = {5, 2, 2, 2, 2}, timers[] = {0, 1, 0, 2, 0};
    return tool == kToolMetronome ? metronome[at] : tool == kToolTimers ? timers[at] : 0;
}

// The hints of a tool that find no room on a class off what is kept in sight (their keys): the
// metronome's top row of keys hangs its bubbles over its screen, whose lights stay in sight; on
// the phones the four keys' bubbles leave no room to one of them, on the 5.5-inch phone to two.
std::vector<std::string> leftOutAt(int tool, const std::string& device) {
    if (tool == kToolTimers) return device == "iphone5" ? std::vector<std::string>{"Tap for info & settings"} : std::vector<std::string>{};
    if (tool != kToolMetronome) return {};
    if (device == "iphone6plus") return {"Metronome: Tap to lock or unlock the tool", "Tap to save setlist"};
    if (device == "ipad") return {};
    return {"Tap to save setlist"};
}

std::vector<HelpCase> everyDevice(int tool) {
    std::vector<HelpCase> out;
    for (const char* device : kDevices) out.push_back({device, tool, device, 0, hidingAllowed(tool, device)});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<HelpCase>& info) { return testsupport::testName(info.param.name); }

TEST_P(HelpScreens, EveryBubbleReadableOffTheReadouts) {
    const HelpCase& c = GetParam();
    launchOn(c.tool, c.device);
    BaseView* v = tool(c.tool);
    ASSERT_NE(v, nullptr);
    const Rect screen = app()->getMainWindow()->bounds();
    size_t over = 0;
    EXPECT_GT(testsupport::expectReadableHelp(v, screen, &over, c.hidingReadings, true, leftOutAt(c.tool, c.device)), 0u);
    EXPECT_LE(over, c.overScreens);
    // A bubble turned to another side of its control hides no other control, not even its end.
    View* container = v->helpContainer();
    const std::vector<BaseView::HelpTip> asked = v->helpTips();
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag) {
        auto* t = dynamic_cast<TooltipView*>(container->viewWithTag(tag));
        if (!t || t->isHidden()) continue;
        const BaseView::HelpTip& tip = asked.at(static_cast<size_t>(tag - kHelpTooltipFirstTag));
        if (t->getAnchorType() == tip.anchorType) continue;
        const Rect target = v->helpTargetFor(tip);
        const Rect body = container->convertRectFrom(t->bodyRect(), t);
        for (const Rect& control : v->helpControlRects())
            if (!(control == target) && !control.contains(tip.position))
                EXPECT_FALSE(body.intersects(control)) << "\"" << t->debugText() << "\" " << testsupport::rectText(body)
                                                       << " over the control " << testsupport::rectText(control);
    }
}

std::vector<HelpCase> allInstruments() {
    // Faces whose readout screens leave no room for some bubbles: the graphs of the sound
    // meter, the teslameter and the seismometer are tapped where they are, the stopwatch's lap
    // screen lies over its row of keys (and on the small phone the info bubble, narrowed to fit
    // between the mode key and the info button, reaches over the time screen's rim), the
    // metronome's top row of keys hangs its bubbles over its screen, off its lights (and on the
    // 5.5-inch phone the volume bubble may stand over that screen, turned above its thumb, off the
    // dial's numbers under it, which the subdivision bubble's row leaves it no room to keep off);
    // the LED screen the barometer points into.
    const struct {
        const char* name;
        int tool;
        size_t overScreens;
    } tools[] = {{"protractor", kToolProtractor, 0},  {"ruler", kToolRuler, 0},         {"spirit_level", kToolSpiritLevel, 0},
                 {"surface_level", kToolSurfaceLevel, 0}, {"plumb_bob", kToolPlumbBob, 0}, {"seismometer", kToolSeismometer, 5},
                 {"stopwatch", kToolStopWatch, 5},      {"timers", kToolTimers, 0},       {"metronome", kToolMetronome, 6},
                 {"sound_meter", kToolDecibel, 4},      {"teslameter", kToolTeslameter, 4}, {"compass", kToolCompass, 0},
                 {"altimeter", kToolAltimeter, 0},      {"barometer", kToolBarometer, 1}, {"flashlight", kToolFlashlight, 0}};
    std::vector<HelpCase> out;
    for (const auto& t : tools)
        for (const char* device : kDevices)
            out.push_back({std::string(t.name) + "_" + device, t.tool, device, t.overScreens, hidingAllowed(t.tool, device)});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Instruments, HelpScreens, ::testing::ValuesIn(allInstruments()),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return testsupport::testName(info.param.name); });

// ---- Where the hints that ask for a tap point ----

// What answers each hint of an instrument, by the hint's key: the views a tap on which does what
// it says (a key, or a readout or row whose instrument reads where the touch lands), none for a
// hint that asks for no tap.
std::vector<testsupport::HintAnswer> hintAnswers(BaseView* v) {
    using Views = std::vector<testsupport::Answerer>;
    std::vector<testsupport::HintAnswer> out{{"Tap for info & settings", {v->viewWithTag(BaseView::kSettingsButtonTag)}}};
    auto add = [&out](const char* key, Views views, bool readWhereItLands = false) { out.push_back({key, std::move(views), readWhereItLands}); };
    if (auto* p = dynamic_cast<ProtractorView*>(v)) {
        add("Tap to show/hide the dashed line. Drag to change the angle", {p->handView()}, true);
        add("Tap to swap between 2 units", {p->switchButton()});
        add("Tap to lock or unlock the tool", {p->lockButton()});
        // A tap on either row's value opens the keypad for that row.
        add("Tap to show keyboard for manual input", {p->valueLabel(0), p->valueLabel(1)}, true);
    } else if (auto* r = dynamic_cast<RulerView*>(v)) {
        add("Tap to show/hide the dashed line. Drag to change the position length", {r->handView()}, true);
        add("Tap to lock or unlock the tool", {r->lockButton()});
        add("Tap to show keyboard for manual input", {r->valueLabel(0), r->valueLabel(1)}, true);
        add("Tap to swap between 2 units", {r->functionButton(0)});
        add("Tap to rotate and change the direction", {r->functionButton(1)});
        add("Tap to reset the ruler from start", {r->functionButton(2)});
    } else if (auto* l = dynamic_cast<LevelFaceView*>(v)) {
        add("Tap to lock or unlock the tool", {l->lockButton()});
        add("Tap to calibrate", {l->calibrateButton()});
    } else if (auto* b = dynamic_cast<PlumbBobView*>(v)) {
        add("PlumBob_iPhone: Tap for info & settings", {b->infoButton()});
        add("Tap to lock or unlock the tool", {b->lockButton()});
        add("PlumBob_iPhone: Tap to lock or unlock the tool", {b->lockButton()});
        add("Tap to calibrate", {b->calibrateButton()});
        add("PlumBob_iPad: Tap to calibrate", {b->calibrateButton()});
        add("Tap to change unit", {b->ledFrameView()}, true);
        add("Tap to show/hide the secondary position indicator", {b->lampSwitch()});
    } else if (auto* s = dynamic_cast<SeismometerView*>(v)) {
        add("Tap to turn on/off the alarm", {s->alarmButton()});
        add("In lock mode, drag the screen to view the history", {});
        add("Tap to start/stop the tool", {s->startStopButton()});
        add("Tap to turn on/off the vibration detection on the x-, y- and/or z-axis", {s->axisButton(0), s->axisButton(1), s->axisButton(2)});
    } else if (auto* w = dynamic_cast<StopWatchView*>(v)) {
        add("Drag to view more results", {});
        add("Start/Pause the stopwatch", {w->startStopButton()});
        add("Send results to your email", {w->mailButton()});
        add("Switch between lap & split modes", {w->switchModeButton()});
        add("Tap to report a lap or split", {w->lapSplitButton()});
        add("Reset back to zero", {w->lapSplitButton()});
    } else if (auto* t = dynamic_cast<TimerView*>(v)) {
        for (const char* key : {"Tap to switch between countdown & countup", "Timers_iPhone: Tap to switch between countdown & countup"})
            add(key, {t->modeButton()});
        for (const char* key : {"Timers_iPad: Tap to reset all timers to default", "Timers_iPhone: Tap to reset all timers to default"})
            add(key, {t->resetButton()});
        for (const char* key : {"Start/Pause this timer", "Timers_iPhone: Start/Pause this timer"}) add(key, {t->cell(1)->startStopButton()});
        add("Drag to change duration numbers", {});
        // A tap on a row that is not on its start key.
        add("Tap to open up the preset durations", {t->cell(2)}, true);
    } else if (auto* m = dynamic_cast<MetronomeView*>(v)) {
        add("Tap to open setlist", {m->loadButton()});
        add("Tap to save setlist", {m->saveButton()});
        add("Metronome: Tap to lock or unlock the tool", {m->lockButton()});
        add("Tap to start/stop the tool", {m->startStopButton()});
        add("Tap multiple times for tap tempo", {m->tapView()});
        add("Tap to change subdivision", {m->subdivisionButton()});
        add("Rotate to change tempo", {});
        add("Drag to change sound volume", {});
        add("Tap to show keyboard for manual input", {m->ledFrameView()}, true);
        add("Metronome_iPhone: Tap to show keyboard for manual input", {m->ledFrameView()}, true);
    } else if (auto* d = dynamic_cast<DecibelView*>(v)) {
        add("Tap to send data via email", {d->graphView()}, true);
        add("Tap to start/stop the tool", {d->startStopButton()});
        // The maximum readout, its legend with its digits and what lies between them, in the
        // screen whose touches the meter reads.
        View* screen = d->bottomLedScreen();
        const Rect max = screen->convertRectFrom(d->maxLabel()->bounds(), d->maxLabel())
                             .united(screen->convertRectFrom(d->maxView()->bounds(), d->maxView()));
        add("Tap to reset max value", {testsupport::Answerer(screen, max)}, true);
    } else if (auto* e = dynamic_cast<TeslameterView*>(v)) {
        add("Tap to change unit", {e->ledFrameView()}, true);
        add("Tap to send data via email", {e->graphView()}, true);
        add("Tap to start/stop the tool", {e->startStopButton()});
    } else if (auto* c = dynamic_cast<CompassView*>(v)) {
        add("Tap to view map", {c->mapButton()});
    } else if (auto* a = dynamic_cast<AltimeterView*>(v)) {
        add("Tap to change unit", {a->altitudeScreen()}, true);
    } else if (auto* o = dynamic_cast<BarometerView*>(v)) {
        add("Tap to change unit", {o->ledFrameView()}, true);
    } else if (auto* f = dynamic_cast<FlashlightView*>(v)) {
        add("Slide to change strobe", {});
        add("Tap or slide to turn on/off", {f->switchButton()});
        add("Rotate to change brightness", {});
        add("Slide down to open Morse mode", {});
    }
    return out;
}

// Every hint that asks for a tap points at a place where that tap does what it says: a tap at
// its arrow's point reaches the key, readout or row that answers it.
TEST_P(HelpScreens, EveryTapHintPointsAtWhatAnswers) {
    const HelpCase& c = GetParam();
    launchOn(c.tool, c.device);
    BaseView* v = tool(c.tool);
    ASSERT_NE(v, nullptr);
    EXPECT_GT(testsupport::expectTapsAnswered(v, hintAnswers(v)), 0u);
}

// Where the instrument reads where the touch lands, the hint's tap is made as a person makes it,
// at its arrow's point, each on the program just opened: what it opens comes over the
// instrument (the keypad, the preset list, the actions, an alert), or what it changes is kept
// (the unit, the dashed line).
class HelpTapsWhereTheyLand : public HelpScreens {};

TEST_P(HelpTapsWhereTheyLand, ATapAtTheArrowsPointDoesWhatTheHintSays) {
    const HelpCase& c = GetParam();
    // The bubbles (their tags) to tap, as the program opens.
    std::vector<int> tags;
    {
        testsupport::ToolOnDevice opened;
        ASSERT_TRUE(opened.open(c.tool, c.device, "<key>kGeneralShowHelp</key><true/>"));
        const std::vector<testsupport::HintAnswer> answers = hintAnswers(opened.view());
        for (const auto& [t, tip] : testsupport::shownHints(opened.view()))
            if (const testsupport::HintAnswer* a = testsupport::answerFor(answers, tip.message); a && a->readWhereItLands)
                tags.push_back(t->tag());
    }
    ASSERT_FALSE(tags.empty()) << "every tap hint points at a key";
    for (const int tag : tags) {
        testsupport::ToolOnDevice opened;
        ASSERT_TRUE(opened.open(c.tool, c.device, "<key>kGeneralShowHelp</key><true/>"));
        BaseView* v = opened.view();
        auto* t = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(tag));
        ASSERT_TRUE(t && !t->isHidden()) << "bubble " << tag;
        SCOPED_TRACE("\"" + t->debugText() + "\"");
        const Point p = testsupport::helpTapPoint(*t);
        const Value settings = gSettings;
        const size_t over = testsupport::comingOverTheHelp(v).size();
        // The script reads numbers the same in any locale, std::to_string does not.
        char line[64];
        std::snprintf(line, sizeof line, "tap %ld %ld", std::lround(p.x), std::lround(p.y));
        ASSERT_TRUE(opened.run(line));
        opened.wait(1);
        EXPECT_TRUE(testsupport::comingOverTheHelp(v).size() > over || !(gSettings == settings))
            << "a tap at (" << p.x << ", " << p.y << ") does nothing";
    }
}

// The instruments with such hints: the readouts and rows tapped where the arrows point.
std::vector<HelpCase> tappedWhereTheyLand() {
    const int tools[] = {kToolProtractor, kToolRuler, kToolPlumbBob, kToolTimers, kToolMetronome,
                         kToolDecibel, kToolTeslameter, kToolAltimeter, kToolBarometer};
    std::vector<HelpCase> out;
    for (const HelpCase& c : allInstruments())
        if (std::find(std::begin(tools), std::end(tools), c.tool) != std::end(tools)) out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Instruments, HelpTapsWhereTheyLand, ::testing::ValuesIn(tappedWhereTheyLand()), caseName);

// ---- The states in which bubbles show ----

// An instrument brought into a state by a person's steps: every bubble shown there is read whole
// (inside the screen, off the others, on a short arrow unless it bridges its crowd), one for each
// hint that applies, and the hints that no longer apply show none.
class HelpStates;
using Steps = void (*)(HelpStates&, BaseView*);

struct StateCase {
    std::string name;
    int tool;
    const char* device;
    Steps enter;
    std::vector<const char*> gone;  // the hints (their keys) that no longer apply there
    bool overlay = false;           // something came over the instrument (an alarm, an alert, a
                                    // popup): the bubbles it lies over hide or lie under it
    size_t moreHiding = 0;          // bubbles hiding a reading there besides those of the face at rest
    bool roomy = false;             // fewer bubbles: every one finds room
    // The hints that find no room there off what is kept in sight, if not those of the face at rest.
    std::vector<std::string> (*leftOut)(const std::string& device) = nullptr;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class HelpStates : public HelpOn<StateCase> {
public:
    using HelpOn<StateCase>::run;
    std::string at(Point p) { return std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y)); }
    Point middleOf(View* w) { return w->convertPoint(w->bounds().center(), nullptr); }
    void tapOn(View* w) {
        ASSERT_NE(w, nullptr);
        run("tap " + at(middleOf(w)));
        RunLoop::main().runFor(0.5);
    }
    // Taps `key` as a person would: what it opens is there then.
    template <class Opened>
    void tapOpens(View* key, Opened opened) {
        tapOn(key);
        ASSERT_NE(opened(), nullptr) << "nothing opened";
    }
    void drag(Point from, Point to) {
        run("drag " + at(from) + " " + at(to) + " 0.5");
        RunLoop::main().runFor(1);
    }
};

// Words compared whatever their line breaks.
std::string words(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

TEST_P(HelpStates, EveryBubbleReadOnlyHintsThatApply) {
    const StateCase& c = GetParam();
    launchOn(c.tool, c.device);
    BaseView* v = tool(c.tool);
    ASSERT_NE(v, nullptr);
    c.enter(*this, v);
    if (HasFatalFailure()) return;
    const Rect screen = app()->getMainWindow()->bounds();
    const size_t hiding = hidingAllowed(c.tool, c.device) + c.moreHiding;
    const std::vector<std::string> leftOut = c.leftOut ? c.leftOut(c.device) : c.roomy ? std::vector<std::string>{} : leftOutAt(c.tool, c.device);
    const size_t shown = testsupport::expectReadableHelp(v, screen, nullptr, hiding, !c.overlay, leftOut);
    if (c.overlay)
        EXPECT_FALSE(testsupport::comingOverTheHelp(v).empty()) << "nothing came over the instrument";
    else
        EXPECT_GT(shown, 0u);
    // Each hint that asks for a tap points where that tap works there too.
    if (!c.overlay) testsupport::expectTapsAnswered(v, hintAnswers(v));
    // Placed again while it shows (a relayout), the help still lies under what came over it.
    v->showHelp();
    testsupport::expectReadableHelp(v, screen, nullptr, hiding, !c.overlay, leftOut);
    for (const char* key : c.gone) {
        const std::string hint = words(LocalizedString(key));
        for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag) {
            auto* t = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(tag));
            if (t && !t->isHidden()) EXPECT_NE(words(t->debugText()), hint) << "still shown";
        }
    }
}

void metronomeLocked(HelpStates& t, BaseView* v) { t.tapOn(static_cast<MetronomeView*>(v)->lockButton()); }
void metronomeVolumeDown(HelpStates& t, BaseView* v) {
    MetronomeVolumeControl* volume = static_cast<MetronomeView*>(v)->volumeControl();
    Slider* slider = volume->slider();
    const Point thumb = volume->convertPoint(Point(volume->getThumbMidX(), slider->frame().midY()), nullptr);
    t.drag(thumb, slider->convertPoint(Point(slider->bounds().minX() + 2, slider->bounds().midY()), nullptr));
}
void stopwatchAtZero(HelpStates&, BaseView*) {}
void stopwatchRunning(HelpStates& t, BaseView* v) {
    t.tapOn(static_cast<StopWatchView*>(v)->startStopButton());
    RunLoop::main().runFor(1);
}
void stopwatchPausedAfterLaps(HelpStates& t, BaseView* v) {
    auto* s = static_cast<StopWatchView*>(v);
    t.tapOn(s->startStopButton());
    for (int i = 0; i < 4; ++i) t.tapOn(s->lapSplitButton());
    t.tapOn(s->startStopButton());
}
void flashlightMorseOpen(HelpStates& t, BaseView* v) {
    t.drag(Point(30, 300), Point(30, 440));
    ASSERT_TRUE(static_cast<FlashlightView*>(v)->isMorseDrawerOpen());
}
// The light turned off by its switch (it comes on with the flashlight): the knob stands at the
// slot's foot.
void flashlightSwitched(HelpStates& t, BaseView* v) {
    auto* f = static_cast<FlashlightView*>(v);
    const bool on = f->torchOn();
    t.tapOn(f->switchButton());
    ASSERT_NE(f->torchOn(), on);
}
void seismometerArming(HelpStates& t, BaseView* v) {
    t.tapOn(static_cast<SeismometerView*>(v)->alarmButton());
    ASSERT_NE(static_cast<SeismometerView*>(v)->countdownClock(), nullptr);
}
void seismometerStopped(HelpStates& t, BaseView* v) { t.tapOn(static_cast<SeismometerView*>(v)->startStopButton()); }
void timerRunning(HelpStates& t, BaseView* v) { t.tapOn(static_cast<TimerView*>(v)->cell(1)->startStopButton()); }
// Rows 1 to 3 started, the first (five seconds) rings: its bubble "Timer done!" pops up over it.
void timersRinging(HelpStates& t, BaseView* v) {
    auto* timers = static_cast<TimerView*>(v);
    for (int row = 0; row < 3; ++row) t.tapOn(timers->cell(row)->startStopButton());
    RunLoop::main().runFor(5);
    TimerAlertView* alarm = timers->cell(0)->alertView();
    ASSERT_NE(alarm, nullptr);
    ASSERT_FALSE(alarm->isHidden());
    ASSERT_EQ(alarm->messageLabel()->text(), "Timer done!");
    ASSERT_TRUE(timers->cell(1)->timer()->isRunning());
}
void timersResetAlert(HelpStates& t, BaseView* v) { t.tapOn(static_cast<TimerView*>(v)->resetButton()); }
// The metronome's keys that open a panel or a list, and the sound meter's graph that opens its
// actions.
MetronomeView* metronome(BaseView* v) { return static_cast<MetronomeView*>(v); }
void metronomeSetlist(HelpStates& t, BaseView* v) { t.tapOpens(metronome(v)->loadButton(), [v] { return metronome(v)->loadPanel(); }); }
void metronomeSaving(HelpStates& t, BaseView* v) { t.tapOpens(metronome(v)->saveButton(), [v] { return metronome(v)->savePanel(); }); }
void metronomeMeters(HelpStates& t, BaseView* v) { t.tapOpens(metronome(v)->mainLedScreen(), [v] { return metronome(v)->meterList(); }); }
void metronomeSubdivisions(HelpStates& t, BaseView* v) {
    t.tapOpens(metronome(v)->subdivisionButton(), [v] { return metronome(v)->subdivisionList(); });
}
void soundMeterActions(HelpStates& t, BaseView* v) {
    auto* meter = static_cast<DecibelView*>(v);
    t.tapOpens(meter->graphView(), [meter] { return meter->actionPanel(); });
}
// A field above the threshold: the whole face flashes red over everything, the help too.
void teslameterAlarm(HelpStates& t, BaseView* v) {
    auto* tesla = static_cast<TeslameterView*>(v);
    t.run("magnet 200 0 0");
    RunLoop::main().runFor(0.4);
    ASSERT_TRUE(tesla->isAlarmShown());
    size_t under = 0;
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag)
        if (View* bubble = v->viewWithTag(tag); bubble && !bubble->isHidden()) {
            EXPECT_TRUE(testsupport::drawnOver(tesla->alarmOverlay(), bubble)) << "bubble " << tag << " over the alarm";
            ++under;
        }
    EXPECT_GT(under, 0u);
}
void plumbBobLocked(HelpStates& t, BaseView* v) { t.tapOn(static_cast<PlumbBobView*>(v)->lockButton()); }
void protractorArmTurned(HelpStates& t, BaseView* v) {
    View* hand = static_cast<ProtractorView*>(v)->handView();
    const Point from = t.middleOf(hand);
    t.drag(from, Point(from.x - 40, from.y - 120));
}

// Paused after four splits, the rows recorded leave no room to the hint to drag them but on the
// 4.7-inch phone, nor on the 3.5-inch one to the mode key's beside them.
std::vector<std::string> leftOutAfterSplits(const std::string& device) {
    if (device == "iphone6") return {};
    if (device == "iphone") return {"Drag to view more results", "Switch between lap & split modes"};
    return {"Drag to view more results"};
}

std::vector<StateCase> helpStates() {
    const struct {
        const char* name;
        int tool;
        Steps enter;
        std::vector<const char*> gone;
        bool overlay;
        size_t moreHiding = 0;
        bool roomy = false;
        std::vector<std::string> (*leftOut)(const std::string& device) = nullptr;
    } states[] = {
        // Locked, the lock's bubble alone hangs from the top row: it finds room on every class.
        {"metronome_locked", kToolMetronome, metronomeLocked,
         {"Tap for info & settings", "Tap to open setlist", "Tap to save setlist", "Tap multiple times for tap tempo",
          "Tap to change subdivision", "Rotate to change tempo"},
         false, 0, true},
        // At the far left the volume bubble turns above its thumb, on the 5.5-inch phone over the
        // screen's note glyph: the subdivision key and its bubble lie under the thumb.
        {"metronome_volume_down", kToolMetronome, metronomeVolumeDown, {}, false, 1},
        {"stopwatch_at_zero", kToolStopWatch, stopwatchAtZero, {"Reset back to zero"}, false},
        {"stopwatch_running", kToolStopWatch, stopwatchRunning,
         {"Send results to your email", "Switch between lap & split modes", "Reset back to zero"}, false},
        {"stopwatch_paused_after_laps", kToolStopWatch, stopwatchPausedAfterLaps, {"Tap to report a lap or split"}, false, 0, false,
         leftOutAfterSplits},
        {"flashlight_morse_open", kToolFlashlight, flashlightMorseOpen, {"Slide down to open Morse mode"}, false},
        {"flashlight_switched", kToolFlashlight, flashlightSwitched, {}, false},
        {"seismometer_arming", kToolSeismometer, seismometerArming, {}, true},
        {"seismometer_stopped", kToolSeismometer, seismometerStopped, {}, false},
        {"timers_running", kToolTimers, timerRunning, {}, false},
        // What comes over the instrument to be read or used now: the help lies under it or hides.
        {"timers_ringing", kToolTimers, timersRinging, {}, true},
        {"timers_reset_alert", kToolTimers, timersResetAlert, {}, true},
        {"metronome_setlist", kToolMetronome, metronomeSetlist, {}, true},
        {"metronome_saving", kToolMetronome, metronomeSaving, {}, true},
        {"metronome_meters", kToolMetronome, metronomeMeters, {}, true},
        {"metronome_subdivisions", kToolMetronome, metronomeSubdivisions, {}, true},
        {"sound_meter_actions", kToolDecibel, soundMeterActions, {}, true},
        {"teslameter_alarm", kToolTeslameter, teslameterAlarm, {}, false},
        {"plumb_bob_locked", kToolPlumbBob, plumbBobLocked, {}, false},
        {"protractor_arm_turned", kToolProtractor, protractorArmTurned, {}, false},
    };
    std::vector<StateCase> out;
    for (const auto& s : states)
        for (const char* device : kDevices)
            out.push_back({std::string(s.name) + "_" + device, s.tool, device, s.enter, s.gone, s.overlay, s.moreHiding, s.roomy, s.leftOut});
    return out;
}

INSTANTIATE_TEST_SUITE_P(States, HelpStates, ::testing::ValuesIn(helpStates()),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return testsupport::testName(info.param.name); });

// Bubbles that once stood over what a person must see or press: each case names a tool, the
// bubbles to check (empty: all) and what they keep off (window points). A bubble that keeps the
// side it is given may not hide the keys beside its own, nor a caption that is read.
struct KeepOffCase {
    std::string name;
    int tool;
    const char* device;
    std::vector<int> tips;  // indices into helpTips(); empty: every bubble
};

void PrintTo(const KeepOffCase& c, std::ostream* os) { *os << c.name; }

class HelpKeepsOff : public HelpOn<KeepOffCase> {};

// What the bubbles of a tool must leave in sight, in window points.
std::vector<std::pair<std::string, Rect>> keptInSight(BaseView* v) {
    auto frameOf = [](View* w) { return w->convertRect(w->bounds(), nullptr); };
    std::vector<std::pair<std::string, Rect>> out;
    if (auto* s = dynamic_cast<StopWatchView*>(v)) {
        out.push_back({"the START key", frameOf(s->startStopButton())});
        out.push_back({"the e-mail key", frameOf(s->mailButton())});
    }
    return out;
}

TEST_P(HelpKeepsOff, NoBubbleHidesThem) {
    const KeepOffCase& c = GetParam();
    launchOn(c.tool, c.device);
    BaseView* v = tool(c.tool);
    ASSERT_NE(v, nullptr);
    const Rect screen = app()->getMainWindow()->bounds();
    ASSERT_GT(testsupport::expectReadableHelp(v, screen), 0u);
    const auto kept = keptInSight(v);
    ASSERT_FALSE(kept.empty());
    std::vector<int> tips = c.tips;
    if (tips.empty())
        for (size_t i = 0; i < v->helpTips().size(); ++i) tips.push_back(static_cast<int>(i));
    for (int i : tips) {
        auto* t = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(kHelpTooltipFirstTag + i));
        ASSERT_NE(t, nullptr) << "tip " << i;
        ASSERT_FALSE(t->isHidden()) << "tip " << i;
        SCOPED_TRACE(t->debugText());
        const Rect box = t->convertRect(t->boxRect(), nullptr).insetBy(0.01, 0.01);
        const Rect arrow = t->convertRect(testsupport::helpArrowOf(*t), nullptr).insetBy(0.01, 0.01);
        for (const auto& [what, r] : kept) {
            EXPECT_FALSE(box.intersects(r)) << testsupport::rectText(box) << " over " << what << " " << testsupport::rectText(r);
            EXPECT_FALSE(arrow.intersects(r)) << "arrow " << testsupport::rectText(arrow) << " over " << what << " "
                                              << testsupport::rectText(r);
        }
    }
}

// The stopwatch's mode bubble (given the key's left side) beside the START and e-mail keys.
INSTANTIATE_TEST_SUITE_P(Faces, HelpKeepsOff,
                         ::testing::Values(KeepOffCase{"stopwatch_mode_iphone", kToolStopWatch, "iphone", {4}},
                                           KeepOffCase{"stopwatch_mode_iphone6", kToolStopWatch, "iphone6", {4}}),
                         [](const ::testing::TestParamInfo<KeepOffCase>& info) { return testsupport::testName(info.param.name); });

// The sound meter's legends "PEAK" and "MAX" are words drawn as pictures: no bubble covers one,
// and the reset bubble points at the maximum readout whole (its legend with its digits).
class SoundMeterHelp : public HelpScreens {};

TEST_P(SoundMeterHelp, NoBubbleCoversALegend) {
    launchOn(kToolDecibel, GetParam().device);
    auto* v = dynamic_cast<DecibelView*>(tool(kToolDecibel));
    ASSERT_NE(v, nullptr);
    const Rect screen = app()->getMainWindow()->bounds();
    ASSERT_EQ(testsupport::expectReadableHelp(v, screen), v->helpTips().size());
    const Rect peak = v->peakView()->convertRect(v->peakView()->bounds(), nullptr);
    const Rect max = v->maxView()->convertRect(v->maxView()->bounds(), nullptr);
    const Rect readout = max.united(v->maxLabel()->convertRect(v->maxLabel()->bounds(), nullptr));
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag) {
        auto* t = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(tag));
        if (!t || t->isHidden()) continue;
        SCOPED_TRACE(t->debugText());
        const Rect box = t->convertRect(t->boxRect(), nullptr).insetBy(0.01, 0.01);
        const Rect arrow = t->convertRect(testsupport::helpArrowOf(*t), nullptr).insetBy(0.01, 0.01);
        for (const Rect& legend : {peak, max}) {
            EXPECT_FALSE(box.intersects(legend)) << testsupport::rectText(box) << " over " << testsupport::rectText(legend);
            EXPECT_FALSE(arrow.intersects(legend)) << testsupport::rectText(arrow) << " over " << testsupport::rectText(legend);
        }
    }
    auto* reset = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(kHelpTooltipFirstTag + 3));
    ASSERT_NE(reset, nullptr);
    const Point tip = reset->superview()->convertPoint(reset->getAnchorPosition(), nullptr);
    EXPECT_NEAR(tip.x, readout.midX(), 1e-6);
    EXPECT_NEAR(tip.y, readout.minY(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Phones, SoundMeterHelp,
                         ::testing::Values(HelpCase{"iphone", kToolDecibel, "iphone", 0, 0},
                                           HelpCase{"iphone6", kToolDecibel, "iphone6", 0, 0}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return testsupport::testName(info.param.name); });

// The flashlight's body slides down over its Morse panel and back. Open, the hint to open it has
// gone and the body's bubbles are placed afresh for where it rests, each read whole; none ever
// lies over the closed panel; closed again (the light put out), all five are back.
class FlashlightHelp : public HelpScreens {};

TEST_P(FlashlightHelp, TheDrawerOpenTakesItsHintAwayAndTheRestArePlacedAfresh) {
    launchOn(kToolFlashlight, GetParam().device);
    auto* v = dynamic_cast<FlashlightView*>(tool(kToolFlashlight));
    ASSERT_NE(v, nullptr);
    const Rect screen = app()->getMainWindow()->bounds();
    ASSERT_EQ(v->helpTips().size(), 5u);
    ASSERT_EQ(testsupport::expectReadableHelp(v, screen), 5u);
    // Closed, the panel is under the body: nothing of it shown, read or pointed at.
    EXPECT_TRUE(v->helpScreenRects().empty());
    EXPECT_TRUE(v->helpReadingRects().empty());
    const Point strip = v->helpContainer()->viewWithTag(kHelpTooltipFirstTag)->frame().origin;
    v->openMorseMode(true, 0.25);
    RunLoop::main().runFor(1);
    ASSERT_TRUE(v->isMorseDrawerOpen());
    EXPECT_EQ(v->helpContainer()->viewWithTag(kHelpTooltipFirstTag + 4), nullptr) << "the hint to open the drawer";
    EXPECT_EQ(v->helpContainer()->viewWithTag(kHelpTooltipFirstTag)->frame().origin, strip) << "the strip's bubble stays";
    testsupport::expectReadableHelp(v, screen);
    v->openMorseMode(false, 0.25);
    RunLoop::main().runFor(1);
    ASSERT_FALSE(v->isMorseDrawerOpen());
    EXPECT_EQ(testsupport::expectReadableHelp(v, screen), 5u);
}

INSTANTIATE_TEST_SUITE_P(Devices, FlashlightHelp, ::testing::ValuesIn(everyDevice(kToolFlashlight)),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return testsupport::testName(info.param.name); });

// An open keypad is used now: no bubble lies over it; they come back when it has gone.
class HelpOverKeypad : public HelpScreens {};

TEST_P(HelpOverKeypad, TheMetronomesTipsHideWhileItsKeypadIsOpen) {
    launchOn(kToolMetronome, GetParam().device);
    auto* v = dynamic_cast<MetronomeView*>(tool(kToolMetronome));
    ASSERT_NE(v, nullptr);
    const Rect screen = app()->getMainWindow()->bounds();
    const std::vector<std::string> leftOut = leftOutAt(kToolMetronome, GetParam().device);
    ASSERT_EQ(testsupport::expectReadableHelp(v, screen, nullptr, GetParam().hidingReadings, true, leftOut),
              v->helpTips().size() - leftOut.size());
    const Point led = v->ledFrameView()->convertPoint(v->ledFrameView()->bounds().center(), nullptr);
    // Whole points: the script reads numbers the same in any locale, std::to_string does not.
    run("tap " + std::to_string(std::lround(led.x)) + " " + std::to_string(std::lround(led.y)));
    ASSERT_NE(v->numpadView(), nullptr);
    RunLoop::main().runFor(1);
    NumpadView* keypad = v->numpadView();
    const Rect keys = keypad->convertRect(keypad->bounds(), nullptr);
    size_t shown = 0;
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag) {
        View* t = v->viewWithTag(tag);
        if (!t || t->isHidden()) continue;
        ++shown;
        EXPECT_FALSE(t->convertRect(t->bounds(), nullptr).intersects(keys)) << "tip " << tag << " over the keypad";
    }
    EXPECT_EQ(shown, 0u);
    // Help shown again while it is open (a relayout) stays hidden too.
    v->showHelp();
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag)
        if (View* t = v->viewWithTag(tag)) EXPECT_TRUE(t->isHidden()) << tag;
    run("tap-view \"Done\"");
    RunLoop::main().runFor(1);
    EXPECT_EQ(v->numpadView(), nullptr);
    EXPECT_EQ(testsupport::expectReadableHelp(v, screen, nullptr, GetParam().hidingReadings, true, leftOut),
              v->helpTips().size() - leftOut.size());
}

INSTANTIATE_TEST_SUITE_P(Phones, HelpOverKeypad,
                         ::testing::Values(HelpCase{"iphone", kToolMetronome, "iphone", 0, hidingAllowed(kToolMetronome, "iphone")},
                                           HelpCase{"iphone6", kToolMetronome, "iphone6", 0, hidingAllowed(kToolMetronome, "iphone6")}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return testsupport::testName(info.param.name); });


// The drawn bubbles shown over `v`, in window points: body and arrow.
struct Shown {
    TooltipView* tip;
    Rect body, arrow;
};
std::vector<Shown> shownBubbles(BaseView* v) {
    std::vector<Shown> out;
    for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag) {
        View* found = v->viewWithTag(tag);
        auto* t = dynamic_cast<TooltipView*>(found);
        if (!t || t->isHidden()) continue;
        out.push_back({t, t->convertRect(t->bodyRect(), nullptr), t->convertRect(testsupport::helpArrowOf(*t), nullptr).insetBy(0.01, 0.01)});
    }
    return out;
}

// The seismometer's arming countdown and its Stop face are read while they show: no bubble lies
// over their ring; the bubbles come back when they go.
class SeismometerHelp : public HelpScreens {};

TEST_P(SeismometerHelp, NoBubbleOverTheCountdownOrTheStopFace) {
    launchOn(kToolSeismometer, GetParam().device);
    auto* v = dynamic_cast<SeismometerView*>(tool(kToolSeismometer));
    ASSERT_NE(v, nullptr);
    const size_t asked = v->helpTips().size();
    ASSERT_EQ(shownBubbles(v).size(), asked);
    auto expectOffRing = [&](CountDownClockView* clock, const char* what) {
        ASSERT_NE(clock, nullptr) << what;
        const Rect ring = clock->convertRect(CountDownClockView::ringBox(clock->bounds().size), nullptr);
        const std::vector<Shown> shown = shownBubbles(v);
        EXPECT_LT(shown.size(), asked) << what << ": the bubble on the recorder's screen stays";
        for (const Shown& s : shown) {
            EXPECT_FALSE(s.body.intersects(ring)) << what << ": \"" << s.tip->debugText() << "\" " << testsupport::rectText(s.body);
            EXPECT_FALSE(s.arrow.intersects(ring)) << what << ": arrow of \"" << s.tip->debugText() << "\"";
        }
    };
    run("tap-view img=button_alarm_off.png");
    RunLoop::main().runFor(0.5);
    expectOffRing(v->countdownClock(), "countdown");
    // Help shown again meanwhile (a relayout) keeps off it too.
    v->showHelp();
    expectOffRing(v->countdownClock(), "countdown after a relayout");
    RunLoop::main().runFor(4);
    ASSERT_EQ(v->countdownClock(), nullptr);
    EXPECT_EQ(shownBubbles(v).size(), asked);
    v->onAlarm();
    expectOffRing(v->stopButton(), "Stop face");
    run("tap-view CountDownClockView");
    RunLoop::main().runFor(0.5);
    ASSERT_EQ(v->stopButton(), nullptr);
    EXPECT_EQ(shownBubbles(v).size(), asked);
}

INSTANTIATE_TEST_SUITE_P(Devices, SeismometerHelp, ::testing::ValuesIn(everyDevice(kToolSeismometer)), caseName);

// The scale numbers of the sound meter's graph and the teslameter's tape are read: no bubble
// lies over them.
class ScaleHelp : public HelpScreens {};

TEST_P(ScaleHelp, NoBubbleOverTheScales) {
    const HelpCase& c = GetParam();
    launchOn(c.tool, c.device);
    BaseView* v = tool(c.tool);
    ASSERT_NE(v, nullptr);
    std::vector<Rect> scale;
    if (auto* d = dynamic_cast<DecibelView*>(v)) {
        DecibelGraphView* graph = d->graphView();
        for (const auto& label : DecibelGridView::scaleLabels(graph->bounds().size)) scale.push_back(graph->convertRect(label.second, nullptr));
        ASSERT_GE(scale.size(), 5u);  // a low graph numbers every other line
    } else if (auto* t = dynamic_cast<TeslameterView*>(v)) {
        scale.push_back(t->tape()->convertRect(t->tape()->bounds(), nullptr));
    }
    ASSERT_FALSE(scale.empty());
    const std::vector<Shown> shown = shownBubbles(v);
    ASSERT_EQ(shown.size(), v->helpTips().size());
    for (const Shown& s : shown)
        for (const Rect& r : scale) {
            EXPECT_FALSE(s.body.intersects(r)) << "\"" << s.tip->debugText() << "\" " << testsupport::rectText(s.body) << " over "
                                               << testsupport::rectText(r);
            EXPECT_FALSE(s.arrow.intersects(r)) << "arrow of \"" << s.tip->debugText() << "\" over " << testsupport::rectText(r);
        }
}

std::vector<HelpCase> scaleCases() {
    std::vector<HelpCase> out;
    for (const char* device : kDevices) {
        out.push_back({std::string("sound_meter_") + device, kToolDecibel, device, 0, 0});
        out.push_back({std::string("teslameter_") + device, kToolTeslameter, device, 0, 0});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Devices, ScaleHelp, ::testing::ValuesIn(scaleCases()), caseName);

// The plumb line hangs from the top among the buttons: the buttons and the bubbles are drawn over
// it, nothing of it showing through them. The row of keys beside the unit screen captions each
// key near it: a bubble finding no room in the row stands just past the screen beside it, never
// under the whole row on a spike.
class PlumbBobHelp : public HelpScreens {};

TEST_P(PlumbBobHelp, TheStringShowsNeitherOverTheButtonsNorThroughTheBubbles) {
    launchOn(kToolPlumbBob, GetParam().device);
    auto* v = dynamic_cast<PlumbBobView*>(tool(kToolPlumbBob));
    ASSERT_NE(v, nullptr);
    Window* w = app()->getMainWindow();
    const Rect unitScreen = v->helpReadoutRects().empty() ? Rect() : v->helpContainer()->convertRect(v->helpReadoutRects().front(), nullptr);
    ASSERT_FALSE(unitScreen.isEmpty());
    for (const Shown& s : shownBubbles(v)) {
        const Point tip = s.tip->superview()->convertPoint(s.tip->getAnchorPosition(), nullptr);
        EXPECT_LE(s.tip->arrowLength(), std::max(helplayout::kMaxArrowLength, unitScreen.maxY() - tip.y + 2))
            << "\"" << s.tip->debugText() << "\" hangs on a spike";
    }
    // The string's column, and where it crosses the buttons and the bubbles.
    View* string = v->bobStringView();
    ASSERT_NE(string, nullptr);
    const Rect line = string->convertRect(string->bounds(), nullptr);
    // The buttons' faces (their pictures have a clear margin) and the bubbles' bodies inside
    // their outline.
    std::vector<Rect> over;
    for (Button* b : {v->calibrateButton(), v->lockButton(), v->infoButton(), v->menuButton()}) {
        const Rect r = b->convertRect(b->bounds(), nullptr);
        over.push_back(r.insetBy(r.width() / 4, r.height() / 4));
    }
    // (Less their rounded corners, which the string may pass beside.)
    for (const Shown& s : shownBubbles(v)) over.push_back(s.body.insetBy(2, s.tip->getCornerCapSize() - s.tip->getBodyInset()));
    size_t crossed = 0;
    for (const Rect& r : over) crossed += r.intersects(line) ? 1 : 0;
    ASSERT_GT(crossed, 0u) << "the string crosses nothing here";
    const ImagePtr with = w->render();
    string->setHidden(true);
    const ImagePtr without = w->render();
    string->setHidden(false);
    const double scale = with->scale();
    for (const Rect& r : over) {
        const Rect cut = r.intersection(line);
        if (cut.isEmpty()) continue;
        size_t differing = 0;
        for (int y = int(std::ceil(cut.minY() * scale)); y < int(cut.maxY() * scale); ++y)
            for (int x = int(std::ceil(cut.minX() * scale)); x < int(cut.maxX() * scale); ++x)
                differing += with->pixel(x, y) == without->pixel(x, y) ? 0 : 1;
        EXPECT_EQ(differing, 0u) << "the string shows over " << testsupport::rectText(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, PlumbBobHelp, ::testing::ValuesIn(everyDevice(kToolPlumbBob)), caseName);

// The timers: on every class the bubbles keep off the rows' digits and start keys (the arrows
// of the hints about a row's digits stop at their foot), and they hide while the preset list is
// open, as over the keypad, and come back when it closes. The first row's end lies under the
// header's keys, nearer than any bubble's depth: the info bubble, which says it as on every other
// instrument, finds room only past the row's digits, on the 4-inch phone none. The names are
// read too, but give way where the digits leave no room: under the second and third rows' digits
// the bubbles lie over the next rows' names on the 4- and 5.5-inch phones, and the info bubble
// over the end of the first's on the 4.7- and 5.5-inch ones (a corner of it on the 3.5-inch).
class TimersHelp : public HelpScreens {};

TEST_P(TimersHelp, BubblesKeepOffTheRowsAndHideUnderThePresetList) {
    launchOn(kToolTimers, GetParam().device);
    auto* v = dynamic_cast<TimerView*>(tool(kToolTimers));
    ASSERT_NE(v, nullptr);
    const std::string device = GetParam().device;
    const size_t asked = v->helpTips().size() - leftOutAt(kToolTimers, device).size();
    const std::vector<Shown> bubbles = shownBubbles(v);
    ASSERT_EQ(bubbles.size(), asked);
    // Square points of the names hidden.
    const double nameAllowance = device == "iphone5" ? 150 : device == "iphone6plus" ? 530 : device == "iphone6" ? 35 : device == "iphone" ? 4 : 0;
    double namesHidden = 0;
    for (int slot = 0; slot < v->cellCount(); ++slot) {
        TimerCell* row = v->cell(slot);
        TimerLEDView* led = row->led();
        const Rect digits = led->convertRect(led->bounds(), nullptr);
        const Rect key = row->startStopButton()->convertRect(row->startStopButton()->bounds(), nullptr);
        const Rect band = row->nameRect();
        const double w = std::min(band.width(), row->nameFont().measure(row->drawnName()).width);
        const Rect name = row->convertRect(Rect(band.x() + (band.width() - w) / 2, band.y(), w, band.height()), nullptr);
        for (const Shown& s : bubbles) {
            SCOPED_TRACE("\"" + s.tip->debugText() + "\" and row " + std::to_string(slot + 1));
            const Point tip = s.tip->superview()->convertPoint(s.tip->getAnchorPosition(), nullptr);
            EXPECT_FALSE(s.body.intersects(digits)) << testsupport::rectText(s.body) << " over the digits " << testsupport::rectText(digits);
            if (!digits.contains(tip)) EXPECT_FALSE(s.arrow.intersects(digits)) << "arrow over the digits";
            if (!key.contains(tip)) {
                EXPECT_FALSE(s.body.intersects(key)) << testsupport::rectText(s.body) << " over the start key";
                EXPECT_FALSE(s.arrow.intersects(key)) << "arrow over the start key";
            }
            const Rect hidden = s.body.intersection(name), crossed = s.arrow.intersection(name);
            namesHidden += hidden.width() * hidden.height() + crossed.width() * crossed.height();
        }
    }
    EXPECT_LE(namesHidden, nameAllowance);
    // The preset list of the fourth row.
    TimerLEDView* led = v->cell(3)->led();
    const Point at = led->convertPoint(led->bounds().center(), nullptr);
    run("tap " + std::to_string(std::lround(at.x)) + " " + std::to_string(std::lround(at.y)));
    RunLoop::main().runFor(0.5);
    ASSERT_NE(v->cell(3)->durationListView(), nullptr);
    EXPECT_TRUE(shownBubbles(v).empty());
    v->showHelp();
    EXPECT_TRUE(shownBubbles(v).empty());
    // A touch outside the list closes it without a choice.
    run("tap 4 4");
    RunLoop::main().runFor(0.5);
    ASSERT_EQ(v->cell(3)->durationListView(), nullptr);
    EXPECT_EQ(shownBubbles(v).size(), asked);
}

INSTANTIATE_TEST_SUITE_P(Devices, TimersHelp, ::testing::ValuesIn(everyDevice(kToolTimers)), caseName);

// The altimeter and the barometer name the place they are at in their header, beside the info
// button, once the geocoder answers: long after the bubbles were placed. The name is read like a
// readout: the bubbles are placed again off it, whatever its length.
class PlaceNameHelp : public HelpScreens {};

TEST_P(PlaceNameHelp, NoBubbleHidesAPlaceNameThatArrivesLater) {
    const HelpCase& c = GetParam();
    launchOn(c.tool, c.device);
    auto* v = dynamic_cast<FieldView*>(tool(c.tool));
    ASSERT_NE(v, nullptr);
    const Rect screen = app()->getMainWindow()->bounds();
    const size_t asked = shownBubbles(v).size();
    int latitude = 45;
    for (const char* place : {"Llanfairpwllgwyngyll Anglesey", "Zug"}) {
        SCOPED_TRACE(std::string("place \"") + place + "\"");
        run(std::string("place ") + place);
        // Somewhere else each time: the barometer asks again only when it has moved.
        run("location " + std::to_string(latitude++) + " 6 1608 5 5");
        RunLoop::main().runFor(1);
        Label* name = v->placeLabel();
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(name->text(), place);
        const Rect shown = testsupport::shownRectOf(name);
        for (const Shown& s : shownBubbles(v)) {
            SCOPED_TRACE("\"" + s.tip->debugText() + "\"");
            EXPECT_FALSE(s.body.intersects(shown)) << testsupport::rectText(s.body) << " over the name " << testsupport::rectText(shown);
            EXPECT_FALSE(s.arrow.intersects(shown)) << "arrow over the name " << testsupport::rectText(shown);
        }
        EXPECT_EQ(testsupport::expectReadableHelp(v, screen), asked);
    }
}

std::vector<HelpCase> placeNameCases() {
    std::vector<HelpCase> out;
    for (const char* device : kDevices) {
        out.push_back({std::string("altimeter_") + device, kToolAltimeter, device, 0, 0});
        out.push_back({std::string("barometer_") + device, kToolBarometer, device, 0, 0});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Devices, PlaceNameHelp, ::testing::ValuesIn(placeNameCases()), caseName);

// ---- What an instrument measured stays in sight ----

// The readings a person reads off a face with help on (window points): the stopwatch's recorded
// rows (as much of each as its table shows), the metronome's time signature and the middles of
// its lights, each timer's digits, the sound meter's scale.
std::vector<Rect> measuredShown(BaseView* v) {
    std::vector<Rect> out;
    auto shown = [&out](View* w) {
        if (w && !w->isHidden()) out.push_back(testsupport::shownRectOf(w));
    };
    if (auto* s = dynamic_cast<StopWatchView*>(v)) {
        TableView* table = s->table();
        const Rect window = table->convertRect(table->bounds(), nullptr);
        for (TableViewCell* cell : table->visibleCells())
            if (auto* row = dynamic_cast<Label*>(cell->contentView()->viewWithTag(StopWatchView::kRowLabelTag)); row && !row->text().empty())
                if (const Rect r = testsupport::shownRectOf(row).intersection(window); r.height() >= 1) out.push_back(r);
    } else if (auto* m = dynamic_cast<MetronomeView*>(v)) {
        shown(m->meterNumeratorLabel());
        shown(m->meterDenominatorLabel());
        for (int i = 0; i < MetronomeView::kBeatNodes; ++i)
            if (ImageView* light = m->beatNode(i); light && !light->isHidden())
                out.push_back(testsupport::middleOf(light->convertRect(light->bounds(), nullptr)));
    } else if (auto* t = dynamic_cast<TimerView*>(v)) {
        for (int slot = 0; slot < t->cellCount(); ++slot)
            if (TimerLEDView* led = t->cell(slot)->led()) out.push_back(led->convertRect(led->bounds(), nullptr));
    } else if (auto* d = dynamic_cast<DecibelView*>(v)) {
        DecibelGraphView* graph = d->graphView();
        for (const auto& label : DecibelGridView::scaleLabels(graph->bounds().size)) out.push_back(graph->convertRect(label.second, nullptr));
    }
    return out;
}

using Enter = void (*)(testsupport::ToolOnDevice&);

struct KeptCase {
    std::string name;
    int tool;
    const char* device;
    int orientation;
    std::string settings;  // keys of the settings file
    Enter enter;
    size_t readings;       // at least this many in sight
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class HelpKeepsReadings : public ::testing::TestWithParam<KeptCase> {};

// Drawn with the bubbles and without them, the window shows the same over every reading, and the
// help knows each as one it keeps in sight (placing its bubbles again when they change: a row
// recorded, the table scrolled, a time signature chosen, a timer run).
TEST_P(HelpKeepsReadings, WhatWasMeasuredShowsThroughTheHelp) {
    const KeptCase& c = GetParam();
    testsupport::ToolOnDevice tool;
    ASSERT_TRUE(tool.open(c.tool, c.device, "<key>kGeneralShowHelp</key><true/>" + c.settings));
    if (c.orientation != 1) ASSERT_TRUE(tool.turn(c.orientation));
    c.enter(tool);
    if (HasFatalFailure()) return;
    BaseView* v = tool.view();
    const std::vector<Rect> readings = measuredShown(v);
    ASSERT_GE(readings.size(), c.readings);
    std::vector<Rect> kept;
    for (const Rect& r : v->helpKeptReadingRects()) kept.push_back(v->helpContainer()->convertRect(r, nullptr));
    for (const Rect& r : readings)
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const Rect& k) { return k.insetBy(-0.5, -0.5).contains(r); }))
            << testsupport::rectText(r) << " is not kept in sight";
    EXPECT_GT(testsupport::expectDrawnAsWithoutHelp(v, readings), 0u);
}

// The stopwatch running, its splits recorded a while apart.
void splits(testsupport::ToolOnDevice& t, int n) {
    ASSERT_TRUE(t.run("tap-view img=stopwatch_button_start.png"));
    for (int i = 0; i < n; ++i) {
        t.wait(0.4);
        ASSERT_TRUE(t.run("tap-view img=stopwatch_button_split.png"));
    }
    t.wait(0.5);
}
void threeSplits(testsupport::ToolOnDevice& t) { splits(t, 3); }
void elevenSplits(testsupport::ToolOnDevice& t) { splits(t, 11); }
// Fifteen splits, paused, the table dragged up and let come to rest.
void scrolledSplits(testsupport::ToolOnDevice& t) {
    splits(t, 15);
    ASSERT_TRUE(t.run("tap-view img=stopwatch_button_pause.png"));
    TableView* table = t.as<StopWatchView>()->table();
    const Rect r = table->convertRect(table->bounds(), nullptr);
    // Up the table as it is seen: turned, up is down on the window.
    const double dy = t.view()->orientation() == 2 ? 50 : -50;
    char line[96];
    std::snprintf(line, sizeof line, "drag %ld %ld %ld %ld 0.5", std::lround(r.midX()), std::lround(r.midY()), std::lround(r.midX()),
                  std::lround(r.midY() + dy));
    ASSERT_TRUE(t.run(line));
    t.wait(3);
    ASSERT_GT(table->contentOffset().y, 0) << "the table did not scroll";
}
// Fifteen splits, the table turned on two notches of the mouse wheel.
void wheeledSplits(testsupport::ToolOnDevice& t) {
    splits(t, 15);
    TableView* table = t.as<StopWatchView>()->table();
    const Rect r = table->convertRect(table->bounds(), nullptr);
    // Down the table as it is seen.
    const char* notches = t.view()->orientation() == 2 ? " -2" : " 2";
    ASSERT_TRUE(t.run("wheel " + std::to_string(std::lround(r.midX())) + " " + std::to_string(std::lround(r.midY())) + notches));
    t.wait(0.5);
    ASSERT_GT(table->contentOffset().y, 0) << "the table did not scroll";
}
void asOpened(testsupport::ToolOnDevice& t) { t.wait(0.5); }
void beating(testsupport::ToolOnDevice& t) {
    ASSERT_TRUE(t.run("tap-view img=metronome_button_start.png"));
    t.wait(1.1);
}
void timerRunning(testsupport::ToolOnDevice& t) {
    TimerCell* row = t.as<TimerView>()->cell(1);
    const Point p = row->startStopButton()->convertPoint(row->startStopButton()->bounds().center(), nullptr);
    ASSERT_TRUE(t.run("tap " + std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y))));
    t.wait(2.5);
}

std::vector<KeptCase> keptCases() {
    const struct {
        const char* name;
        int tool;
        const char* settings;
        Enter enter;
        size_t readings;
    } states[] = {
        {"stopwatch_three_splits", kToolStopWatch, "", threeSplits, 3},
        {"stopwatch_eleven_splits", kToolStopWatch, "", elevenSplits, 6},
        {"stopwatch_scrolled", kToolStopWatch, "", scrolledSplits, 6},
        {"stopwatch_wheeled", kToolStopWatch, "", wheeledSplits, 6},
        {"metronome", kToolMetronome, "", asOpened, 2 + 3},
        {"metronome_twelve_beating", kToolMetronome, "<key>kSettingMetronomeMeter</key><string>12</string>", beating, 2 + 12},
        {"timers", kToolTimers, "", asOpened, 5},
        {"timers_running", kToolTimers, "", timerRunning, 5},
        {"sound_meter", kToolDecibel, "", asOpened, 5},
    };
    std::vector<KeptCase> out;
    for (const auto& s : states)
        for (const char* device : kDevices)
            for (const int orientation : testsupport::orientationsOf(s.tool))
                out.push_back({std::string(s.name) + "_" + device + "_" + testsupport::orientationName(orientation), s.tool, device, orientation,
                               s.settings, s.enter, s.readings});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Faces, HelpKeepsReadings, ::testing::ValuesIn(keptCases()),
                         [](const ::testing::TestParamInfo<KeptCase>& info) { return testsupport::testName(info.param.name); });

}  // namespace
