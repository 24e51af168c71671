// The timers in the program, headless on the manual clock: rows set by dragging and presets,
// started, paused and finished with alarm and bubble; the notifications left while the screen
// is away (at most one per slot, none after a change); sessions and slot files across quitting,
// a kill and damaged files; the settings pages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/LocalNotificationManager.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomTextField.h"
#include "Common/UICustomTextView.h"
#include "app/SettingsStore.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/services/LocalNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "time/Timer/CTimer.h"
#include "time/Timer/TimerAlertView.h"
#include "time/Timer/TimerCell.h"
#include "time/Timer/TimerSettingsView.h"
#include "time/Timer/TimerView.h"

namespace {

// Every launch's manual clock starts at this stamp or a few seconds after it. The session tests
// also use it as the base for their start and pause times.
constexpr double kStart = 1767268800.0;  // 2026-01-01 12:00:00 UTC

// Each test gets its own temporary home, holding a Documents directory and a settings plist.
// launchAt starts a headless host session on a manual clock. open shows the timers screen through
// the menu. TearDown drops the session and the globals, so the next launch starts from defaults.
class TimersScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        // The zone is pinned to UTC so that stamps such as kStart give the same local times on
        // every machine. tzset makes the C time functions pick up the new TZ value.
        setenv("TZ", "UTC", 1);
        tzset();
        Files::makeDirectories(home.path() + "/Documents");
        // Baseline settings with no extra keys. Tests that need other keys call writeSettings
        // again before their first launch.
        writeSettings("");
    }
    void TearDown() override {
        // The host session is torn down before the globals are cleared, so nothing still running
        // can touch the reset globals.
        session.reset();
        resetGlobals();
    }
    void writeSettings(const std::string& extra) {
        // The extra text is spliced raw into the dict, so it must be complete key/value plist XML.
        // kGeneralLastUsedTool is always written first.
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>7</integer>" +
                                   extra + "</dict></plist>");
    }
    // The device field is read here, which is why TimersOnPhone sets it before any launch. An
    // ASSERT inside a void helper only leaves the helper, so callers check session themselves, as
    // open does.
    void launchAt(double clock) {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        config.clockStart = clock;
        config.device = device;
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        // Launch events are dropped so that later event counts only see what the test itself
        // caused.
        EventLog::shared().clear();
    }
    // Null if the application's delegate is not that type.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    // Runs the main loop while its manual clock moves forward s seconds, so timers, animations and
    // delayed calls due in that span all run.
    void wait(double s) { RunLoop::main().runFor(s); }
    double now() { return RunLoop::main().now(); }
    // Null once the timers tool is gone, for example after another tool was precreated.
    TimerView* view() { return dynamic_cast<TimerView*>(app()->toolView(kToolTimers)); }
    // Launches only when no session exists. Tests that call launchAt first to change slot settings
    // therefore keep that session and its edits. The two waits give the menu and its transition
    // time to finish.
    TimerView* open(double clock = kStart) {
        if (!session) launchAt(clock);
        if (!session) return nullptr;
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        TimerView* v = view();
        EXPECT_NE(v, nullptr);
        return v;
    }
    // A failed driver command is reported with the driver's output, but the test carries on. The
    // caller can use the return value to stop.
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    // Passing a null view converts into window coordinates.
    Point inWindow(View* view, Point p) { return view->convertPoint(p, nullptr); }
    // Begins and ends at the middle of the view's bounds with no move between, so it counts as a
    // tap, not a drag.
    void tap(View* view) {
        ASSERT_NE(view, nullptr);
        const Point p = inWindow(view, Point(view->bounds().midX(), view->bounds().midY()));
        touch(TouchPhase::Began, p);
        touch(TouchPhase::Ended, p);
    }
    // Each touch carries the current clock time. runPending handles whatever the touch queued
    // before the caller's next assertion.
    void touch(TouchPhase phase, Point p) {
        app()->getMainWindow()->sendTouch(phase, p, now(), 1);
        RunLoop::main().runPending();
    }
    // A drag over a cell from a point of its readout, by (dx, dy) points, in small steps.
    void drag(TimerCell* cell, Point from, double dx, double dy) {
        // from is given in the cell's coordinates and is converted once. Every step below is an
        // offset from that window point.
        const Point a = inWindow(cell, from);
        touch(TouchPhase::Began, a);
        // Step i is i tenths of the way. For example, dy = -10 moves up 1 point per step, then
        // ends 10 points above the start.
        for (int i = 1; i <= 10; ++i) touch(TouchPhase::Moved, Point(a.x + dx * i / 10, a.y + dy * i / 10));
        touch(TouchPhase::Ended, Point(a.x + dx, a.y + dy));
    }
    // The middle of a unit's digits (0 hours, 1 minutes, 2 seconds, 3 hundredths) in the cell.
    Point unitPoint(TimerCell* cell, int unit) {
        // Hours start at the readout's left edge, and hundredths end at its full width. Each other
        // edge comes from getRightOfUnit. For unit 1 the span runs from the right of hours to the
        // right of minutes.
        TimerLEDView* led = cell->led();
        const Rect f = led->frame();
        const double left = unit == 0 ? 0 : led->getRightOfUnit(unit - 1);
        const double right = unit == 3 ? f.width() : led->getRightOfUnit(unit);
        // The led frame's origin is added, so the point lies in the led's superview. Callers pass
        // it on as a cell point.
        return Point(f.minX() + (left + right) / 2, f.midY());
    }
    // Text in the form HH:MM:SS.hh, as the expectations below show.
    std::string led(TimerCell* cell) { return cell->led()->debugText(); }
    // An empty string when the button is null or has no normal-state background image.
    std::string keyImage(Button* b) {
        const ImagePtr img = b ? b->backgroundImageForState(ControlState::Normal) : nullptr;
        return img ? img->name() : "";
    }
    std::vector<std::string> events(const std::string& prefix) { return EventLog::shared().textsWithPrefix(prefix); }
    // Collects the clock time of every logged entry that begins with "notify fire". rfind at
    // position 0 only matches at the start, so it works as a prefix test.
    std::vector<double> fireTimes() {
        std::vector<double> out;
        for (const auto& e : EventLog::shared().entries())
            if (e.text.rfind("notify fire", 0) == 0) out.push_back(e.time);
        return out;
    }
    // The menu over the timers and back on them.
    void menuAndBack() {
        run("tap-view img=button_menu.png");
        wait(3);
        run("tap-view img=menu_ok_button.png");
        wait(3);
    }
    // Sets the interval directly on the timer rather than through touches, then redraws the
    // readout to match.
    void setDuration(TimerCell* cell, double seconds) {
        cell->timer()->setTimeInterval(seconds);
        cell->updateLED();
    }
    // Slot IDs are 4000 plus the slot index, the same as the cell tags. For example, slot 1 reads
    // and writes ..._4001.sav.
    std::string sessionPath(int slot) { return home.path() + "/Documents/timer_4.0.1b11_" + std::to_string(4000 + slot) + ".sav"; }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    // The default phone; the parameterised phone tests replace it before launching.
    std::string device = "iphone6";
};

TEST_F(TimersScreen, RowsShowTheirSlotsDefaultsAndCountDown) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    // At least three slots are needed, because the first three rows are read below.
    ASSERT_GE(gTimerCount, 3);
    EXPECT_EQ(v->cellCount(), gTimerCount);
    EXPECT_EQ(led(v->cell(0)), "00:00:05.00");
    EXPECT_EQ(led(v->cell(1)), "00:00:10.00");
    EXPECT_EQ(led(v->cell(2)), "00:00:15.00");
    EXPECT_EQ(v->cell(2)->tag(), 4002);
    EXPECT_EQ(v->modeButton()->currentTitle(), "Count Down");
    // In countdown mode an idle row's key shows the countdown image.
    EXPECT_EQ(keyImage(v->cell(0)->startStopButton()), "timer_button_countdown.png");
    // Nothing runs, so nothing wakes the program.
    for (int i = 0; i < gTimerCount; ++i) EXPECT_FALSE(v->cell(i)->timer()->isPolling());
}

TEST_F(TimersScreen, AnEndRingsShowsTheBubbleAndTheDurationAgain) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(0);
    // Starting turns the key into a pause key straight away.
    tap(c->startStopButton());
    EXPECT_EQ(keyImage(c->startStopButton()), "timer_button_pause.png");
    wait(2.5);
    // 5 s minus 2.5 s run leaves 2.50 on the readout.
    EXPECT_EQ(led(c), "00:00:02.50");
    // This brings the clock to 5.5 s, half a second past the end. The ended row goes back to
    // showing its full duration and its start key.
    wait(3);
    EXPECT_EQ(led(c), "00:00:05.00");
    EXPECT_EQ(keyImage(c->startStopButton()), "timer_button_countdown.png");
    ASSERT_EQ(events("sound play timer_alarm/Timer alarm 1.mp3").size(), 1u);
    TimerAlertView* bubble = c->alertView();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->messageLabel()->text(), "Timer done!");
    EXPECT_TRUE(bubble->isMirrored());
    EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(), "Timer done!"));
    // Tapping the bubble stops the alarm at once. The bubble leaves only after its hide, which 0.4
    // s covers.
    tap(bubble);
    EXPECT_EQ(events("sound stop timer_alarm/Timer alarm 1.mp3").size(), 1u);
    wait(0.4);
    EXPECT_EQ(c->alertView(), nullptr);
    EXPECT_FALSE(session->driver().showsText(app()->getMainWindow(), "Timer done!"));
}

TEST_F(TimersScreen, ARepeatingSlotStartsAgainAndAddsABubbleAtEveryEnd) {
    // Launched first so that the slot's settings exist to be edited. open then reuses this session
    // instead of launching again.
    launchAt(kStart);
    gTimerSettings[1].set(kSettingTimerRepeat, true);
    gTimerSettings[1].set(kSettingTimerMessage, "Tea is ready");
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(1);
    tap(c->startStopButton());
    // 10.5 s is just past the 10 s slot's first end. A repeating row is running again by then and
    // still shows its pause key.
    wait(10.5);
    EXPECT_TRUE(c->timer()->isRunning());
    EXPECT_EQ(keyImage(c->startStopButton()), "timer_button_pause.png");
    ASSERT_NE(c->alertView(), nullptr);
    EXPECT_FALSE(c->alertView()->isMirrored());
    EXPECT_EQ(c->alertView()->messageLabel()->text(), "Tea is ready");
    TimerAlertView* first = c->alertView();
    wait(10);
    // A second end, 10 s later, puts a different bubble on the row.
    EXPECT_NE(c->alertView(), first);
}

TEST_F(TimersScreen, StartingAtZeroBeepsAndStartsNothing) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(0);
    setDuration(c, 0);
    // Cleared after setDuration, so only the start tap's sounds are counted.
    EventLog::shared().clear();
    tap(c->startStopButton());
    EXPECT_EQ(events("sound play soundfx/beep.mp3").size(), 1u);
    EXPECT_TRUE(c->timer()->isStopped());
}

// ---- Rows and names on every phone ----

class TimersOnPhone : public TimersScreen, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TimersScreen::SetUp();
        // Set after the base SetUp but before any launch, because launchAt reads device.
        device = GetParam();
    }
};

// Rows stand on whole points, so each lays out its readout and name alike (a row on a fraction
// of a point once sat 1 pt higher with a smaller name).
TEST_P(TimersOnPhone, RowsAreLaidOutAlike) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_GE(v->cellCount(), 3);
    TimerCell* first = v->cell(0);
    // The first row's readout offset and name size are the reference for every row.
    const double ledOffset = first->led()->frame().minY();
    const double nameSize = first->nameFont().pointSize();
    // The offset is the spare height halved and truncated. For example, a 60 pt row with a 45 pt
    // readout gives trunc(7.5) = 7.
    EXPECT_EQ(ledOffset, std::trunc((first->bounds().height() - first->led()->frame().height()) / 2));
    for (int i = 0; i < v->cellCount(); ++i) {
        SCOPED_TRACE(i);
        TimerCell* c = v->cell(i);
        // Every row's top must be a whole number of points.
        EXPECT_EQ(c->frame().minY(), std::round(c->frame().minY()));
        EXPECT_EQ(c->bounds().height(), first->bounds().height());
        EXPECT_EQ(c->led()->frame().minY(), ledOffset);
        EXPECT_EQ(c->nameFont().pointSize(), nameSize);
    }
}

// A long name ends with an ellipsis before the start/pause button; a short one is drawn whole.
TEST_P(TimersOnPhone, ALongNameEndsWithAnEllipsisBeforeTheButton) {
    // Launched before renaming slot 1 so that open keeps this session and the long name.
    launchAt(kStart);
    gTimerSettings[1].set(kSettingTimerName, "Boiled eggs for the whole family");
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(1);
    const Rect name = c->nameRect();
    // The name's rectangle ends at or before the start/pause key's left edge.
    EXPECT_LE(name.maxX(), c->startStopButton()->frame().minX());
    EXPECT_GT(name.width(), 0);
    const std::string drawn = c->drawnName();
    ASSERT_GE(drawn.size(), 3u);
    // The last three bytes of the drawn name are the UTF-8 encoding of the ellipsis character.
    EXPECT_EQ(drawn.substr(drawn.size() - 3), "\xE2\x80\xA6");
    // The shortened text must fit the rectangle. The 1e-6 allows for floating-point rounding in
    // the measurement.
    EXPECT_LE(c->nameFont().measure(drawn).width, name.width() + 1e-6);
    // Slot 0 keeps its default name, which fits and is drawn whole.
    EXPECT_EQ(v->cell(0)->drawnName(), "Timer 1");
}

// The slot page's editors lie inside their rows with the clear button in full sight, and the
// timers' page keeps each slot's title whole beside a name of the longest length allowed.
TEST_P(TimersOnPhone, TheSettingsPagesFitTheirRows) {
    launchAt(kStart);
    const std::string longest = "Boiled eggs for the whole family";  // 32 characters
    gTimerSettings[1].set(kSettingTimerName, longest);
    // The tap on the tagged view that follows opens the timers' settings page, and the checks
    // below search it.
    ASSERT_NE(open(), nullptr);
    run("tap-view #1357");
    wait(2);
    Window* w = app()->getMainWindow();
    w->layoutIfNeeded();
    const Rect screen = w->bounds();
    // The timers' page: "Timer 2" keeps its width; the name gives way.
    bool sawTitle = false;
    // Walks the whole view tree for the table cell titled "Timer 2" that also has a detail label
    // holding the slot's name.
    std::function<void(View*)> visit = [&](View* view) {
        auto* cell = dynamic_cast<TableViewCell*>(view);
        if (cell && cell->textLabel() && cell->textLabel()->text() == "Timer 2" && cell->detailTextLabel()) {
            sawTitle = true;
            Label* title = cell->textLabel();
            Label* name = cell->detailTextLabel();
            // The title gets at least its full fitting width, rounded up. The name lies to its
            // right and is narrower than its own full width, so only the name is cut.
            EXPECT_GE(title->frame().width(), std::ceil(title->sizeThatFits(Size(1000, 44)).width));
            EXPECT_LE(title->frame().maxX(), name->frame().minX());
            EXPECT_GT(name->frame().width(), 0);
            EXPECT_LT(name->frame().width(), name->sizeThatFits(Size(1000, 44)).width);
        }
        for (const auto& sub : view->subviews()) visit(sub.get());
    };
    visit(w);
    EXPECT_TRUE(sawTitle);
    // Opens the slot page for the second slot, where the name and message editors are found by
    // tag.
    run("tap-view \"Timer 2\"");
    wait(1);
    w->layoutIfNeeded();
    View* name = w->viewWithTag(TimerCellSettingsView::kNameEditorTag);
    View* message = w->viewWithTag(TimerCellSettingsView::kMessageEditorTag);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(message, nullptr);
    auto inWindowRect = [](View* v) { return v->convertRect(v->bounds(), nullptr); };
    // The row is taken as the editor's grandparent.
    const Rect nameRow = inWindowRect(name->superview()->superview());
    const Rect field = inWindowRect(name);
    const double m = dimenInt("SLIDER_ROW_WITH_LEFT_LABEL_RIGHT_MARGIN");
    // The name field starts 10 points into its row and stops at the dimension's right margin.
    EXPECT_EQ(field.minX(), nameRow.minX() + 10);
    EXPECT_EQ(field.maxX(), nameRow.maxX() - m);
    ASSERT_FALSE(name->subviews().empty());
    for (const auto& sub : name->subviews()) {
        const Rect r = inWindowRect(sub.get());
        // Zero-width pieces are skipped. Each visible piece, including the clear button, must lie
        // inside the row and on the screen.
        if (r.width() <= 0) continue;
        EXPECT_GE(r.minX(), nameRow.minX());
        EXPECT_LE(r.maxX(), nameRow.maxX());
        EXPECT_LE(r.maxX(), screen.maxX());
    }
    const Rect messageRow = inWindowRect(message->superview()->superview());
    const Rect editor = inWindowRect(message);
    // The message editor spans its row from edge to edge.
    EXPECT_EQ(editor.minX(), messageRow.minX());
    EXPECT_EQ(editor.maxX(), messageRow.maxX());
}

// Each instance is named after its device string.
INSTANTIATE_TEST_SUITE_P(Phones, TimersOnPhone, ::testing::Values("iphone", "iphone5", "iphone6", "iphone6plus"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- Dragging, swiping, presets ----

TEST_F(TimersScreen, DraggingAUnitWrapsInItsOwnRange) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(0);
    // From 99 hours, a 10-point upward drag on the hours gives 00. The unit wraps within its own
    // range, and the minutes and seconds stay zero.
    setDuration(c, 99 * 3600);
    drag(c, unitPoint(c, 0), 0, -10);
    EXPECT_EQ(led(c), "00:00:00.00");
    setDuration(c, 0);
    // From zero, 25 points downward on the minutes gives 58. The minutes wrap below zero without
    // borrowing from the hours.
    drag(c, unitPoint(c, 1), 0, 25);
    EXPECT_EQ(led(c), "00:58:00.00");
    EXPECT_EQ(c->timer()->timeInterval(), 58 * 60);
    // 30 points upward on the seconds gives 3 s and leaves the 58 minutes alone.
    drag(c, unitPoint(c, 2), 0, -30);
    EXPECT_EQ(led(c), "00:58:03.00");
    // The new duration is on disk at once.
    auto saved = CTimer::loadLastSessionWithID(4000);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->timeInterval(), 58 * 60 + 3);
    EXPECT_EQ(CTimer::loadLastSessionWithID(4000)->timeInterval(), 58 * 60 + 3);
}

TEST_F(TimersScreen, TheMouseWheelStepsTheUnitUnderItANotch) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(0);
    setDuration(c, 0);
    // Sends a driver wheel command with a number of notches at the window point of the given
    // unit's digits.
    auto wheel = [&](int unit, int notches) {
        const Point p = inWindow(c, unitPoint(c, unit));
        run(stringWithFormat("wheel %.1f %.1f %d", p.x, p.y, notches));
    };
    // Toward the user is a finger moving up: one step a notch, wrapping in the unit's range.
    wheel(1, 1);
    EXPECT_EQ(led(c), "00:01:00.00");
    // From 1 minute, two notches back wrap to 59.
    wheel(1, -2);
    EXPECT_EQ(led(c), "00:59:00.00");
    // One notch back on the hours wraps from 0 to 99.
    wheel(0, -1);
    EXPECT_EQ(led(c), "99:59:00.00");
    wheel(2, 3);
    EXPECT_EQ(led(c), "99:59:03.00");
    // The saved total is 99·3600 + 59·60 + 3 = 359943 s.
    EXPECT_EQ(CTimer::loadLastSessionWithID(4000)->timeInterval(), 99 * 3600 + 59 * 60 + 3);
    // Not over the hundredths, and not while the row runs.
    wheel(3, 1);
    EXPECT_EQ(led(c), "99:59:03.00");
    tap(c->startStopButton());
    // Once the row runs, a notch over the minutes leaves the interval unchanged.
    wheel(1, 1);
    EXPECT_EQ(c->timer()->timeInterval(), 99 * 3600 + 59 * 60 + 3);
}

TEST_F(TimersScreen, AFlatSwipeResetsToTheDefaultAndASteepOneDoesNot) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(2);
    // The sideways distance is 40% of the row's width. The vertical part comes from the angle's
    // tangent.
    const double dx = 0.4 * c->bounds().width();
    setDuration(c, 1234);
    // At 40° upward, the vertical part is about 0.84 of the sideways one. The drag is too steep
    // and leaves the row off its default.
    drag(c, unitPoint(c, 1), dx, -dx * std::tan(40 * M_PI / 180));
    EXPECT_NE(led(c), "00:00:15.00");
    setDuration(c, 1234);
    // At 20° downward, the vertical part is about 0.36 of the sideways one. This flat swipe resets
    // the row to its 15 s default.
    drag(c, unitPoint(c, 1), dx, dx * std::tan(20 * M_PI / 180));
    EXPECT_EQ(led(c), "00:00:15.00");
}

TEST_F(TimersScreen, TouchesOnARunningRowDoNothing) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(2);
    tap(c->startStopButton());
    // On a running row, neither a drag nor a tap on the readout opens presets or changes the 15 s
    // duration.
    drag(c, unitPoint(c, 1), 0, 40);
    tap(c->led());
    EXPECT_EQ(c->durationListView(), nullptr);
    EXPECT_EQ(c->timer()->timeInterval(), 15);
}

TEST_F(TimersScreen, ATouchBegunOnTheHundredthsOpensThePresetsAndAChoiceResetsTheRow) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(1);
    tap(c->startStopButton());
    wait(3);
    tap(c->startStopButton());  // paused at 7 s left
    // The touch begins on the hundredths, so the presets open even though the finger then moves 60
    // points.
    drag(c, unitPoint(c, 3), 0, 60);
    TimerDurationListView* list = c->durationListView();
    ASSERT_NE(list, nullptr);
    // Seventeen presets; the eighth row reads "10 minutes".
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 17);
    list->tableView()->layoutIfNeeded();
    TableViewCell* row = list->tableView()->cellForRowAtIndexPath(IndexPath::forRow(7, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textLabel()->text(), "10 minutes");
    // The choice is made by calling the list's delegate method directly, not by touching the row.
    list->didSelectRowAtIndexPath(*list->tableView(), IndexPath::forRow(7, 0));
    EXPECT_EQ(c->timer()->timeInterval(), 10);  // a moment later
    // After 0.15 s the list has closed and the preset has taken effect.
    wait(0.15);
    EXPECT_EQ(c->durationListView(), nullptr);
    EXPECT_EQ(c->timer()->timeInterval(), 600);
    EXPECT_TRUE(c->timer()->isStopped());  // the paused run is discarded
    EXPECT_EQ(led(c), "00:10:00.00");
}

TEST_F(TimersScreen, ATapOutsideThePresetsClosesThemWithoutAChange) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(0);
    // A tap on the readout of an idle row opens the presets.
    tap(c->led());
    TimerDurationListView* list = c->durationListView();
    ASSERT_NE(list, nullptr);
    // A point 2 points in from the list view's bottom-left corner, which the test treats as
    // outside the preset table.
    const Point corner = inWindow(list, Point(2, list->bounds().height() - 2));
    touch(TouchPhase::Began, corner);
    touch(TouchPhase::Ended, corner);
    EXPECT_EQ(c->durationListView(), nullptr);
    EXPECT_EQ(c->timer()->timeInterval(), 5);
}

TEST_F(TimersScreen, APresetChosenAfterItsRowWentDoesNothing) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->cell(0)->led());
    // The shared pointer keeps the list alive after the row that owns it has been destroyed.
    std::shared_ptr<View> list = v->cell(0)->durationListView()->shared_from_this();
    auto* l = dynamic_cast<TimerDurationListView*>(list.get());
    // The choice only takes effect after a delay, so it is still pending when the timers are
    // replaced below.
    l->didSelectRowAtIndexPath(*l->tableView(), IndexPath::forRow(3, 0));
    app()->precreateTool(Value(kToolSpiritLevel));  // the timers go
    // By now the deferred choice has run after its row was destroyed. The test passes if that
    // happens without a crash.
    wait(5);
    EXPECT_EQ(view(), nullptr);
    // Nothing left to tell; no crash.
    SUCCEED();
}

// ---- Mode, reset all ----

TEST_F(TimersScreen, TheModeSwitchFlipsTheSettingTheTitleAndEveryRow) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    // Row 1 runs for 2 s before the switch, to show that a running row keeps its time across it.
    tap(v->cell(1)->startStopButton());
    wait(2);
    tap(v->modeButton());
    EXPECT_FALSE(gSettings[kSettingTimerModeCountdown].boolValue());
    EXPECT_EQ(v->modeButton()->currentTitle(), "Count Up");
    EXPECT_EQ(keyImage(v->cell(0)->startStopButton()), "timer_button_countup.png");
    // An idle row counting up shows zero.
    EXPECT_EQ(led(v->cell(0)), "00:00:00.00");
    wait(1);
    // The running row shows 2 s before the switch plus 1 s after it: 3 s counted up.
    EXPECT_EQ(led(v->cell(1)), "00:00:03.00");
    tap(v->modeButton());
    EXPECT_TRUE(gSettings[kSettingTimerModeCountdown].boolValue());
    EXPECT_EQ(v->modeButton()->currentTitle(), "Count Down");
    // Switching back shows the idle row's 5 s duration again.
    EXPECT_EQ(led(v->cell(0)), "00:00:05.00");
}

TEST_F(TimersScreen, AFreshRowTakesItsDirectionFromTheSetting) {
    // The setting is false before launch, so rows are created counting up.
    writeSettings("<key>kSettingTimerModeCountdown</key><false/>");
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->modeButton()->currentTitle(), "Count Up");
    EXPECT_FALSE(v->cell(0)->timer()->isCountdownMode());
    EXPECT_EQ(keyImage(v->cell(0)->startStopButton()), "timer_button_countup.png");
    EXPECT_EQ(led(v->cell(0)), "00:00:00.00");
}

TEST_F(TimersScreen, ResetAllAsksAndOnlyOkResets) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    setDuration(v->cell(0), 77);
    setDuration(v->cell(1), 88);
    tap(v->resetButton());
    // The alert exists as soon as the reset key is tapped. The half second lets it appear before
    // its buttons are tapped.
    ASSERT_NE(v->resetAlert(), nullptr);
    wait(0.5);  // the alert pops in
    run("tap-view \"Cancel\"");
    wait(1);
    // Cancel leaves the edited durations.
    EXPECT_EQ(v->cell(0)->timer()->timeInterval(), 77);
    tap(v->resetButton());
    wait(0.5);
    run("tap-view \"OK\"");
    wait(1);
    // OK restores every slot's default: 5 s and 10 s for the first two.
    EXPECT_EQ(v->cell(0)->timer()->timeInterval(), 5);
    EXPECT_EQ(v->cell(1)->timer()->timeInterval(), 10);
    EXPECT_EQ(v->resetAlert(), nullptr);
}

// ---- Notifications ----

TEST_F(TimersScreen, TwoVisitsToTheMenuLeaveOneNotificationAtTheEnd) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* c = v->cell(2);
    setDuration(c, 60);
    tap(c->startStopButton());
    // Taken right after the start, so the expected fire time is 60 s later.
    const double startedAt = now();
    run("tap-view img=button_menu.png");
    wait(3);
    run("tap-view img=menu_ok_button.png");
    wait(3);
    run("tap-view img=button_menu.png");
    wait(3);
    // Two trips to the menu still leave a single scheduled notification for the row.
    EXPECT_EQ(LocalNotificationCenter::shared().scheduledLocalNotifications().size(), 1u);
    wait(70);
    const std::vector<double> fired = fireTimes();
    ASSERT_EQ(fired.size(), 1u);
    // The one fire comes within 0.02 s of the row's own end.
    EXPECT_NEAR(fired[0], startedAt + 60, 0.02);
}

TEST_F(TimersScreen, AChangeAfterComingBackLeavesNoNotification) {
    const std::vector<std::string> changes = {"pause", "reset", "preset", "drag", "swipe", "resetAll"};
    for (const std::string& change : changes) {
        SCOPED_TRACE(change);
        // Each change gets a fresh launch at kStart, so notifications and rows from the previous
        // pass do not carry over.
        session.reset();
        resetGlobals();
        TimerView* v = open(kStart);
        ASSERT_NE(v, nullptr);
        TimerCell* c = v->cell(2);
        // Row 2's 15 s countdown is started. After 1 s plus 3 s in the menu plus 3 s back, it
        // still runs when the change is made.
        tap(c->startStopButton());
        wait(1);
        run("tap-view img=button_menu.png");
        wait(3);
        // The menu left one standing in for the row; the back on the timers keeps it until a change.
        run("tap-view img=menu_ok_button.png");
        wait(3);
        // The view and row are looked up again after the return rather than reusing the earlier
        // pointers.
        v = view();
        c = v->cell(2);
        if (change == "pause") {
            tap(c->startStopButton());
        } else if (change == "reset") {
            c->reset();
        } else if (change == "resetAll") {
            tap(v->resetButton());
            wait(0.5);  // the alert pops in
            run("tap-view \"OK\"");
        } else {
            // Touches on a running row are ignored, so the row is paused before a preset, drag or
            // swipe.
            if (c->timer()->isRunning()) tap(c->startStopButton());
            if (change == "preset") {
                tap(c->led());
                TimerDurationListView* l = c->durationListView();
                ASSERT_NE(l, nullptr);
                l->didSelectRowAtIndexPath(*l->tableView(), IndexPath::forRow(0, 0));
                // 0.2 s is longer than the delay before a chosen preset takes effect.
                wait(0.2);
            } else if (change == "drag") {
                drag(c, unitPoint(c, 2), 0, -20);
            } else {
                // 40% of the width sideways and only 5 points down: a flat swipe that resets the
                // row.
                drag(c, unitPoint(c, 1), 0.4 * c->bounds().width(), 5);
            }
        }
        run("tap-view img=button_menu.png");
        wait(3);
        // Cleared after the menu opens, so only fires during the long wait are counted.
        EventLog::shared().clear();
        // 120 s is well past any end the row could have had.
        wait(120);
        EXPECT_TRUE(fireTimes().empty());
    }
}

TEST_F(TimersScreen, ARowThatRanOutBehindTheMenuEndsLateWithAlarmAndBubble) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->modeButton());  // count up
    TimerCell* c = v->cell(1);
    tap(c->startStopButton());
    run("tap-view img=button_menu.png");
    // An hour behind the menu. The row still reports running and shows no bubble, because it is
    // not updated while the screen is away.
    wait(3600);
    EXPECT_TRUE(c->timer()->isRunning());
    EXPECT_EQ(c->alertView(), nullptr);
    run("tap-view img=menu_ok_button.png");
    wait(3);
    // On the return, the row ends: it stops, shows its 10 s duration and gets its bubble.
    EXPECT_TRUE(c->timer()->isStopped());
    EXPECT_EQ(led(c), "00:00:10.00");
    EXPECT_NE(c->alertView(), nullptr);
    // The notification stood in for the row and fired; none is left.
    EXPECT_EQ(fireTimes().size(), 1u);
    EXPECT_TRUE(LocalNotificationCenter::shared().scheduledLocalNotifications().empty());
}

// ---- Sessions and slot files ----

TEST_F(TimersScreen, ARunningRowSurvivesAKillAndAPausedOneKeepsItsValue) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    // Row 0 runs 100 s. Row 1 runs 200 s and is paused after 20 s, at 180 s left, which shows as
    // 00:03:00.00.
    setDuration(v->cell(0), 100);
    tap(v->cell(0)->startStopButton());
    setDuration(v->cell(1), 200);
    tap(v->cell(1)->startStopButton());
    wait(20);
    tap(v->cell(1)->startStopButton());
    const double killedAt = now();
    // Killed: no terminate, no saving.
    session.reset();
    resetGlobals();
    // The relaunch is 30 s after the kill, and open adds 2 + 3 s. So row 0 has 100 - 20 - 30 - 5 =
    // 45 s left.
    v = open(killedAt + 30);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->cell(0)->timer()->isRunning());
    EXPECT_NEAR(v->cell(0)->timer()->remainedSeconds(), 100 - 20 - 30 - 5, 0.1);
    EXPECT_TRUE(v->cell(1)->timer()->isPaused());
    EXPECT_EQ(led(v->cell(1)), "00:03:00.00");
}

TEST_F(TimersScreen, ADamagedSessionOrSlotFileSpoilsOnlyItsOwnRow) {
    // Slot 0 keeps a paused session; slot 1's session is garbage; slot 2's slot file is cut off.
    {
        // No launch has happened yet, so the home directory and a manual clock are set up here for
        // the timer to save against.
        auto t = CTimer::create();
        t->setTimeInterval(300);
        Paths::setHome(home.path());
        RunLoop::main().setClock(std::make_shared<ManualClock>(kStart));
        t->start();
        t->pause();
        ASSERT_TRUE(t->saveLastSessionWithID(4000));
    }
    // A few bytes that are not a readable session.
    testsupport::writeFile(sessionPath(1), "bplist00\x01\x02");
    Value slot = makeDefaultTimerSlot(2);
    slot.set(kSettingTimerName, "Eggs");
    // The slot files are numbered from 1, so slot 2 is timer_cell_3.dat. Its file is written whole
    // and then cut to half its bytes.
    ASSERT_TRUE(PropertyList::write(home.path() + "/Documents/timer_cell_3.dat", slot));
    const std::string bytes = testsupport::readFile(home.path() + "/Documents/timer_cell_3.dat");
    testsupport::writeFile(home.path() + "/Documents/timer_cell_3.dat", bytes.substr(0, bytes.size() / 2));
    Value other = makeDefaultTimerSlot(3);
    other.set(kSettingTimerDefaultDuration, 40);
    // Slot 3's file has a duration of 40 and a sound path that climbs parent directories.
    other.set(kSettingTimerAlarmSound, "../../x.mp3");
    ASSERT_TRUE(PropertyList::write(home.path() + "/Documents/timer_cell_4.dat", other));
    launchAt(kStart + 10);
    // Log lines from the launch are dropped before the view opens.
    Log::clear();
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->cell(0)->timer()->isPaused());
    // Slot 0's paused 300 s session is restored as 05:00.
    EXPECT_EQ(led(v->cell(0)), "00:05:00.00");
    EXPECT_TRUE(v->cell(1)->timer()->isStopped());
    // The unreadable session leaves row 1 stopped at its 10 s default.
    EXPECT_EQ(led(v->cell(1)), "00:00:10.00");
    // The cut-off slot file falls back to that slot's default name.
    EXPECT_EQ(gTimerSettings[2][kSettingTimerName].stringValue(), "Timer 3");
    if (gTimerCount > 3) {
        // Only checked when a fourth slot exists. The stored duration and sound come back as 3 and
        // the slot's default sound file, and the row shows 30 s.
        EXPECT_EQ(gTimerSettings[3][kSettingTimerDefaultDuration].intValue(), 3);
        EXPECT_EQ(gTimerSettings[3][kSettingTimerAlarmSound].stringValue(), "Timer alarm 4.mp3");
        EXPECT_EQ(led(v->cell(3)), "00:00:30.00");
    }
}

// Sessions written under a clock that has since been set back (stamps ahead of the relaunch):
// no row shows more than its duration or a negative time. A start ahead of now counts from the
// relaunch; a pause before its start is no time run; a pause ahead keeps its paused value.
struct AheadCase {
    const char* name;
    // The CTimer state code written into the archive.
    int state;
    double start, pause;          // stamps, seconds after kStart (pause < 0: none)
    const char* shown;            // the 10 s row once open: loaded by the confirming tap, 3 s before
    const char* shownAfterSecond; // resumed if paused, one second later
};

// Names each case by its name field in test output.
void PrintTo(const AheadCase& c, std::ostream* os) { *os << c.name; }

class TimersAheadSession : public TimersScreen, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(TimersAheadSession, ShowsNoMoreThanTheRowCanHaveRun) {
    const AheadCase& c = GetParam();
    // Hand-writes a CTimer archive for slot 1 with the case's stamps: a 10 s countdown, a start, a
    // state and an optional pause. This lets the relaunch read stamps that lie ahead of its clock.
    class Session : public Archivable {
    public:
        explicit Session(const AheadCase& c) : c(c) {}
        std::string className() const override { return "CTimer"; }
        void encodeWithCoder(KeyedArchiver& coder) const override {
            coder.encodeDouble(10, "timeInterval");
            coder.encodeObject(Value::date(kStart + c.start), "startTime");
            coder.encodeInt(c.state, "state");
            // With no pause stamp, an empty value is encoded.
            coder.encodeObject(c.pause < 0 ? Value() : Value::date(kStart + c.pause), "pauseTime");
            coder.encodeBool(true, "isCountdown");
        }
        const AheadCase& c;
    } written(c);
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(written, sessionPath(1)));
    launchAt(kStart);
    // Cleared after launch, so the search below only sees lines from opening the screen.
    Log::clear();
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    TimerCell* row = v->cell(1);
    EXPECT_EQ(led(row), c.shown);
    bool logged = false;
    // Reading the session must log a line naming slot 1's ID.
    for (const std::string& line : Log::lines()) logged = logged || line.find("Timer session 4001") != std::string::npos;
    EXPECT_TRUE(logged);
    // Paused rows are resumed so that the next second shows time moving.
    if (row->timer()->isPaused()) tap(row->startStopButton());
    wait(1);
    EXPECT_EQ(led(row), c.shownAfterSecond);
    // However the stamps lie, the row never has more than its 10 s duration left.
    EXPECT_LE(row->timer()->remainedSeconds(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimersAheadSession,
    ::testing::Values(AheadCase{"RunningStartedAnHourAhead", CTimer::kStateRunning, 3600, -1, "00:00:07.00", "00:00:06.00"},
                      AheadCase{"PausedBeforeItsStart", CTimer::kStatePaused, 100, 0, "00:00:10.00", "00:00:09.00"},
                      AheadCase{"PausedAnHourAhead", CTimer::kStatePaused, 3600, 3604, "00:00:06.00", "00:00:05.00"}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return std::string(info.param.name); });

TEST_F(TimersScreen, WithoutTheRetainSettingRowsStartAfreshAndTheFilesStay) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->cell(0)->startStopButton());
    // A clean quit, unlike the kill above, so the running row's session is saved.
    ASSERT_TRUE(run("terminate"));
    session.reset();
    resetGlobals();
    writeSettings("<key>kSettingTimerRetainEnable</key><false/>");
    v = open(kStart + 2);
    ASSERT_NE(v, nullptr);
    // With retain off, the row starts stopped even though its session file stayed on disk.
    EXPECT_TRUE(v->cell(0)->timer()->isStopped());
    EXPECT_TRUE(Files::exists(sessionPath(0)));
}

// ---- Settings pages ----

TEST_F(TimersScreen, ANewNameStopsAt32CharactersAndShowsOnTheTimersPageAndItsRow) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view #1357");
    wait(2);
    run("tap-view \"Timer 3\"");
    wait(1);
    // Opens the name editor, and the clear button empties it.
    run("tap-view #1111");
    run("tap-view img=settings_button_clear.png");
    // A pasted run of 40 characters, two bytes each: only 32 whole characters go in.
    std::string pasted;
    // Forty copies of é, 80 bytes. Only 32 characters go in.
    for (int i = 0; i < 40; ++i) pasted += "\xC3\xA9";
    run("type " + pasted);
    // Backspace leaves 31. Z fills the 32nd place and Q is refused.
    run("key Backspace");
    run("type Z");
    run("type Q");
    run("key Return");
    wait(0.5);
    std::string expected;
    // The result is 31 é followed by Z.
    for (int i = 0; i < 31; ++i) expected += "\xC3\xA9";
    expected += "Z";
    EXPECT_EQ(gTimerSettings[2][kSettingTimerName].stringValue(), expected);
    run("tap-view \"Timers\"");
    wait(1);
    EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(), expected));
    run("tap-view \"Done\"");
    wait(2);
    v = view();
    ASSERT_NE(v, nullptr);
    // The new name reaches the row once Done closes the settings.
    EXPECT_EQ(v->cell(2)->timerName(), expected);
}

TEST_F(TimersScreen, TheMessageCounterCountsCharactersAndReturnAddsNoLineBreak) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view #1357");
    wait(2);
    run("tap-view \"Timer 1\"");
    wait(1);
    run("tap-view #1112");
    wait(0.5);
    // é, t, é: three characters but five bytes.
    run("type \xC3\xA9t\xC3\xA9");
    // The counter counts characters: the default "Timer done!" is 11, plus 3 makes 14. Counting
    // bytes would give 16.
    EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(), "     14/128"));
    run("key Return");
    wait(0.5);
    // Return ends editing and adds no line break to the stored message.
    EXPECT_EQ(gTimerSettings[0][kSettingTimerMessage].stringValue(), "Timer done!\xC3\xA9t\xC3\xA9");
}

TEST_F(TimersScreen, TheBackgroundLeavesANotificationAndTheForegroundWithdrawsIt) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->cell(2)->startStopButton());
    run("background");
    // Going to the background leaves one notification for the running row.
    EXPECT_EQ(LocalNotificationCenter::shared().scheduledLocalNotifications().size(), 1u);
    wait(5);
    run("foreground");
    // Coming back after 5 s withdraws it, so nothing fires when the 15 s end passes.
    EXPECT_TRUE(LocalNotificationCenter::shared().scheduledLocalNotifications().empty());
    wait(20);
    EXPECT_TRUE(fireTimes().empty());
    // The row then ends by itself and shows its bubble.
    EXPECT_NE(v->cell(2)->alertView(), nullptr);  // the row rang itself
}

TEST_F(TimersScreen, ABubbleWhoseRowWentEndsItsHideQuietly) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->cell(0)->startStopButton());
    // 5.5 s is past slot 0's 5 s end, so the bubble is up.
    wait(5.5);
    TimerAlertView* bubble = v->cell(0)->alertView();
    ASSERT_NE(bubble, nullptr);
    // The shared pointer keeps the bubble alive while its hide runs after the timers go.
    std::shared_ptr<View> keep = bubble->shared_from_this();
    tap(bubble);
    app()->precreateTool(Value(kToolSpiritLevel));
    wait(5);
    EXPECT_EQ(view(), nullptr);
    // The hide still ends by taking the bubble out of its superview.
    EXPECT_EQ(keep->superview(), nullptr);
}

TEST_F(TimersScreen, HelpTipsAtCreationAndTheUpsideDownTurn) {
    writeSettings("<key>kGeneralShowHelp</key><true/>");
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    // Every help tip tag from 9981 through 9986 must be in the layout view.
    for (int tag = 9981; tag <= 9986; ++tag) EXPECT_NE(v->layoutView()->viewWithTag(tag), nullptr) << tag;
    // The phones' start bubble in a word (the rows leave it no more room).
    EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(), LocalizedString("Timers_iPhone: Start/Pause this timer")));
    // Posting the hide notification removes the tips.
    NotificationCenter::defaultCenter().post(kNotifyHideHelp);
    EXPECT_EQ(v->layoutView()->viewWithTag(9981), nullptr);
    run("orientation 2");
    wait(0.6);
    EXPECT_EQ(v->orientation(), 2);
    // Orientation 2 turns the view half round, and its transform's a becomes -1.
    EXPECT_NEAR(v->transform().a, -1, 1e-6);
    run("orientation 3");
    wait(0.6);
    // Orientation 3 leaves the view at 2.
    EXPECT_EQ(v->orientation(), 2);
    run("orientation 1");
    wait(0.6);
    // Orientation 1 returns the transform's a to 1.
    EXPECT_NEAR(v->transform().a, 1, 1e-9);
}

TEST_F(TimersScreen, TheTimersPageListsTheSlotsAndKeepsTheRetainSwitch) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view #1357");
    wait(2);
    // One line per slot, titled "Timer 1" up to the slot count.
    for (int i = 1; i <= gTimerCount; ++i) EXPECT_TRUE(session->driver().showsText(app()->getMainWindow(), "Timer " + std::to_string(i)));
    run("tap-view UICustomSwitch");
    wait(0.5);
    // One tap on the switch leaves the retain setting false.
    EXPECT_FALSE(gSettings[kSettingTimerRetainEnable].boolValue());
}

TEST_F(TimersScreen, ASaveAfterAnUnheardEndSchedulesNoSecondNotification) {
    TimerView* v = open();
    ASSERT_NE(v, nullptr);
    tap(v->cell(0)->startStopButton());
    run("tap-view img=button_menu.png");
    wait(10);
    // The 5 s row ends behind the menu, and its notification fires once.
    EXPECT_EQ(fireTimes().size(), 1u);
    run("background");
    wait(5);
    run("foreground");
    wait(1);
    // The background and foreground that follow add no second fire for that already-ended run.
    EXPECT_EQ(fireTimes().size(), 1u);
}

TEST_F(TimersScreen, TheSlotPageLimitsNameAndMessageByCharacters) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    std::string name;
    for (int i = 0; i < 31; ++i) name += e;
    // 31 characters plus three é offered with a limit of 32: only one é fits.
    EXPECT_EQ(TimerCellSettingsView::fittingReplacement(name, TextRange{31, 0}, e + e + e, 32), e);
    // At 32 characters nothing more fits, so the replacement is empty.
    EXPECT_EQ(TimerCellSettingsView::fittingReplacement(name + e, TextRange{32, 0}, "x", 32), "");
    // Replacing one character frees one place, so only the first of the two offered characters is
    // kept.
    EXPECT_EQ(TimerCellSettingsView::fittingReplacement(name + e, TextRange{0, 1}, "ab", 32), "a");
    // 62 bytes count as 31 characters.
    EXPECT_EQ(TimerCellSettingsView::characterCount(name), 31);
}

}  // namespace
