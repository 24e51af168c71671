// The stopwatch in the program, headless on the manual clock: opened from the menu, its keys
// tapped as a person would, and its LEDs, table, session file and mailed report read back.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomSwitch.h"
#include "app/Settings/SettingsViewController.h"
#include "app/Settings/UIViewStackManager.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/AfreshFrame.h"
#include "support/FramePump.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"
#include "time/StopWatch/CStopWatch.h"
#include "time/StopWatch/StopWatchSettingsView.h"
#include "Common/TooltipView.h"
#include "time/StopWatch/StopWatchView.h"

namespace {

constexpr double kStart = 1767268800.0;  // 2026-01-01 12:00:00 UTC

// Runs the whole program headless on a manual clock, with a temporary home whose settings file
// makes the stopwatch the tool opened from the menu.
class StopWatchScreen : public ::testing::Test {
protected:
    // The time zone is set to UTC before any launch, so the dates in the mailed report are
    // formatted the same on every machine.
    void SetUp() override {
        Log::setQuiet(true);
        setenv("TZ", "UTC", 1);
        tzset();
        Files::makeDirectories(home.path() + "/Documents");
        writeSettings("");
    }
    // The host session is released before the globals are reset.
    void TearDown() override {
        session.reset();
        resetGlobals();
    }
    // The settings file with the stopwatch remembered, plus any further entries.
    void writeSettings(const std::string& extra) {
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>6</integer>" +
                                   extra + "</dict></plist>");
    }
    // clockStart sets the manual clock's time at launch, and ads turns the banner on. If the
    // launch fails, its error text goes into the failure message.
    void launchAt(double clock, bool ads = false) {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        config.clockStart = clock;
        config.ads = ads;
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    // The shared application's delegate cast to the program's delegate; null if it is of another
    // type.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }
    double now() { return RunLoop::main().now(); }
    // Launches (unless running) and confirms the stopwatch on the menu.
    StopWatchView* open(double clock = kStart) {
        if (!session) launchAt(clock);
        if (!session) return nullptr;
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<StopWatchView*>(app()->toolView(kToolStopWatch));
        EXPECT_NE(v, nullptr);
        return v;
    }
    // A tap that takes no time, so laps are exactly the waits between taps.
    void tap(View* view) {
        ASSERT_NE(view, nullptr);
        Window* w = app()->getMainWindow();
        const Point p = view->convertPoint(Point(view->bounds().midX(), view->bounds().midY()), nullptr);
        w->sendTouch(TouchPhase::Began, p, now(), 1);
        w->sendTouch(TouchPhase::Ended, p, now(), 1);
        RunLoop::main().runPending();
    }
    // Runs one host command and fails the test with the command and its output if the host refuses
    // it.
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
    // The text of table row r as drawn.
    std::string row(StopWatchView* v, int r) {
        TableView* t = v->table();
        t->layoutIfNeeded();
        TableViewCell* cell = t->cellForRowAtIndexPath(IndexPath::forRow(r, 0));
        if (!cell) return "<no cell>";
        auto* label = dynamic_cast<Label*>(cell->contentView()->viewWithTag(StopWatchView::kRowLabelTag));
        return label ? label->text() : "<no label>";
    }
    // The name of the key's normal-state background image, or empty when there is no key or no
    // image.
    std::string keyImage(Button* b) {
        const ImagePtr img = b ? b->backgroundImageForState(ControlState::Normal) : nullptr;
        return img ? img->name() : "";
    }
    std::string sessionPath() const { return home.path() + "/Documents/stopwatch_4.0.1b11.sav"; }
    std::vector<std::string> outbox() const { return Files::list(home.path() + "/Outbox"); }
    void setSplitMode(StopWatchView* v, bool split) {
        if (StopWatchView::isSplitMode() != split) tap(v->switchModeButton());
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// A first open shows zero in split mode with nine blank rows, and no timer is polling.
TEST_F(StopWatchScreen, FirstOpenShowsZeroAndAnEmptyTable) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag(), kToolViewTag);
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:00.00");
    EXPECT_FALSE(v->smallLED()->isTurnedOn());  // split mode by default: the lap digits are dark
    EXPECT_EQ(keyImage(v->startStopButton()), "stopwatch_button_start.png");
    EXPECT_EQ(keyImage(v->lapSplitButton()), "stopwatch_button_reset.png");
    EXPECT_TRUE(v->switchModeButton()->isEnabled());
    EXPECT_TRUE(v->mailButton()->isEnabled());
    EXPECT_EQ(v->table()->numberOfRowsInSection(0), 9);
    for (int r = 0; r < 9; ++r) EXPECT_EQ(row(v, r), "");
    EXPECT_EQ(v->modeLabel()->currentTitle(), "Split mode");
    // Nothing runs, so nothing wakes the program.
    EXPECT_FALSE(v->engine()->isPolling());
}

// Once running, the keys show pause and split, and the mode and mail keys are disabled until a
// pause. A tap on the mode label leaves split mode as it is.
TEST_F(StopWatchScreen, StartingLocksTheModeAndTheMail) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    EXPECT_EQ(keyImage(v->startStopButton()), "stopwatch_button_pause.png");
    EXPECT_EQ(keyImage(v->lapSplitButton()), "stopwatch_button_split.png");
    EXPECT_FALSE(v->switchModeButton()->isEnabled());
    EXPECT_FALSE(v->mailButton()->isEnabled());
    EXPECT_TRUE(v->lapSplitButton()->isEnabled());
    wait(1.25);
    EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(), "00:00:01.25"));
    // The mode label does nothing while running.
    tap(v->modeLabel());
    EXPECT_TRUE(StopWatchView::isSplitMode());
}

// Laps at 5 s and 12 s list newest first. Half a second later the small LED shows the current lap
// (0.50) and the main LED the whole run (12.50).
TEST_F(StopWatchScreen, LapModeListsLapsNewestFirstAndRestartsTheSmallLED) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeLabel());
    EXPECT_FALSE(StopWatchView::isSplitMode());
    EXPECT_EQ(v->modeLabel()->currentTitle(), "Lap mode");
    EXPECT_TRUE(v->smallLED()->isTurnedOn());
    tap(v->startStopButton());
    EXPECT_EQ(keyImage(v->lapSplitButton()), "stopwatch_button_lap.png");
    wait(5);
    tap(v->lapSplitButton());
    wait(7);
    tap(v->lapSplitButton());
    EXPECT_EQ(row(v, 0), "Lap 02  -  00 : 00 : 07.00");
    EXPECT_EQ(row(v, 1), "Lap 01  -  00 : 00 : 05.00");
    EXPECT_EQ(row(v, 2), "");
    wait(0.5);
    EXPECT_EQ(v->smallLED()->debugText(), "00:00:00.50");
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:12.50");
}

// In split mode the small LED's digits are hidden and it shows no text, even while running.
TEST_F(StopWatchScreen, SplitModeHidesTheLapDigitsAndListsSplits) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(12);
    tap(v->lapSplitButton());
    EXPECT_EQ(row(v, 0), "Split 01  -  00 : 00 : 12.00");
    EXPECT_TRUE(v->smallLED()->digitView(0, 0)->isHidden());
    EXPECT_EQ(v->smallLED()->debugText(), "");
}

// Switching the mode while paused shows the lap list, which is empty, and switching back shows the
// split again. The engine keeps the split all along.
TEST_F(StopWatchScreen, SwitchingTheModeShowsTheOtherListAndBack) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(3);
    tap(v->lapSplitButton());  // a split
    tap(v->startStopButton());  // pause
    tap(v->switchModeButton());
    EXPECT_EQ(row(v, 0), "");  // no laps
    tap(v->switchModeButton());
    EXPECT_EQ(row(v, 0), "Split 01  -  00 : 00 : 03.00");
    EXPECT_EQ(v->engine()->getSplitCount(), 1u);
}

// Ten entries make ten rows, one more than the nine blank rows shown at first. The table's content
// is exactly ten rows tall, and the footer starts where the content ends.
TEST_F(StopWatchScreen, TenEntriesGiveTenRowsAndThePaperFollowsTheLast) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    for (int i = 0; i < 10; ++i) {
        wait(1);
        tap(v->lapSplitButton());
    }
    TableView* t = v->table();
    EXPECT_EQ(t->numberOfRowsInSection(0), 10);
    EXPECT_EQ(row(v, 0), "Split 10  -  00 : 00 : 10.00");
    View* footer = t->viewWithTag(StopWatchView::kFooterViewTag);
    ASSERT_NE(footer, nullptr);
    EXPECT_DOUBLE_EQ(footer->frame().y(), t->contentSize().height);
    EXPECT_DOUBLE_EQ(t->contentSize().height, 10 * t->rowHeight());
}

// Paused at 3 s with a lap at 2 s, the small LED shows the 1 s since that lap. The reset key
// clears both LEDs and the rows, and stays disabled until the next start.
TEST_F(StopWatchScreen, ResetWhilePausedClearsEverythingUntilTheNextStart) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeLabel());  // lap mode
    tap(v->startStopButton());
    wait(2);
    tap(v->lapSplitButton());
    wait(1);
    tap(v->startStopButton());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:03.00");
    EXPECT_EQ(v->smallLED()->debugText(), "00:00:01.00");
    EXPECT_EQ(keyImage(v->lapSplitButton()), "stopwatch_button_reset.png");
    tap(v->lapSplitButton());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:00.00");
    EXPECT_EQ(v->smallLED()->debugText(), "00:00:00.00");
    EXPECT_EQ(row(v, 0), "");
    EXPECT_FALSE(v->lapSplitButton()->isEnabled());
    EXPECT_TRUE(v->engine()->isStopped());
    tap(v->startStopButton());
    EXPECT_TRUE(v->lapSplitButton()->isEnabled());
}

TEST_F(StopWatchScreen, PausingFreezesTheExactTimeAndResumingSkipsThePause) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(10.004);
    tap(v->startStopButton());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:10.00");
    EXPECT_FALSE(v->engine()->isPolling());
    wait(60);
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:10.00");
    tap(v->startStopButton());
    wait(0.1);
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:10.10");
}

// Each load follows its tap with no wait, so the file must be written by the action itself.
TEST_F(StopWatchScreen, EveryActionIsOnDiskAtOnce) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeLabel());
    tap(v->startStopButton());
    wait(4);
    tap(v->lapSplitButton());
    // What a kill right now would leave behind.
    auto saved = CStopWatch::loadLastSession();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isRunning());
    EXPECT_EQ(saved->getLapData(), (std::vector<double>{4}));
    tap(v->startStopButton());
    saved = CStopWatch::loadLastSession();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isPaused());
    tap(v->lapSplitButton());
    saved = CStopWatch::loadLastSession();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->isStopped());
    EXPECT_EQ(saved->getLapCount(), 0u);
}

TEST_F(StopWatchScreen, QuitWhileRunningAndRelaunchLaterCountsTheGap) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(12);
    tap(v->lapSplitButton());
    wait(3);
    // The quit time is read from the run loop's clock before the host terminates.
    const double quitAt = now();
    ASSERT_TRUE(run("terminate"));
    // Releasing the host session makes open() launch the program anew.
    session.reset();

    v = open(quitAt + 30);
    ASSERT_NE(v, nullptr);
    // The menu in between (5 s and the confirming tap's 0.05 s): 15 + 30 + 5.05.
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:50.05");
    EXPECT_TRUE(v->engine()->isRunning());
    // The split taken before the quit is still listed after the relaunch.
    EXPECT_EQ(row(v, 0), "Split 01  -  00 : 00 : 12.00");
    wait(1);
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:51.05");
}

// Relaunched on a clock set back an hour: the saved start lies in the future. The stopwatch
// counts from the relaunch instead of showing zero for an hour, and stores no negative split.
TEST_F(StopWatchScreen, ARelaunchOnAClockSetBackCountsFromTheRelaunch) {
    // Relaunched at 3600 s before the quit time, the saved start lies ahead of the clock. The
    // stopwatch counts from the moment of the load, logs the correction, and the next split, 3 s
    // on, is listed as the second split with 3 s.
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(12);
    tap(v->lapSplitButton());
    wait(3);
    const double quitAt = now();
    ASSERT_TRUE(run("terminate"));
    session.reset();

    launchAt(quitAt - 3600);
    // The log is cleared after the launch but before the confirming tap, so the check sees what
    // the load wrote.
    Log::clear();
    v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isRunning());
    // Loaded by the confirming tap, 2.05 s after the launch, and 3 s since.
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:03.00");
    bool logged = false;
    for (const std::string& line : Log::lines()) logged = logged || line.find("set back") != std::string::npos;
    EXPECT_TRUE(logged);
    tap(v->lapSplitButton());
    EXPECT_EQ(row(v, 0), "Split 02  -  00 : 00 : 03.00");
    auto saved = CStopWatch::loadLastSession();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getSplitCount(), 2u);
    EXPECT_NEAR(saved->getSplitAtIndex(1), 3, 1e-6);
}

// A paused session whose pause precedes its start (written under a clock since set back) has run
// no time: it shows zero, not the gap, and resumes from zero.
TEST_F(StopWatchScreen, APausedSessionPausedBeforeItsStartShowsNoTimeRun) {
    // Writes a paused session whose pause stamp lies 110 s before its start and last-lap stamps.
    class Session : public Archivable {
    public:
        std::string className() const override { return "CStopWatch"; }
        void encodeWithCoder(KeyedArchiver& c) const override {
            c.encodeObject(Value::date(kStart + 110), "startTime");
            c.encodeInt(CStopWatch::kStatePaused, "state");
            c.encodeObject(Value::date(kStart), "pauseTime");
            c.encodeObject(Value(Value::Array{}), "splitData");
            c.encodeObject(Value(Value::Array{}), "lapData");
            c.encodeObject(Value::date(kStart + 110), "lastLap");
        }
    } session110;
    // Written before the launch, so opening the stopwatch at kStart + 200 loads it.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(session110, sessionPath()));
    StopWatchView* v = open(kStart + 200);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isPaused());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:00.00");
    tap(v->startStopButton());
    wait(1.5);
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:01.50");
}

// With the retain setting off, a session saved while running is not taken up; the stopwatch opens
// stopped at zero.
TEST_F(StopWatchScreen, WithoutTheRetainSettingItStartsAtZero) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(5);
    ASSERT_TRUE(run("terminate"));
    const double quitAt = now();
    session.reset();
    writeSettings("<key>kSettingStopWatchRetainEnable</key><false/>");
    v = open(quitAt + 30);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isStopped());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:00.00");
}

// The settings page from the stopwatch's own button: its one switch.
TEST_F(StopWatchScreen, TheRetainSwitchMattersOnlyAtTheNextCreation) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(2);
    // Flips the retain switch on the stopwatch's settings page, then closes the settings.
    auto flip = [&](bool on) {
        run("tap-view #1357");
        wait(1);
        auto* screen = dynamic_cast<SettingsViewController*>(app()->settingsViewController().get());
        ASSERT_NE(screen, nullptr);
        auto* page = dynamic_cast<StopWatchSettingsView*>(screen->viewStack()->headView());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->settingsTable()->numberOfSections(), 1);
        EXPECT_EQ(page->settingsTable()->numberOfRowsInSection(0), 1);
        EXPECT_EQ(page->currentSections()[0].header, "Keep Running When App Closed");
        EXPECT_EQ(page->currentSections()[0].rows[0].title, "Enable");
        app()->getMainWindow()->layoutIfNeeded();
        page->settingsTable()->layoutIfNeeded();
        // Called only for its effect: it creates the row's cell, and with it the switch that
        // retainSwitch() returns.
        page->settingsTable()->cellForRowAtIndexPath(IndexPath(0, 0));
        UICustomSwitch* sw = page->retainSwitch();
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->isOn(), !on);
        tap(sw);
        wait(0.5);  // the knob slides, then the switch reports
        EXPECT_EQ(sw->isOn(), on);
        EXPECT_EQ(gSettings[kSettingStopWatchRetainEnable].boolValue(), on);
        run("tap-view \"Done\"");
        wait(1);
    };
    flip(false);
    // The screen that exists goes on counting.
    v = dynamic_cast<StopWatchView*>(app()->toolView(kToolStopWatch));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isRunning());
    EXPECT_GT(v->engine()->elapsedSeconds(), 3.9);

    // The next screen starts at zero.
    app()->precreateTool(Value(kToolSpiritLevel));
    wait(2);
    app()->precreateTool(Value(kToolStopWatch));
    wait(2);
    v = dynamic_cast<StopWatchView*>(app()->toolView(kToolStopWatch));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isStopped());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:00.00");

    // On again: the next screen takes up the session saved last.
    tap(v->startStopButton());
    wait(4);
    tap(v->startStopButton());
    flip(true);
    app()->precreateTool(Value(kToolSpiritLevel));
    wait(2);
    app()->precreateTool(Value(kToolStopWatch));
    wait(2);
    v = dynamic_cast<StopWatchView*>(app()->toolView(kToolStopWatch));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isPaused());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:04.00");
}

// An unreadable file gives a stopped stopwatch and a log line naming the file. The settings file
// is unharmed, and the first start saves a session that loads.
TEST_F(StopWatchScreen, AnUnreadableSessionGivesAFreshStopwatchAndALogLine) {
    testsupport::writeFile(sessionPath(), "bplist00 truncated");
    launchAt(kStart);
    Log::clear();
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isStopped());
    bool logged = false;
    for (const std::string& line : Log::lines()) logged = logged || line.find("stopwatch_4.0.1b11.sav") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(testsupport::readFile(home.path() + "/Documents/settings_1.3.0.dat").find("kGeneralLastUsedTool") != std::string::npos,
              true);
    tap(v->startStopButton());
    EXPECT_TRUE(CStopWatch::loadLastSession());  // replaced by the first save
}

// Paused at 7.5 s with a lap at 6 s. Opening another tool removes the stopwatch's view, and on
// return the view shows the same paused total, current lap and lap row.
TEST_F(StopWatchScreen, APausedStopwatchKeepsItsValuesAcrossAnotherInstrument) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeLabel());
    tap(v->startStopButton());
    wait(6);
    tap(v->lapSplitButton());
    wait(1.5);
    tap(v->startStopButton());
    app()->precreateTool(Value(kToolSpiritLevel));
    wait(5);
    EXPECT_EQ(app()->toolView(kToolStopWatch), nullptr);
    app()->precreateTool(Value(kToolStopWatch));
    wait(5);
    v = dynamic_cast<StopWatchView*>(app()->toolView(kToolStopWatch));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isPaused());
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:07.50");
    EXPECT_EQ(v->smallLED()->debugText(), "00:00:01.50");
    EXPECT_EQ(row(v, 0), "Lap 01  -  00 : 00 : 06.00");
}

// The run keeps counting while the settings are open and while the program is in the background.
TEST_F(StopWatchScreen, TimeRunsOnBehindTheSettingsAndInTheBackground) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->startStopButton());
    wait(1);
    run("tap-view #1357");
    wait(10);
    run("tap-view \"Done\"");
    wait(1);
    run("background");
    wait(20);
    run("foreground");
    wait(1);
    v = dynamic_cast<StopWatchView*>(app()->toolView(kToolStopWatch));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->engine()->isRunning());
    // 1 + 10 + 1 + 20 + 1 s, and the two taps' 0.05 s each.
    EXPECT_NEAR(v->engine()->elapsedSeconds(), 33.1, 1e-3);
    EXPECT_EQ(v->mainLED()->debugText(), "00:00:33.10");
}

// For 2 the view turns half a turn (a = −1, b about 0). Under 3 it stays at 2, and 1 brings it
// back to a = 1.
TEST_F(StopWatchScreen, TurnsUpsideDownAndIgnoresLandscape) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    run("orientation 2");
    wait(0.6);
    EXPECT_EQ(v->orientation(), 2);
    EXPECT_NEAR(v->transform().b, std::sin(3.1415927), 1e-6);
    EXPECT_NEAR(v->transform().a, -1, 1e-6);
    run("orientation 3");
    wait(0.6);
    EXPECT_EQ(v->orientation(), 2);
    run("orientation 1");
    wait(0.6);
    EXPECT_NEAR(v->transform().a, 1, 1e-9);
}

// With help on, bubbles 9981 to 9985 show at zero and 9986 does not. Which bubbles appear follows
// the state: running and paused each show a different set. The hide notification removes all six.
TEST_F(StopWatchScreen, HelpTipsPointAtTheKeysThatCanBeUsedNow) {
    writeSettings("<key>kGeneralShowHelp</key><true/>");
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    // The bubble with tag `tag` and its words (its lines may break anywhere).
    auto says = [v](int tag) {
        auto* t = dynamic_cast<TooltipView*>(v->layoutView()->viewWithTag(tag));
        std::string text = t ? t->debugText() : "";
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    // At zero the reset key does nothing yet: no bubble for it.
    for (int tag = 9981; tag <= 9985; ++tag) EXPECT_NE(v->layoutView()->viewWithTag(tag), nullptr) << tag;
    EXPECT_EQ(v->layoutView()->viewWithTag(9986), nullptr);
    // Running: a lap or split; the e-mail and mode keys wait for a pause.
    tap(v->startStopButton());
    EXPECT_EQ(says(9986), "Tap to record a lap or split");
    EXPECT_EQ(v->layoutView()->viewWithTag(9984), nullptr);
    EXPECT_EQ(v->layoutView()->viewWithTag(9985), nullptr);
    // Paused: reset, and the e-mail and mode keys again.
    tap(v->startStopButton());
    EXPECT_EQ(says(9986), "Reset back to zero");
    EXPECT_EQ(says(9984), "Send results by e-mail");
    EXPECT_EQ(says(9985), "Switch between lap & split modes");
    NotificationCenter::defaultCenter().post(kNotifyHideHelp);
    for (int tag = 9981; tag <= 9986; ++tag) EXPECT_EQ(v->layoutView()->viewWithTag(tag), nullptr) << tag;
}

// With ads on, the test waits for the banner's retry delay. The layout view's top then equals the
// banner height.
TEST_F(StopWatchScreen, TheBannerPushesTheScreenDownAndTheTableGivesWay) {
    launchAt(kStart, true);
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1.0 + Advertising::retryDelay());
    ASSERT_TRUE(gBannerAdLoaded);
    const double bannerH = v->layoutView()->frame().y();
    EXPECT_GT(bannerH, 0);
    const double withBanner = v->tableScreen()->frame().height();
    const Rect ditch = v->leftDitch()->convertRect(v->leftDitch()->bounds(), nullptr);
    // The banner goes away: everything moves up, and the table takes the room.
    gBannerAdLoaded = false;
    v->didReceiveAd();
    EXPECT_EQ(v->layoutView()->frame().y(), 0);
    EXPECT_DOUBLE_EQ(v->tableScreen()->frame().height(), withBanner + bannerH);
    EXPECT_DOUBLE_EQ(v->leftDitch()->convertRect(v->leftDitch()->bounds(), nullptr).maxY(), ditch.maxY());
    EXPECT_DOUBLE_EQ(v->table()->frame().height(), v->tableScreen()->frame().height() - 2 * 12);
    gBannerAdLoaded = true;
    v->didReceiveAd();
    EXPECT_DOUBLE_EQ(v->tableScreen()->frame().height(), withBanner);
}

// ---- The report ----

struct Sent {
    // The subject line and the body of one saved mail.
    std::string subject, body;
};

// The subject runs from after "Subject: " (9 characters) to the next CRLF, and the body starts
// after the first blank line. Each CRLF in the body becomes LF, while a lone CR is kept. A part
// that is not found stays empty.
Sent readSent(const std::string& path) {
    const std::string eml = testsupport::readFile(path);
    Sent s;
    const size_t subj = eml.find("Subject: ");
    if (subj != std::string::npos) s.subject = eml.substr(subj + 9, eml.find("\r\n", subj) - subj - 9);
    const size_t body = eml.find("\r\n\r\n");
    if (body != std::string::npos) s.body = eml.substr(body + 4);
    // Back to the program's own line ends.
    std::string plain;
    for (size_t i = 0; i < s.body.size(); ++i)
        if (!(s.body[i] == '\r' && i + 1 < s.body.size() && s.body[i + 1] == '\n')) plain += s.body[i];
    s.body = plain;
    return s;
}

// Laps of 1.231, 2.000 and 0.996 s, then a pause 0.5 s later, so the stop lies 4.727 s after the
// start. 0.996 is listed as 1.00 and is the fastest lap. The span is 2.00 − 1.00, and the average
// (1.231 + 2 + 0.996) / 3 ≈ 1.409 shows as 1.41.
TEST_F(StopWatchScreen, TheLapReportRoundsEachTimeWholeAndListsTheStatistics) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeLabel());
    const double started = now();
    tap(v->startStopButton());
    for (double lap : {1.231, 2.000, 0.996}) {
        wait(lap);
        tap(v->lapSplitButton());
    }
    wait(0.5);
    tap(v->startStopButton());
    tap(v->mailButton());
    wait(1);
    run("tap-view \"Send\"");
    wait(1);
    ASSERT_EQ(outbox().size(), 1u);
    const Sent s = readSent(home.path() + "/Outbox/" + outbox()[0]);
    EXPECT_EQ(s.subject, "Tallyrig data");
    // Formatted with the same pattern and the UTC zone from SetUp, so the expected text follows
    // the clock exactly.
    const std::string start = DateFormatter::format(started, "yyyy-MM-dd HH:mm:ss.SS");
    const std::string stop = DateFormatter::format(started + 4.727, "yyyy-MM-dd HH:mm:ss.SS");
    EXPECT_EQ(s.body, "Start: " + start + "\n" +
                          "Lap 03  -  00:00:01.00\n"
                          "Lap 02  -  00:00:02.00\n"
                          "Lap 01  -  00:00:01.23\n"
                          "Stop: " + stop + "\n"
                          "\n"
                          "Average Lap Time: 00:00:01.41\n"
                          "Fastest Lap Time: 00:00:01.00 (Lap 03)\n"
                          "Slowest Lap Time: 00:00:02.00 (Lap 02)\n"
                          "Span Time: 00:00:01.00\n");
    EXPECT_EQ(start, "2026-01-01 12:00:05.05");  // after the menu's 5 s and the confirming tap
}

// 1.231 and 1.229 both show 1.23, so laps 1 and 3 share the fastest line. The span is 2.000 −
// 1.229 = 0.771, shown as 0.77. After a reset in split mode, the report lists 20 s and 12 s newest
// first, ends in a blank line and has no statistics.
TEST_F(StopWatchScreen, TiesAreListedTogetherAndSplitReportsHaveNoStatistics) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeLabel());
    tap(v->startStopButton());
    for (double lap : {1.231, 2.000, 1.229}) {
        wait(lap);
        tap(v->lapSplitButton());
    }
    tap(v->startStopButton());
    v->formatMail();
    EXPECT_NE(v->mailBody().find("Fastest Lap Time: 00:00:01.23 (Lap 01, 03)\n"), std::string::npos) << v->mailBody();
    EXPECT_NE(v->mailBody().find("Span Time: 00:00:00.77\n"), std::string::npos);

    tap(v->lapSplitButton());  // reset
    tap(v->modeLabel());       // split mode
    tap(v->startStopButton());
    wait(12);
    tap(v->lapSplitButton());
    wait(8);
    tap(v->lapSplitButton());
    tap(v->startStopButton());
    v->formatMail();
    const std::string body = v->mailBody();
    EXPECT_NE(body.find("Split 02  -  00:00:20.00\nSplit 01  -  00:00:12.00\nStop: "), std::string::npos) << body;
    EXPECT_EQ(body.substr(body.size() - 2), "\n\n");
    EXPECT_EQ(body.find("Average"), std::string::npos);
}

// With no entries the report holds only empty Start and Stop lines. The split-mode report ends
// with one more line break than the lap-mode report.
TEST_F(StopWatchScreen, AReportAfterAResetHasOnlyEmptyStartAndStop) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeLabel());
    v->formatMail();
    EXPECT_EQ(v->mailBody(), "Start: \nStop: \n");
    tap(v->modeLabel());
    v->formatMail();
    EXPECT_EQ(v->mailBody(), "Start: \nStop: \n\n");
}

// The Outbox path is turned into a plain file, so the mail key shows the alert about the account.
// Its Settings button opens a mailto URL, which the event log records.
TEST_F(StopWatchScreen, WithoutAMailAccountTheAlertOffersMailSetUp) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    testsupport::removeTree(home.path() + "/Outbox");
    testsupport::writeFile(home.path() + "/Outbox", "not a folder");
    tap(v->mailButton());
    wait(1);
    EXPECT_NE(v->mailAccountAlert(), nullptr);
    EXPECT_NE(dump().find("account on your device"), std::string::npos);
    run("tap-view \"Settings...\"");
    wait(1);
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("url mailto:").empty());
}

// The Outbox is broken only after the composer is open, so the send itself fails. The failure
// alert shows both lines of its text and goes away on OK.
TEST_F(StopWatchScreen, AFailedSendIsReported) {
    StopWatchView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->mailButton());
    wait(1);
    ASSERT_NE(v->composer(), nullptr);
    // The outbox goes away while the sheet is open.
    testsupport::removeTree(home.path() + "/Outbox");
    testsupport::writeFile(home.path() + "/Outbox", "not a folder");
    run("tap-view \"Send\"");
    wait(1);
    EXPECT_NE(v->mailFailedAlert(), nullptr);
    EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(),
                                            "The report could not be sent.\nThe Outbox folder cannot be written."));
    run("tap-view \"OK\"");
    wait(1);
    EXPECT_EQ(v->mailFailedAlert(), nullptr);
}

// ---- Rows between frames ----

// With a frame after every step, as the window draws, the splits a second apart: the list after
// two, four and nine splits is the list drawn afresh, on every class, each way up. The empty rows
// under the splits are cells handed out again; nothing of the splits they showed before may stay.
class StopWatchRows : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

// For each device class and orientation, a frame is drawn after every split. After 2, 4 and 9
// splits, and half a second on, the window must match a fresh drawing of the same state.
TEST_P(StopWatchRows, TheListAfterSplitsIsTheListDrawnAfresh) {
    const auto& [device, orientation] = GetParam();
    testsupport::ToolOnDevice tool;
    ASSERT_TRUE(tool.open(kToolStopWatch, device));
    Window* w = tool.session->window();
    ASSERT_NE(w, nullptr);
    FramePump pump(w);
    ASSERT_TRUE(tool.turn(orientation));
    tool.run("tap-view img=stopwatch_button_start.png");
    for (int splits = 1; splits <= 9; ++splits) {
        tool.wait(1);
        tool.run("tap-view img=stopwatch_button_split.png");
        // Drawing after every step makes the table hand out cells again between frames, which is
        // what the comparison checks.
        w->render();
        if (splits == 2 || splits == 4 || splits == 9) {
            tool.wait(0.5);
            EXPECT_EQ(testsupport::differenceFromAfresh(*w), "") << splits << " splits";
        }
    }
    StopWatchView* v = tool.as<StopWatchView>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->engine()->getSplitCount(), 9u);
}

INSTANTIATE_TEST_SUITE_P(Classes, StopWatchRows,
                         ::testing::Combine(::testing::ValuesIn(testsupport::kDeviceClasses),
                                            ::testing::ValuesIn(testsupport::orientationsOf(kToolStopWatch))),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
                             // The test name joins the device class and the orientation's name.
                             return testsupport::testName(std::string(std::get<0>(info.param)) + " " +
                                                          testsupport::orientationName(std::get<1>(info.param)));
                         });

}  // namespace
