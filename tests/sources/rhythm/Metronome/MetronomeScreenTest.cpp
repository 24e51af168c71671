// The metronome in the program, headless on a manual clock: the screen tapped, dragged and typed
// on as a person would, and the stored settings, the setlist file, the beats heard and the
// pixels read back.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "Common/Utilities.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "rhythm/Metronome/MetronomeSetlist.h"
#include "rhythm/Metronome/MetronomeWheelGeometry.h"
#include "rhythm/Metronome/MetronomeView.h"
#include "support/TestSupport.h"

namespace {

// Fixture shared by every test: each instance gets its own temporary home whose Documents folder
// holds the settings file the program reads at launch. Helpers drive the program through touches
// and script lines, advance the manual clock with wait(), and read results back from the event
// log, the settings file and the setlist file.
class Metronome : public ::testing::Test {
protected:
    void SetUp() override {
        // Paths is pointed at the temporary home before anything is written or launched, so the
        // program's files go to the same folder the helpers read back.
        Log::setQuiet(true);
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        // Writes the baseline settings. A test that needs more keys calls writeSettings again
        // before open(), which replaces this file.
        writeSettings("");
    }
    void TearDown() override {
        // The session is released first, then the shared simulator and globals are reset, so no
        // state carries over into the next test.
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    // The settings file the program starts from: the metronome remembered, plus `extra` keys.
    void writeSettings(const std::string& extra) {
        // `extra` is pasted raw inside the dict, so it must be complete key/value pairs in plist
        // XML. The baseline always includes the same kGeneralLastUsedTool entry, so extra keys
        // only add to it.
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>8</integer>" + extra + "</dict></plist>");
    }
    void launchApp(bool ads = false) {
        // Headless launch into the temporary home. The ads flag is passed through as given, and
        // the help tips test is the one that turns it on.
        HostConfig config;
        config.ads = ads;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        // ASSERT_TRUE inside a void helper only returns from this helper, not from the test. For
        // that reason open() checks session again itself.
        ASSERT_TRUE(session) << error;
    }
    // dynamic_cast yields nullptr if the delegate is of another type, and the callers dereference
    // the result without checking it.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    // Runs the main run loop for `s` seconds of clock time. Every timing in these tests is
    // measured on that clock, not on wall time.
    void wait(double s) { RunLoop::main().runFor(s); }
    // Starts the program and confirms the metronome on the menu as a person would.
    MetronomeView* open(bool ads = false) {
        // open() launches, waits 2 s, then confirms the menu by tapping the view drawn with that
        // image through a script line. After a further 3 s it fetches the metronome view.
        launchApp(ads);
        if (!session) return nullptr;
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<MetronomeView*>(app()->toolView(kToolMetronome));
        EXPECT_NE(v, nullptr);
        // The log is cleared here, so beatTimes() and every textsWithPrefix count in a test start
        // from zero after opening, not from launch.
        EventLog::shared().clear();
        return v;
    }
    bool run(const std::string& line) {
        std::string out;
        // A failed script line is recorded as a non-fatal failure with its output. The result is
        // returned so a caller can also ASSERT on it.
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    void touch(TouchPhase phase, View* view, Point local, int id = 7) {
        // `local` is converted to window coordinates (a null target view), stamped with the
        // current clock time and sent with touch id `id`. runPending then dispatches the queued
        // work, so the effect can be checked on the next line without waiting.
        app()->getMainWindow()->sendTouch(phase, view->convertPoint(local, nullptr), RunLoop::main().now(), id);
        RunLoop::main().runPending();
    }
    void tap(View* view) {
        // Began and Ended at the centre of the view, with no clock time between them.
        const Point c(view->bounds().midX(), view->bounds().midY());
        touch(TouchPhase::Began, view, c);
        touch(TouchPhase::Ended, view, c);
    }
    // A finger on the wheel's ring, turned about its centre from `fromDeg` to `toDeg`
    // (clockwise from straight up) in steps of `stepDeg`, one step a screen frame.
    void turnWheel(MetronomeWheelView* w, double fromDeg, double toDeg, double stepDeg, double radius = 80) {
        // The angle is measured clockwise from straight up, and screen y grows downward, so the
        // cosine is subtracted. With radius 80, 0 degrees gives (c.x, c.y - 80) and 90 degrees
        // gives (c.x + 80, c.y).
        const Point c(w->bounds().midX(), w->bounds().midY());
        auto at = [&](double deg) {
            const double a = deg * M_PI / 180;
            return Point(c.x + radius * std::sin(a), c.y - radius * std::cos(a));
        };
        // Touch id 9 keeps the wheel finger apart from the default id 7 used by tap().
        touch(TouchPhase::Began, w, at(fromDeg), 9);
        // For example, 63 to 180 degrees in steps of 0.75 gives 117 / 0.75 = 156 moves, about 2.6
        // s at one per 1/60 s frame. The floor of one means a zero-length turn still sends a
        // Moved.
        const int steps = std::max(1, int(std::ceil(std::fabs(toDeg - fromDeg) / stepDeg)));
        for (int i = 1; i <= steps; ++i) {
            wait(1.0 / 60);
            // Each move is interpolated from the start angle rather than added to the previous
            // point, so rounding cannot drift the final position.
            touch(TouchPhase::Moved, w, at(fromDeg + (toDeg - fromDeg) * i / steps), 9);
        }
        // Ends exactly on the target angle, then waits 0.3 s so what follows the lift has time to
        // run.
        touch(TouchPhase::Ended, w, at(toDeg), 9);
        wait(0.3);
    }
    // The times of the beats heard so far.
    std::vector<double> beatTimes() const {
        std::vector<double> t;
        // rfind(prefix, 0) == 0 is a starts-with test. Subdivision events share this prefix, so
        // they are counted with the beats.
        for (const auto& e : EventLog::shared().entries())
            if (e.text.rfind("sound play metronome_beat/", 0) == 0) t.push_back(e.time);
        return t;
    }
    Value storedSettings() const {
        // Reads the file on disk, not gSettings, so it shows what was actually written. An
        // unreadable file gives a default Value.
        auto v = PropertyList::read(home.path() + "/Documents/settings_1.3.0.dat");
        return v ? *v : Value();
    }
    std::string setlistPath() const { return home.path() + "/Documents/metro_dat_2.3.0.plist"; }
    void writeSetlist(const std::string& bytes) { testsupport::writeFile(setlistPath(), bytes); }

    // One temporary home per test, removed with the fixture. session owns the running program
    // until TearDown.
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// ---- The beat ----

TEST_F(Metronome, StartPlaysAtOnceAndTheNodesFollowTheHeardBeat) {
    // Meter 4 with subdivision 2 at the default 120 BPM gives a beat every 0.5 s and a subdivision
    // halfway, at 0.25 s.
    writeSettings("<key>kSettingMetronomeMeter</key><string>4</string><key>kSettingMetronomeSubdivision</key><string>2</string>");
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    // Taken before the tap, so the first beat must land within 0.06 s of the touch.
    const double t0 = RunLoop::main().now();
    tap(v->startStopButton());
    EXPECT_TRUE(v->isPlaying());
    EXPECT_EQ(v->startStopButton()->debugImageName(), "metronome_button_stop.png");
    wait(0.01);
    ASSERT_EQ(beatTimes().size(), 1u);
    EXPECT_NEAR(beatTimes()[0], t0, 0.06);   // the next block of the clock output
    EXPECT_TRUE(v->beatNode(0)->isHighlighted());
    EXPECT_TRUE(v->subdivisionNode(0)->isHighlighted());
    // Time is now about 0.26 s: the first beat's node stays lit while the lit subdivision moves
    // from node 0 to node 1.
    wait(0.25);   // the subdivision at 0.25 s
    EXPECT_TRUE(v->beatNode(0)->isHighlighted());
    EXPECT_TRUE(v->subdivisionNode(1)->isHighlighted());
    EXPECT_FALSE(v->subdivisionNode(0)->isHighlighted());
    // About 0.51 s: the second beat has played, and the beat highlight has moved to node 1.
    wait(0.25);
    EXPECT_TRUE(v->beatNode(1)->isHighlighted());
    EXPECT_FALSE(v->beatNode(0)->isHighlighted());
    const auto plays = EventLog::shared().textsWithPrefix("sound play metronome_beat/");
    // Three events by now: beat one, its subdivision, and beat two. The first beat of the bar and
    // a main beat use different sounds.
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0], "sound play metronome_beat/Wood 6.mp3 1.00");
    EXPECT_EQ(plays[2], "sound play metronome_beat/Wood 5.mp3 1.00");
    // Stop: a beep, the bar starts again at its first beat next time.
    tap(v->startStopButton());
    EXPECT_FALSE(v->isPlaying());
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play soundfx/beep.mp3").size(), 1u);
    wait(1);
    EXPECT_EQ(beatTimes().size(), 3u);
    EXPECT_EQ(v->engine().beatCount(), 0);
    EXPECT_FALSE(v->beatNode(1)->isHighlighted());
}

TEST_F(Metronome, TheFlashFollowsItsType) {
    // With default settings the flash view exists. It shows at full alpha on the first beat and
    // has faded by the second beat at 0.5 s, which is a main beat.
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->flashView(), nullptr);   // on by default, first beat only
    tap(v->startStopButton());
    wait(0.02);
    EXPECT_FALSE(v->flashView()->isHidden());
    EXPECT_NEAR(v->flashView()->presentationAlpha(), 1.0, 0.2);
    wait(0.5);   // a main beat: no flash, the first one has faded
    EXPECT_LT(v->flashView()->presentationAlpha(), 0.05);
    tap(v->startStopButton());
    // Stopping hides the flash but keeps the view.
    EXPECT_TRUE(v->flashView()->isHidden());
    // Switched off in the settings: the view goes at once.
    gSettings.set(kSettingMetronomeFlashEnable, Value(false));
    NotificationCenter::defaultCenter().post(kNotifyUpdateFlashState);
    EXPECT_EQ(v->flashView(), nullptr);
    tap(v->startStopButton());
    wait(1);
    EXPECT_EQ(v->flashView(), nullptr);
}

TEST_F(Metronome, PauseKeepsTheBarAndResumeGoesOn) {
    // At 120 BPM, the beats at 0 and 0.5 s fall within 0.6 s. A 2 s pause adds none, yet isPlaying
    // stays true.
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(0.6);   // two beats
    v->pause();
    wait(2);
    EXPECT_EQ(beatTimes().size(), 2u);
    EXPECT_TRUE(v->isPlaying());
    // After resuming, the next sound is the main-beat one. Under the default meter of 3 that is
    // the third beat of the bar, so the pause kept the bar position instead of restarting it.
    v->resume();
    wait(0.01);
    const auto plays = EventLog::shared().textsWithPrefix("sound play metronome_beat/");
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[2], "sound play metronome_beat/Wood 5.mp3 1.00");   // the third beat of the bar
}

TEST_F(Metronome, TheBeatGoesOnUnderAHeldTouch) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    // A finger rests on the volume slider for three seconds.
    Slider* s = v->volumeControl()->slider();
    // A touch held on the slider puts the run loop into Tracking mode, and the beat must keep
    // firing under it.
    touch(TouchPhase::Began, s, Point(s->bounds().maxX() - 12, s->bounds().midY()), 3);
    EXPECT_EQ(RunLoop::main().currentMode(), RunLoopMode::Tracking);
    wait(3);
    touch(TouchPhase::Ended, s, Point(s->bounds().maxX() - 12, s->bounds().midY()), 3);
    const auto t = beatTimes();
    // Beats at 0, 0.5, … 3.0 s give seven. Every gap must be 0.5 s within 1.5 sample frames at
    // 44.1 kHz.
    ASSERT_EQ(t.size(), 7u);
    for (size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], 0.5, 1.5 / 44100);
}

TEST_F(Metronome, TurningTheWheelUpWhilePlayingNeverCrowdsTheBeats) {
    // With subdivision 2, each beat adds one event in between, so the shortest gap is half a beat.
    writeSettings("<key>kSettingMetronomeSubdivision</key><string>2</string>");
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(0.3);
    MetronomeWheelView* w = v->wheelView();
    // The wheel starts at 63 degrees (120 BPM). The turn asks for 180 degrees, but the wheel stops
    // at 171 degrees, which is 208 BPM.
    turnWheel(w, 63, 180, 0.75);   // from 120 past the stop at 208
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 208);
    EXPECT_NEAR(w->allAngle(), 171 * M_PI / 180, 1e-5);
    EXPECT_EQ(v->shownBPM(), 208);
    EXPECT_EQ(v->valueLabel()->text(), "208");
    wait(1);
    const auto t = beatTimes();
    ASSERT_GT(t.size(), 10u);
    // 60 / (208 × 2) ≈ 0.1442 s. No gap, including those made while the tempo was rising, may fall
    // more than one frame below it.
    const double minGap = 60.0 / (208 * 2);
    for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 1], minGap - 1.0 / 44100) << "beat " << i;
    // The last second ran at 208 exactly.
    EXPECT_NEAR(t.back() - t[t.size() - 2], minGap, 1.0 / 44100);
}

TEST_F(Metronome, TheWheelStopsAtItsEndsAndIgnoresTheCentreAndTheHub) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    MetronomeWheelView* w = v->wheelView();
    // Turning back from 63 to 0 degrees gives 92 BPM. Pushing on to -200 degrees stops at 40 BPM,
    // where allAngle reads 189 degrees.
    turnWheel(w, 63, 0, 0.75);   // counter-clockwise to 92
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 92);
    turnWheel(w, 0, -200, 0.75);  // on past 40
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 40);
    EXPECT_NEAR(w->allAngle(), 189 * M_PI / 180, 1e-5);
    // A finger 20 points from the centre does not turn it; nor does one over the exact centre.
    turnWheel(w, 189, 250, 1, 20);
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 40);
    const Point c(w->bounds().midX(), w->bounds().midY());
    // A finger dragged onto the exact centre changes nothing, and allAngle must stay finite there.
    touch(TouchPhase::Began, w, Point(c.x + 80, c.y), 9);
    touch(TouchPhase::Moved, w, c, 9);
    touch(TouchPhase::Ended, w, c, 9);
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 40);
    EXPECT_TRUE(std::isfinite(w->allAngle()));
}

TEST_F(Metronome, AStepThatChangesNothingWritesNoFile) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    MetronomeWheelView* w = v->wheelView();
    const std::string path = home.path() + "/Documents/settings_1.3.0.dat";
    // Sets the wheel to 63 degrees (120 BPM) first. The settings file is then deleted, so any
    // later write shows up as the file reappearing.
    w->snapWithRad(float(63 * M_PI / 180));
    Files::remove(path);
    // 63.2 degrees still maps to 120, so nothing is saved. 64.6 degrees maps to 121, and the file
    // is written with that value.
    w->snapWithRad(float(63.2 * M_PI / 180));   // still 120 at 63 degrees
    EXPECT_FALSE(Files::exists(path));
    w->snapWithRad(float(64.6 * M_PI / 180));   // 121
    EXPECT_TRUE(Files::exists(path));
    EXPECT_EQ(storedSettings()[kSettingMetronomeBPM].intValue(), 121);
}

// ---- Tempo entry ----

struct KeypadCase {
    // Each case lists the key labels tapped on the keypad, the readout expected before Done, and
    // the tempo expected after it.
    const char* name;
    std::vector<const char*> keys;
    const char* shownWhileTyping;
    int stored;
};
// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const KeypadCase& c, std::ostream* os) { *os << c.name; }

class MetronomeKeypad : public Metronome, public ::testing::WithParamInterface<KeypadCase> {};

TEST_P(MetronomeKeypad, KeysGiveTheReadoutAndTheStoredTempo) {
    const KeypadCase& c = GetParam();
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(0.2);
    // Tapping the LED frame opens the keypad. It stops the beat, so no beats are added over the
    // following second.
    tap(v->ledFrameView());
    ASSERT_NE(v->numpadView(), nullptr);
    wait(0.5);
    const size_t beatsBefore = beatTimes().size();
    wait(1);
    EXPECT_EQ(beatTimes().size(), beatsBefore);   // the keypad stops the beat
    // Each key is tapped through a script line by its label, as a person would.
    for (const char* k : c.keys) run(std::string("tap-view \"") + k + "\"");
    EXPECT_EQ(v->valueLabel()->text(), c.shownWhileTyping);
    run("tap-view \"Done\"");
    // 2.2 s lets the keypad close and the beat start again at the new tempo.
    wait(2.2);
    EXPECT_EQ(v->numpadView(), nullptr);
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), c.stored);
    EXPECT_EQ(v->valueLabel()->text(), std::to_string(c.stored));
    EXPECT_EQ(v->shownBPM(), c.stored);
    // The wheel has turned to the tempo, and the beat runs again at it.
    EXPECT_NEAR(v->wheelView()->allAngle(), MetronomeWheelView::getAngleFromBPM(c.stored) * M_PI / 180, 1e-5);
    const auto t = beatTimes();
    ASSERT_GE(t.size(), beatsBefore + 2);
    // The last gap must match the entered tempo: 96 gives 60 / 96 = 0.625 s.
    EXPECT_NEAR(t.back() - t[t.size() - 2], 60.0 / c.stored, 1.0 / 44100);
}

// In the "250" case only "25" is shown, and Done reverts to 120. "C" clears the 7 before "60".
// Pressing Done with no keys keeps 120. The lambda makes each case's name part of the test name.
INSTANTIATE_TEST_SUITE_P(
    Keys, MetronomeKeypad,
    ::testing::Values(KeypadCase{"NinetySix", {"9", "6"}, "96", 96},
                      KeypadCase{"TwoFiftyRefusedThenReverted", {"2", "5", "0"}, "25", 120},
                      KeypadCase{"TwoOhEightTurnsTheWheelTo171", {"2", "0", "8"}, "208", 208},
                      KeypadCase{"ClearThenSixty", {"7", "C", "6", "0"}, "60", 60},
                      KeypadCase{"DoneAtOnceKeepsTheTempo", {}, "120", 120}),
    [](const ::testing::TestParamInfo<KeypadCase>& i) { return std::string(i.param.name); });

// The keypad slides in and out with one slide sound each time, not two at the same instant.
TEST_F(Metronome, TheKeypadSlidesInAndOutWithOneSoundEach) {
    // Slide sounds are counted from this point: one on opening and a second on Done. The count
    // must not rise while the keypad finishes sliding out.
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    EventLog::shared().clear();
    tap(v->ledFrameView());
    ASSERT_NE(v->numpadView(), nullptr);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play soundfx/slide.mp3").size(), 1u);
    wait(0.5);
    run("tap-view \"Done\"");
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play soundfx/slide.mp3").size(), 2u);
    wait(1);
    EXPECT_EQ(v->numpadView(), nullptr);
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play soundfx/slide.mp3").size(), 2u);
}

TEST_F(Metronome, ARevertedEntryIsWrittenAndA208TurnsTheWheelTo171) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->ledFrameView());
    wait(0.5);
    // The refused "25" still writes 120 to the file. Entering 208 next stores a wheel angle of
    // 171, the wheel's stop.
    run("tap-view \"2\"");
    run("tap-view \"5\"");
    run("tap-view \"Done\"");
    wait(1);
    EXPECT_EQ(storedSettings()[kSettingMetronomeBPM].intValue(), 120);
    tap(v->ledFrameView());
    wait(0.5);
    for (const char* k : {"2", "0", "8", "Done"}) run(std::string("tap-view \"") + k + "\"");
    wait(1);
    EXPECT_NEAR(gSettings[kSettingMetronomeLastAngleOfWheel].floatValue(), 171.0f, 1e-4);
}

TEST_F(Metronome, AResumeUnderTheKeypadAndItsCloseRestartTheBeatOnce) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(0.2);
    tap(v->ledFrameView());
    wait(0.5);
    // The shell's menu round trip while the keypad is open.
    v->pause();
    v->resume();
    wait(0.3);
    for (const char* k : {"9", "6", "Done"}) run(std::string("tap-view \"") + k + "\"");
    wait(2);
    const auto t = beatTimes();
    ASSERT_GT(t.size(), 4u);
    // No gap may be under 0.5 s, the old tempo. Overlapping beat sources would show up as shorter
    // gaps. The last gap is 60 / 96 = 0.625 s.
    for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 1], 0.5 - 1.0 / 44100) << "beat " << i;
    EXPECT_NEAR(t.back() - t[t.size() - 2], 0.625, 1.0 / 44100);
    // One stop must silence everything: no beat may follow over 2 s.
    tap(v->startStopButton());
    const size_t n = beatTimes().size();
    wait(2);
    EXPECT_EQ(beatTimes().size(), n);
}

struct TapCase {
    const char* name;
    // Seconds between consecutive taps, after a first tap at t = 1000. A tempo of 0 means the
    // stored 120 should stay.
    std::vector<double> intervals;
    int tempo;   // 0: unchanged
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class MetronomeTaps : public Metronome, public ::testing::WithParamInterface<TapCase> {};

TEST_P(MetronomeTaps, TapsSetTheTempo) {
    const TapCase& c = GetParam();
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    TapView* pad = v->tapView();
    double t = 1000.0;
    // tapAt takes explicit timestamps, so these cases use no clock time.
    pad->tapAt(t);
    for (double d : c.intervals) pad->tapAt(t += d);
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), c.tempo ? c.tempo : 120);
    if (c.tempo) {
        EXPECT_EQ(v->valueLabel()->text(), std::to_string(c.tempo));
        wait(1.5);
        EXPECT_NEAR(v->wheelView()->allAngle(), MetronomeWheelView::getAngleFromBPM(c.tempo) * M_PI / 180, 1e-5);
    }
}

// Four taps 0.5 s apart give 120, and three taps are not enough. 0.25 s would be 240 but is held
// at 208. An average of 0.5333 s is 112.5 and must give 112, while 60 / 1.2000000477 must give 50.
// After a 2.0 s gap a new series starts and needs its own fourth tap: 0.4 s gives 150.
INSTANTIATE_TEST_SUITE_P(
    Taps, MetronomeTaps,
    ::testing::Values(TapCase{"HalfSecond", {0.5, 0.5, 0.5}, 120}, TapCase{"ThreeTapsChangeNothing", {0.5, 0.5}, 0},
                      TapCase{"QuarterSecondHeldTo208", {0.25, 0.25, 0.25}, 208},
                      TapCase{"UnevenGives112", {0.5, 0.5, 0.6}, 112},
                      TapCase{"RoundedStampsKeep50", {1.2000000477, 1.2000000477, 1.2000000477}, 50},
                      TapCase{"LastFourOfSeven", {0.5, 0.5, 0.5, 1.0, 1.0, 1.0, 1.0}, 60},
                      TapCase{"PauseStartsANewSeries", {0.5, 0.5, 2.0, 0.4, 0.4}, 0},
                      TapCase{"NewSeriesFourthTap", {0.5, 0.5, 2.0, 0.4, 0.4, 0.4}, 150}),
    [](const ::testing::TestParamInfo<TapCase>& i) { return std::string(i.param.name); });

TEST_F(Metronome, TappingThePadAsAPersonDoes) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 4; ++i) {
        // Each script tap takes 0.05 s, so a 0.45 s wait makes the period 0.5 s (120). Later, 0.95
        // s makes it 1.0 s (60).
        run("tap-view TapView");
        wait(0.45);   // a tap takes 0.05 s: one every half second
    }
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 120);
    for (int i = 0; i < 5; ++i) {
        run("tap-view TapView");
        wait(0.95);
    }
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 60);
    EXPECT_EQ(storedSettings()[kSettingMetronomeBPM].intValue(), 60);
    // Each of the nine taps plays the click sound once.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play soundfx/menu_ok_button_clicked.mp3").size(), 9u);
}

// ---- Lists ----

TEST_F(Metronome, TheMeterListStoresAChoiceAndRedrawsTheDisplay) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    // The default 3/4 meter shows these two glyphs.
    EXPECT_EQ(v->meterNumeratorLabel()->text(), "3");
    EXPECT_EQ(v->meterDenominatorLabel()->text(), "B");
    tap(v->mainLedScreen());
    MeterListView* list = v->meterList();
    ASSERT_NE(list, nullptr);
    auto sel = list->tableView()->indexPathForSelectedRow();
    ASSERT_TRUE(sel.has_value());
    EXPECT_EQ(MeterListView::meterList()[size_t(sel->row)], "3/4");
    // Row 29 holds "12/8". Choosing it closes the list, stores numerator and sub-beat as separate
    // strings, and hides every beat node from index 12 up.
    list->didSelectRowAtIndexPath(*list->tableView(), IndexPath(0, 29));   // "12/8"
    EXPECT_EQ(v->meterList(), nullptr);
    EXPECT_EQ(storedSettings()[kSettingMetronomeMeter].stringValue(), "12");
    EXPECT_EQ(storedSettings()[kSettingMetronomeSubBeat].stringValue(), "8");
    EXPECT_EQ(v->meterNumeratorLabel()->text(), "<");
    EXPECT_EQ(v->meterDenominatorLabel()->text(), "F");
    for (int i = 0; i < MetronomeView::kBeatNodes; ++i) EXPECT_EQ(v->beatNode(i)->isHidden(), i >= 12) << i;
    // The backdrop closes it with no change.
    tap(v->mainLedScreen());
    ASSERT_NE(v->meterList(), nullptr);
    // A point 2 points inside the list's bottom-left corner, converted to window coordinates, is
    // sent on the window directly with its own touch id. This touch is what closes the list
    // without changing the meter.
    const Point corner = v->meterList()->convertPoint(Point(2, v->meterList()->bounds().maxY() - 2), nullptr);
    app()->getMainWindow()->sendTouch(TouchPhase::Began, corner, RunLoop::main().now(), 4);
    app()->getMainWindow()->sendTouch(TouchPhase::Ended, corner, RunLoop::main().now(), 4);
    RunLoop::main().runPending();
    EXPECT_EQ(v->meterList(), nullptr);
    EXPECT_EQ(gSettings[kSettingMetronomeMeter].stringValue(), "12");
}

TEST_F(Metronome, TheSubdivisionListSwitchesTheNodesAndTheGlyphs) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(0.2);
    // Opening the subdivision list stops the beat; nothing sounds while it is open.
    tap(v->subdivisionButton());
    SubdivisionListView* list = v->subdivisionList();
    ASSERT_NE(list, nullptr);
    const size_t beats = beatTimes().size();
    wait(1);
    EXPECT_EQ(beatTimes().size(), beats);   // stopped while the list is open
    // Row 2 stores "3", shows its glyph on the button at origin (0, -1) and on the display, and
    // hides every subdivision node from index 3 up.
    list->didSelectRowAtIndexPath(*list->tableView(), IndexPath(0, 2));
    EXPECT_EQ(v->subdivisionList(), nullptr);
    EXPECT_EQ(gSettings[kSettingMetronomeSubdivision].stringValue(), "3");
    EXPECT_EQ(v->subdivisionButtonLabel()->text(), "T");
    EXPECT_EQ(v->subdivisionButtonLabel()->frame().origin, Point(0, -1));
    EXPECT_EQ(v->subdivisionLabel()->text(), "T");
    for (int i = 0; i < MetronomeView::kSubdivisionNodes; ++i) EXPECT_EQ(v->subdivisionNode(i)->isHidden(), i >= 3);
    EXPECT_TRUE(v->blinkNode(1)->isHidden());
    wait(1);   // resumed, three events a beat from the first beat of the bar
    const auto t = beatTimes();
    ASSERT_GE(t.size(), beats + 5);
    // Three events per beat at 120 BPM: 60 / 360 ≈ 0.1667 s between the first two events after
    // resuming.
    EXPECT_NEAR(t[beats + 1] - t[beats], 60.0 / 360, 1.0 / 44100);
}

TEST_F(Metronome, NoSoundForTheMainBeatSilencesOnlyTheMainBeats) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingMetronomeSoundMainBeat, Value("No sound"));
    tap(v->startStopButton());
    // At 0.5 s per beat, 2.9 s holds beats at 0 through 2.5 s: two bars of three. Only the two
    // first beats are heard.
    wait(2.9);   // six beats, two bars of three
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound play metronome_beat/"),
              (std::vector<std::string>{"sound play metronome_beat/Wood 6.mp3 1.00", "sound play metronome_beat/Wood 6.mp3 1.00"}));
    EXPECT_TRUE(v->beatNode(2)->isHighlighted());   // the silent beats still light their nodes
}

// ---- Setlist panels ----

TEST_F(Metronome, TheSetlistPanelsStopTheBeatAndALoadResumesItOnceAtTheNewTempo) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(0.2);
    // The load panel also stops the beat: no events for 2 s while it is open.
    tap(v->loadButton());
    LoadView* load = v->loadPanel();
    ASSERT_NE(load, nullptr);
    const size_t beats = beatTimes().size();
    wait(2);
    EXPECT_EQ(beatTimes().size(), beats);   // stopped while the panel is open
    // "Song 3": 90 BPM, 1/2, three events a beat.
    load->didSelectRowAtIndexPath(*load->tableView(), IndexPath(0, 2));
    tap(load->button(LoadView::kLoadTag));
    EXPECT_EQ(v->loadPanel(), nullptr);
    EXPECT_EQ(v->valueLabel()->text(), "90");
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 90);
    EXPECT_EQ(v->meterNumeratorLabel()->text(), "1");
    EXPECT_EQ(v->subdivisionLabel()->text(), "T");
    wait(2);
    // One beat running, not two: every event 60 / (90 x 3) s after the one before.
    const auto t = beatTimes();
    ASSERT_GE(t.size(), beats + 8);
    // 60 / (90 × 3) ≈ 0.2222 s between every pair of events after loading. A second running beat
    // would break this spacing.
    for (size_t i = beats + 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], 60.0 / 270, 1.0 / 44100) << "event " << i;
    // The stored wheel angle follows the loaded tempo through the geometry's own mapping.
    EXPECT_NEAR(gSettings[kSettingMetronomeLastAngleOfWheel].floatValue(), MetronomeWheelGeometry::angleFromBPM(90), 1e-3);
    tap(v->startStopButton());
    const size_t n = beatTimes().size();
    wait(1);
    EXPECT_EQ(beatTimes().size(), n);

    // Cancel closes the load panel with nothing changed.
    tap(v->loadButton());
    ASSERT_NE(v->loadPanel(), nullptr);
    // Cancel closes the panel and leaves the 90 BPM tempo in place.
    tap(v->loadPanel()->button(LoadView::kCancelTag));
    EXPECT_EQ(v->loadPanel(), nullptr);
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 90);
}

TEST_F(Metronome, TheSavePanelAddsThePresetAndResumesTheBeat) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    int keyboardCloses = 0;
    // Counts notifications that close the keyboard. The test expects none.
    auto observer = NotificationCenter::defaultCenter().addObserver(SaveView::kNotifyCloseKeyboard,
                                                                    [&](const Notification&) { ++keyboardCloses; });
    tap(v->startStopButton());
    wait(0.2);
    tap(v->saveButton());
    SaveView* save = v->savePanel();
    ASSERT_NE(save, nullptr);
    // The default name offers the next song number after the three stored presets; the file holds
    // four after saving.
    EXPECT_EQ(save->textField()->text(), "Song 4");
    const size_t beats = beatTimes().size();
    wait(1);
    EXPECT_EQ(beatTimes().size(), beats);
    save->textField()->setText("Warm-up");
    tap(save->button(SaveView::kSaveTag));
    EXPECT_EQ(v->savePanel(), nullptr);
    EXPECT_EQ(keyboardCloses, 0);   // a phone: the keyboard goes with the panel
    auto stored = PropertyList::read(setlistPath());
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->arrayValue().size(), 4u);
    // The entry holds the name followed by the current 120 BPM, 3/4 meter and subdivision 1,
    // joined by dashes. The typed hyphen in the name is stored as a different byte sequence.
    EXPECT_EQ(stored->arrayValue()[3].stringValue(), "Warm\xE2\x80\x93up-120-3-4-1");
    wait(1.1);
    EXPECT_GE(beatTimes().size(), beats + 2);   // playing again
    // Opened later, the new preset is there and is the one selected (it matches the screen).
    tap(v->loadButton());
    ASSERT_NE(v->loadPanel(), nullptr);
    // The new preset is row 3 and is the one selected.
    EXPECT_EQ(v->loadPanel()->tableView()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(v->loadPanel()->selectedRow(), 3);
}

// A setlist name typed or pasted in one go past 31 characters keeps its first 31, whole, instead
// of falling back to the default name.
TEST_F(Metronome, ALongSetlistNameKeepsItsFirstCharacters) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->saveButton());
    SaveView* save = v->savePanel();
    ASSERT_NE(save, nullptr);
    // refresh() empties the field and starts editing, so the typed text replaces the default name.
    save->refresh();  // the clear button: empty, with the keyboard
    ASSERT_TRUE(save->textField()->isEditing());
    const std::string name = "Warm-up with the whole band before the show";  // 43 characters
    // The name is ASCII, so substr(0, 31) is also its first 31 characters.
    run("type " + name);
    EXPECT_EQ(save->textField()->text(), name.substr(0, 31));
    // Return ends editing before Save is tapped.
    run("key Return");
    tap(save->button(SaveView::kSaveTag));
    auto stored = PropertyList::read(setlistPath());
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->arrayValue().size(), 4u);
    EXPECT_EQ(stored->arrayValue()[3].stringValue(), "Warm\xE2\x80\x93up with the whole band bef-120-3-4-1");
    // In the list it ends with an ellipsis before its values.
    tap(v->loadButton());
    ASSERT_NE(v->loadPanel(), nullptr);
    TableView* table = v->loadPanel()->tableView();
    table->layoutIfNeeded();
    TableViewCell* row = table->cellForRowAtIndexPath(IndexPath::forRow(3, 0));
    ASSERT_NE(row, nullptr);
    auto* shown = dynamic_cast<Label*>(row->viewWithTag(LoadView::kNameLabelTag));
    auto* values = dynamic_cast<Label*>(row->viewWithTag(LoadView::kValuesLabelTag));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(values, nullptr);
    // The name label must end at least kNameGap before the values label begins, and it truncates
    // at the tail.
    EXPECT_LE(shown->frame().maxX() + LoadView::kNameGap, values->frame().minX());
    EXPECT_EQ(shown->lineBreakMode(), LineBreak::TruncateTail);
}

// ---- Help ----

// Nine of the ten hints have a bubble: the save key's finds no room off the screen's lights.
TEST_F(Metronome, TheHelpTipsFollowTheRelayoutTheSwitchAndTheVolumeThumb) {
    // Help is turned on in the settings, and ads are enabled so a banner arrives later and forces
    // a relayout.
    writeSettings("<key>kGeneralShowHelp</key><true/>");
    MetronomeView* v = open(true);
    ASSERT_NE(v, nullptr);
    View* content = v->layoutView();
    auto tips = [&] {
        int n = 0;
        for (const auto& sub : content->subviews())
            if (dynamic_cast<TooltipView*>(sub.get()) && sub->tag() >= 9981 && sub->tag() <= 9990) ++n;
        return n;
    };
    EXPECT_EQ(tips(), 9);
    EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(), "Rotate to\nchange tempo"));
    ASSERT_NE(v->volumeTooltip(), nullptr);
    EXPECT_EQ(v->volumeTooltip(), content->viewWithTag(9989));

    // The banner arrives: the screen is laid out again and the nine tips are made anew, once each.
    wait(1.0 + Advertising::retryDelay());
    ASSERT_TRUE(gBannerAdLoaded);
    EXPECT_EQ(tips(), 9);
    // Calling didReceiveAd again by hand must also leave nine.
    gBannerAdLoaded = false;
    v->didReceiveAd();
    EXPECT_EQ(tips(), 9);
    // The arrow of the volume tip still points at the thumb.
    TooltipView* volume = v->volumeTooltip();
    ASSERT_NE(volume, nullptr);
    auto thumbX = [&] {
        // The thumb's x is converted from the frame view into the content view and truncated, and
        // it must equal the arrow anchor exactly.
        return std::trunc(v->frameView()->convertPoint(Point(v->volumeControl()->getThumbMidX(), 0), content).x);
    };
    EXPECT_DOUBLE_EQ(volume->getAnchorPosition().x, thumbX());
    // Dragging the volume moves the arrow with the thumb.
    Slider* slider = v->volumeControl()->slider();
    // Changing the value alone does not move the arrow; the ValueChanged action is what moves it.
    slider->setValue(0.2f);
    slider->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_DOUBLE_EQ(volume->getAnchorPosition().x, thumbX());

    // Help off: all nine go, and the slider moves no tip.
    NotificationCenter::defaultCenter().post(kNotifyHideHelp);
    EXPECT_EQ(tips(), 0);
    EXPECT_EQ(v->volumeTooltip(), nullptr);
    slider->setValue(0.7f);
    slider->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_NEAR(gSettings[kSettingMetronomeVolume].floatValue(), 0.7f, 1e-6);
    // Showing help again brings back nine tips.
    NotificationCenter::defaultCenter().post(kNotifyShowHelp);
    EXPECT_EQ(tips(), 9);
}

// ---- Lock ----

TEST_F(Metronome, LockingLeavesStartStopUsable) {
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    // Locking swaps the lock image. It disables the wheel, the tap pad and the load button, so
    // tapping load opens no panel while start/stop keeps working.
    tap(v->lockButton());
    EXPECT_EQ(v->lockButton()->debugImageName(), "button_lock.png");
    EXPECT_FALSE(v->wheelView()->isUserInteractionEnabled());
    EXPECT_FALSE(v->tapView()->isUserInteractionEnabled());
    EXPECT_FALSE(v->loadButton()->isUserInteractionEnabled());
    tap(v->loadButton());
    EXPECT_EQ(v->loadPanel(), nullptr);
    tap(v->startStopButton());
    EXPECT_TRUE(v->isPlaying());
    // A second tap unlocks and re-enables the wheel.
    tap(v->lockButton());
    EXPECT_TRUE(v->wheelView()->isUserInteractionEnabled());
}

// ---- Stored values ----

TEST_F(Metronome, ValuesNoControlCanMakeArePutRightAtCreation) {
    // Each value here is one no control can produce: tempo 0, meter 20, subdivision 9, and a wheel
    // angle of 180.
    writeSettings("<key>kSettingMetronomeBPM</key><integer>0</integer><key>kSettingMetronomeMeter</key><string>20</string>"
                  "<key>kSettingMetronomeSubdivision</key><string>9</string>"
                  "<key>kSettingMetronomeLastAngleOfWheel</key><real>180</real>");
    // The log is cleared before launch, so only the corrections made by this launch are counted.
    Log::clear();
    MetronomeView* v = open();
    ASSERT_NE(v, nullptr);
    // A tempo of zero is no tempo: the default, 120, not the slowest.
    EXPECT_EQ(gSettings[kSettingMetronomeBPM].intValue(), 120);
    EXPECT_EQ(gSettings[kSettingMetronomeMeter].stringValue(), "3");
    EXPECT_EQ(gSettings[kSettingMetronomeSubdivision].stringValue(), "1");
    EXPECT_FLOAT_EQ(gSettings[kSettingMetronomeLastAngleOfWheel].floatValue(), 63.0f);  // the wheel at 120
    EXPECT_EQ(v->valueLabel()->text(), "120");
    size_t logged = 0;
    for (const auto& l : Log::lines())
        if (l.find("Metronome:") != std::string::npos || l.find("kSettingMetronomeBPM") != std::string::npos) ++logged;
    // At least four log lines must mention the metronome or the tempo key.
    EXPECT_GE(logged, 4u);
    tap(v->startStopButton());
    wait(3.1);
    // At 120 BPM, 3.1 s holds beats at 0 through 3.0 s: seven of them.
    EXPECT_EQ(beatTimes().size(), 7u);  // every half second
}

}  // namespace

namespace {

// The headless script of the metronome run in the program: the tempo typed and tapped, then ten
// minutes recorded; every beat of a kind sits exactly on its grid.
TEST_F(Metronome, TheScriptRecordsTenMinutesWithoutJitter) {
    // The script is replayed line by line through the session, and every recording it asks for is
    // redirected to a WAV file in the temporary home.
    launchApp();
    ASSERT_TRUE(session);
    const std::string wav = home.path() + "/beats.wav";
    const std::string script = testsupport::readFile(testsupport::sourceDir() + "/tests/sources/rhythm/Metronome/metronome.script");
    ASSERT_FALSE(script.empty());
    size_t start = 0;
    while (start < script.size()) {
        size_t end = script.find('\n', start);
        // The last line may lack a trailing newline. Treating npos as the end keeps it.
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(start, end - start);
        start = end + 1;
        // Screenshot lines are skipped. Any "record <path>" except "record off" is rewritten to
        // record into `wav`.
        if (line.rfind("screenshot", 0) == 0) continue;
        if (line.rfind("record ", 0) == 0 && line != "record off") line = "record " + wav;
        ASSERT_TRUE(run(line)) << line;
    }
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    // The recording must be 16-bit PCM stereo at 44.1 kHz and exactly 600 s long, 26,460,000
    // frames.
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, sf_count_t(600) * 44100);
    // The frames are interleaved, two samples each, so the left channel sits at the even indices.
    std::vector<short> s(size_t(info.frames) * 2);
    sf_readf_short(f, s.data(), info.frames);
    sf_close(f);
    Files::remove(wav);

    int peak = 0;
    for (short x : s) peak = std::max(peak, std::abs(int(x)));
    // A peak above 3000 shows the recording is not silent.
    EXPECT_GT(peak, 3000);
    // Onsets: the first loud sample long after the last loud one.
    std::vector<long> onsets;
    // Starting far in the past makes the first loud sample count as an onset.
    long lastLoud = -100000;
    for (long i = 0; i < long(info.frames); ++i) {
        // A sample louder than 300 in the left channel is loud. It starts a new onset only after
        // more than 8000 quiet frames, about 0.18 s, so one click counts once.
        if (std::abs(int(s[size_t(2 * i)])) <= 300) continue;
        if (i - lastLoud > 8000) onsets.push_back(i);
        lastLoud = i;
    }
    // 150 beats a minute: one every 17640 frames, bars of three (first, main, main).
    ASSERT_GE(onsets.size(), 1499u);
    ASSERT_LE(onsets.size(), 1501u);
    // Comparing each onset with the one a bar earlier compares beats of the same kind, which must
    // be exactly 3 × 17640 = 52920 frames apart.
    for (size_t k = 3; k < onsets.size(); ++k)
        ASSERT_EQ(onsets[k] - onsets[k - 3], 3 * 17640) << "beat " << k;
    // The first two main beats must also be exactly one beat apart.
    EXPECT_EQ(onsets[2] - onsets[1], 17640);
}

}  // namespace
