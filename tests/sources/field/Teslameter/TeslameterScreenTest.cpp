// The teslameter in the program, headless on a manual clock: the field set through the
// simulator, the screen tapped as a person would, and the labels, tape, graph, alarm, log,
// archive and mail read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/SettingsPageRegistry.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "field/Teslameter/TeslameterData.h"
#include "field/Teslameter/TeslameterSettingsView.h"
#include "field/Teslameter/TeslameterView.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/DataLogTestSupport.h"
#include "support/HelpBubbleChecks.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"

namespace {

// Drives the teslameter screen end to end in a headless session: each fixture test launches the
// app with a settings file that names the teslameter as the last tool, opens it from the menu,
// sets the simulated field through session commands and advances the main run loop by whole
// sampling periods. Results are read back from the view's labels and tape, from the graph globals
// (gTeslameterGraphCount, step, point X and values), from the event log's sound entries, from the
// CSV under the home's tmp folder and from mail written to the Outbox. gSettings, the graph
// globals, the shared simulator and the event log outlive a single test, so TearDown resets them.
// kHeader is the CSV's first line, and it is all that remains after an initialisation or a clear.
constexpr const char* kHeader = "Date,Time,X-Axis,Y-Axis,Z-Axis,EMF,Unit\n";

class Teslameter : public ::testing::Test {
protected:
    // Quiet logging and UTC keep the output and the logged date and time columns the same on every
    // host, and the home points every path the app writes into the per-test temporary directory.
    void SetUp() override {
        Log::setQuiet(true);
        datalog::useUtc();
        Paths::setHome(home.path());
        // The teslameter is the remembered instrument, so the menu opens on it.
        Files::makeDirectories(home.path() + "/Documents");
        // The settings file must be in place before launch, because the app reads it at start-up
        // to choose the tool the menu opens on.
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>10</integer></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        // launch returns an empty session on failure and fills error, which the assertion prints,
        // so a failed start stops the test before any helper dereferences the session.
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override {
        // The session is destroyed first so that nothing still running touches the simulator or
        // the globals while they are reset for the next test.
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    // Yields null if the running delegate is not a TallyrigAppDelegate; every caller then
    // dereferences it, so the tests rely on launch having used makeTallyrigAppDelegate.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }
    // Confirms the instrument on the menu as a person would; samples then come every 0.2 s.
    TeslameterView* open() {
        // The waits let the menu appear and then let the tool view be built and start its timer,
        // so the first sample has fallen by the time open returns.
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        // A null view is recorded as a failure here, and callers still assert on it before they
        // use it.
        auto* v = dynamic_cast<TeslameterView*>(app()->toolView(kToolTeslameter));
        EXPECT_NE(v, nullptr);
        return v;
    }
    // Sets the field and lets exactly one more sample through (samples fall every 0.2 s).
    void sample(double x, double y, double z, int n = 1) {
        // The field goes to the simulator as a "magnet x y z" command in µT, and n periods of 0.2
        // s then pass, so each call yields n new readings at the default rate.
        run("magnet " + num(x) + " " + num(y) + " " + num(z));
        wait(0.2 * n);
    }
    // Formats with four decimals so that values such as 12.34 or -30.5 reach the simulator without
    // loss.
    static std::string num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", v);
        std::string s = buf;
        // Under a comma-decimal locale snprintf writes "12,3400", which the command parser would
        // not take as a number, so the comma is turned back into a point.
        for (char& c : s)
            if (c == ',') c = '.';
        return s;
    }
    void tap(View* view, Point local) {
        Window* w = app()->getMainWindow();
        // A null target converts the point into window coordinates, which sendTouch expects.
        const Point p = view->convertPoint(local, nullptr);
        // Began and Ended carry the same timestamp, so the gesture reads as a tap rather than a
        // hold or a drag, and runPending then delivers the work it queued before the caller checks
        // the result.
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    void tapCenter(View* view) { tap(view, Point(view->bounds().midX(), view->bounds().midY())); }
    bool run(const std::string& line) {
        std::string out;
        // A failed command is recorded as a failure along with the session's output, but run still
        // returns false so that callers can branch on it.
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    std::string dump() {
        std::string out;
        // The dump is the session's text rendering of the screen; tests search it for label texts
        // and alert messages.
        session->run("dump", &out);
        return out;
    }
    // Reads the CSV the view writes; its rows are compared against kHeader and against expected
    // fields.
    std::string log() { return testsupport::readFile(home.path() + "/tmp/TeslameterData.csv"); }
    bool alarmPlaying() const {
        const auto& entries = EventLog::shared().entries();
        // Walks the event log from the newest entry back to the last one that mentions the alarm
        // track, and reports whether that entry began with "sound play"; a later stop entry
        // therefore makes the result false, and with no alarm entry at all it is false.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->text.find("teslameter_alarm/") == std::string::npos) continue;
            return it->text.rfind("sound play", 0) == 0;
        }
        return false;
    }
    // Counts every start of the alarm track since launch, which lets a test check that a ringing
    // alarm is not started a second time.
    size_t alarmPlays() const { return EventLog::shared().textsWithPrefix("sound play teslameter_alarm/").size(); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_F(Teslameter, ReadsTheFieldInBothUnitsAndATapOnTheReadoutSwitchesAndKeepsTheUnit) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag(), kToolViewTag);
    EXPECT_TRUE(v->isRunning());
    EXPECT_DOUBLE_EQ(v->samplingPeriod(), 0.2f);
    // With (3, 4, 12) µT the magnitude is sqrt(9 + 16 + 144) = 13, shown with one decimal.
    sample(3, 4, 12);
    EXPECT_EQ(v->valueLabel()->text(), "13.0");
    EXPECT_EQ(v->xyzLabel(0)->text(), "X:   3.0");
    EXPECT_EQ(v->xyzLabel(1)->text(), "Y:   4.0");
    EXPECT_EQ(v->xyzLabel(2)->text(), "Z:   12.0");
    EXPECT_EQ(v->unitLabel()->text(), "|T");

    // A tap on the LED frame flips the unit setting from µT (0) to mG (1), and the assertion that
    // follows shows the setting is already written to disk.
    tapCenter(v->ledFrameView());
    EXPECT_EQ(gSettings[kSettingTeslameterUnit].intValue(), 1);
    // Kept on disk at once.
    std::optional<Value> saved = PropertyList::read(settingsFilePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[kSettingTeslameterUnit].intValue(), 1);
    EXPECT_EQ(v->valueLabel()->text(), "13.0");  // the readouts change at the next sample
    wait(0.2);
    // Ten milligauss to a microtesla: 13 µT reads 130.0, and the X and Z readings 3 and 12 read
    // 30.0 and 120.0.
    EXPECT_EQ(v->valueLabel()->text(), "130.0");
    EXPECT_EQ(v->xyzLabel(0)->text(), "X:   30.0");
    EXPECT_EQ(v->xyzLabel(2)->text(), "Z:   120.0");
    EXPECT_EQ(v->unitLabel()->text(), "mG");
    EXPECT_NE(dump().find("\"130.0\""), std::string::npos);

    tapCenter(v->ledFrameView());
    wait(0.2);
    EXPECT_EQ(v->valueLabel()->text(), "13.0");
    EXPECT_EQ(gSettings[kSettingTeslameterUnit].intValue(), 0);
}

TEST_F(Teslameter, TheTapeWaitsForASecondSampleThenFollowsTheMagnitude) {
    // The field is set before the tool opens, so the first sample already measures sqrt(30² + 40²)
    // = 50 µT.
    run("magnet 30 40 0");
    wait(2);
    run("tap-view img=menu_ok_button.png");
    auto* v = dynamic_cast<TeslameterView*>(app()->toolView(kToolTeslameter));
    ASSERT_NE(v, nullptr);
    FakeScrollView* tape = v->tape();
    ASSERT_NE(tape, nullptr);
    // runUntil polls the condition while running the loop and gives up after 5 s, so the tape is
    // checked right after the first and second samples land in the graph.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return gTeslameterGraphCount == 1; }, 5));
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()), 0);  // the previous magnitude was 0
    ASSERT_TRUE(RunLoop::main().runUntil([] { return gTeslameterGraphCount == 2; }, 5));
    // The tape is offset by ten points per µT: 10 * (14 - 50) = -360 for the 50 µT sample, which
    // it reaches only on the second sample.
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()), 10 * (14 - 50.0));
    sample(60, 80, 0);  // 100 µT
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()), 10 * (14 - 100.0));
    // A 185 µT field moves the tape to a band whose lowest level is 100 while its first label
    // reads "80".
    sample(0, 0, 185);
    EXPECT_EQ(tape->minLevel(), 100);
    EXPECT_EQ(tape->visibleTape()->label(0)->text(), "80");
}

TEST_F(Teslameter, AlarmRingsAtTheThresholdClearsBelowAndPauseSilencesIt) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // 200 µT is exactly the default threshold, so a reading equal to it counts as an alarm, and
    // the default sound is the track checked just below.
    sample(200, 0, 0);
    EXPECT_TRUE(v->isAlarmShown());
    EXPECT_TRUE(alarmPlaying());
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("sound play teslameter_alarm/Sound 4.mp3").empty());
    // The magnitude is still 200 µT, so the alarm stays on and the play count stays at one.
    sample(0, 0, 200);  // still ringing: the track is not started again
    EXPECT_EQ(alarmPlays(), 1u);
    // Just under the threshold, the overlay goes and the track stops.
    sample(199.9, 0, 0);
    EXPECT_FALSE(v->isAlarmShown());
    EXPECT_FALSE(alarmPlaying());

    sample(300, 0, 0);
    ASSERT_TRUE(alarmPlaying());
    // Pausing clears the overlay and stops the sound at once, without waiting for another sample.
    v->pause();
    EXPECT_FALSE(v->isAlarmShown());
    EXPECT_FALSE(alarmPlaying());
    v->resume();

    // "No sound": only the overlay.
    sample(0, 0, 0);
    gSettings.set(kSettingTeslameterAlertSound, Value("No sound"));
    const size_t plays = alarmPlays();
    sample(250, 0, 0);
    EXPECT_TRUE(v->isAlarmShown());
    EXPECT_EQ(alarmPlays(), plays);

    // Alarm off: neither, and the threshold line goes.
    gSettings.set(kSettingTeslameterAlertEnable, Value(false));
    // Only the change notification makes the view drop its threshold line; changing gSettings
    // alone is not enough.
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
    EXPECT_EQ(v->thresholdLine(), nullptr);
    sample(500, 0, 0);
    EXPECT_FALSE(v->isAlarmShown());
}

TEST_F(Teslameter, TheThresholdLineSitsAtTheThresholdInEitherUnit) {
    gSettings.set(kSettingTeslameterAlertThreshold, Value(100.0f));
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->thresholdLine(), nullptr);
    const double h = v->graphView()->bounds().height();
    EXPECT_DOUBLE_EQ(v->thresholdLine()->frame().y(), std::round(h - 100));
    // The line ends where the scale column begins, so it is as wide as the graph minus that
    // column.
    EXPECT_DOUBLE_EQ(v->thresholdLine()->frame().width(), v->graphView()->frame().width() - v->indexView()->frame().width());
    gSettings.set(kSettingTeslameterUnit, Value(1));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
    // The threshold is kept in µT, so switching the display to mG leaves the line where it was.
    EXPECT_DOUBLE_EQ(v->thresholdLine()->frame().y(), std::round(h - 100));
}

TEST_F(Teslameter, HistoryKeepsThreeHundredPointsStepsLeftAndThePaperDrifts) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // The graph steps period * width / 30 points per sample, so 30 seconds span its width: for 300
    // points at 0.2 s, that is 2 points a sample.
    ASSERT_NEAR(gTeslameterGraphStep, 0.2 * v->graphView()->bounds().width() / 30, 1e-6);
    run("magnet 10 0 0");
    // 310 periods put more than 300 samples through, so the history must be capped at
    // kTeslameterHistorySize.
    wait(0.2 * 310);
    EXPECT_EQ(gTeslameterGraphCount, kTeslameterHistorySize);
    const double x0 = v->graphView()->frame().width() - v->indexView()->frame().width();
    // Index 0 is the newest point, placed at the scale column's left edge; each older point lies
    // one step further left.
    EXPECT_DOUBLE_EQ(gTeslameterGraphPointX[0], x0);
    EXPECT_NEAR(gTeslameterGraphPointX[1], x0 - gTeslameterGraphStep, 1e-9);
    EXPECT_NEAR(gTeslameterGraphPointX[299], x0 - 299 * gTeslameterGraphStep, 1e-6);
    EXPECT_EQ(gTeslameterGraphValues[0], 10);
    // The paper moves one step a sample and wraps after 500 points.
    const double cx = v->caroView()->frame().x();
    EXPECT_LE(cx, v->caroStartX());
    // The paper moves left by one step each sample and jumps back to caroStartX once it has gone
    // 500 points, so its position always falls within that window.
    EXPECT_GE(cx, v->caroStartX() - 500 - gTeslameterGraphStep);
    wait(0.2);
    const double next = v->caroView()->frame().x();
    // After one more sample it has either moved one step left or just wrapped back to its start.
    EXPECT_TRUE(std::fabs(next - (cx - gTeslameterGraphStep)) < 1e-6 || next == v->caroStartX());
}

TEST_F(Teslameter, EveryReadingIsLoggedInTheUnitShownAndExportedAsAZip) {
    const std::string savedLocale = std::setlocale(LC_NUMERIC, nullptr);
    // The locale is switched to show that the log still uses decimal points; if the locale is not
    // installed, setlocale fails and the test runs under the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma-decimal locale where there is one
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // Starting the log afresh leaves only the header, so the four samples below give exactly four
    // data rows.
    v->initDataFiles();
    sample(3, 0, 4);                   // a zero component
    // sqrt(20² + 40²) = sqrt(2000) = 44.72, logged as "44.7".
    sample(20, 0, -40);                // the simulator's resting field
    tapCenter(v->ledFrameView());      // milligauss from here
    // In mG: 123.4, -50.0 and 400.6, with magnitude sqrt(12.34² + 5² + 40.06²) = 42.21 µT, logged
    // as 422.1.
    sample(12.34, -5.0, 40.06);
    sample(0, 0, 0);
    // The previous locale is restored before any assertion can end the test early, so it does not
    // leak into later tests.
    std::setlocale(LC_NUMERIC, savedLocale.c_str());

    const std::string text = log();
    const auto rows = datalog::lines(text);
    ASSERT_EQ(rows.size(), 5u) << text;
    EXPECT_EQ(rows[0] + "\n", kHeader);
    for (const auto& row : rows) EXPECT_EQ(datalog::fields(row).size(), 7u) << row;
    const auto f1 = datalog::fields(rows[1]);
    EXPECT_EQ(f1[0], "2026:01:01");
    // Fields 2 to 6 hold X, Y, Z, the magnitude and the unit; the zero component is written as
    // "0.0", and the unit is the UTF-8 µT.
    EXPECT_EQ(std::vector<std::string>(f1.begin() + 2, f1.end()), (std::vector<std::string>{"3.0", "0.0", "4.0", "5.0", "\xC2\xB5T"}));
    EXPECT_EQ(datalog::fields(rows[2])[5], "44.7");
    const auto f3 = datalog::fields(rows[3]);
    EXPECT_EQ(std::vector<std::string>(f3.begin() + 2, f3.end()), (std::vector<std::string>{"123.4", "-50.0", "400.6", "422.1", "mG"}));
    EXPECT_EQ(datalog::fields(rows[4])[6], "mG");

    // The popup: export by mail.
    tapCenter(v->graphView());
    ASSERT_NE(v->actionPanel(), nullptr);
    EXPECT_FALSE(v->isRunning());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    EXPECT_NE(dump().find("TeslameterData.zip (application/zip"), std::string::npos);
    EXPECT_FALSE(v->isRunning());
    run("tap-view \"Send\"");
    wait(1);
    // Sampling starts again only once the mail is sent and the composer is gone.
    EXPECT_TRUE(v->isRunning());
    const std::vector<std::string> sent = Files::list(home.path() + "/Outbox");
    ASSERT_EQ(sent.size(), 1u);
    const std::string eml = testsupport::readFile(home.path() + "/Outbox/" + sent[0]);
    EXPECT_NE(eml.find("Subject: Tallyrig data"), std::string::npos);
    // The attachment is taken out of the .eml and written to a file so that the zip reader can
    // open it.
    testsupport::writeFile(home.file("mailed.zip"), datalog::emlAttachment(eml));
    auto entries = datalog::readZip(home.file("mailed.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "TeslameterData.csv");
    // The archived CSV begins with the log text read earlier; samples logged after that read may
    // follow it.
    EXPECT_EQ(entries->front().data.substr(0, text.size()), text);
}

TEST_F(Teslameter, ClearingTheGraphLeavesTheHeaderAndAnExportRightAfterSendsOnlyIt) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // Three samples fill the graph, so clearing it has something to remove.
    sample(10, 20, 30, 3);
    ASSERT_GT(gTeslameterGraphCount, 0);
    tapCenter(v->graphView());
    run("tap-view \"Clear Graph\"");
    wait(1);
    EXPECT_NE(dump().find("This will clear all the history."), std::string::npos);
    run("tap-view \"OK\"");
    // Cleared as OK is pressed; running again once the alert has faded out.
    EXPECT_EQ(gTeslameterGraphCount, 0);
    EXPECT_EQ(log(), kHeader);
    EXPECT_FALSE(v->isRunning());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return v->isRunning(); }, 2));
    // Once running again the log must still hold only the header, since no sample can have fallen
    // yet.
    EXPECT_EQ(log(), kHeader);
    EXPECT_EQ(gTeslameterGraphCount, 0);
    // Export at once: the popup pauses, so nothing else is logged.
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    run("tap-view \"Send\"");
    // The short wait is less than one sampling period, so the Outbox can be read before anything
    // more is logged.
    wait(0.05);
    const std::vector<std::string> sent = Files::list(home.path() + "/Outbox");
    ASSERT_EQ(sent.size(), 1u);
    testsupport::writeFile(home.file("mailed.zip"),
                           datalog::emlAttachment(testsupport::readFile(home.path() + "/Outbox/" + sent[0])));
    auto entries = datalog::readZip(home.file("mailed.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().data, kHeader);
    // "Close" resumes.
    tapCenter(v->graphView());
    EXPECT_FALSE(v->isRunning());
    // The panel's Close button exists only after its pop-in, so the tap waits for it.
    wait(0.5);  // the panel pops in
    run("tap-view \"Close\"");
    EXPECT_TRUE(v->isRunning());
}

TEST_F(Teslameter, AFailedExportSaysSoAndResumes) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // Without the CSV the export cannot build its archive, so it must show its failure alert, and
    // no mail may be written.
    Files::remove(home.path() + "/tmp/TeslameterData.csv");
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    EXPECT_NE(dump().find("could not be exported"), std::string::npos);
    EXPECT_FALSE(v->isRunning());
    run("tap-view \"OK\"");
    wait(1);
    EXPECT_TRUE(v->isRunning());
    EXPECT_TRUE(Files::list(home.path() + "/Outbox").empty());
}

TEST_F(Teslameter, WithoutAMailAccountTheAlertLeadsToMailSetUpAndResumes) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    testsupport::removeTree(home.path() + "/Outbox");
    // A plain file where the Outbox folder should be makes mail unavailable, so exporting shows
    // the no-account alert.
    testsupport::writeFile(home.path() + "/Outbox", "not a folder");
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    EXPECT_NE(dump().find("account on your device"), std::string::npos);
    run("tap-view \"Settings...\"");
    wait(1);
    // Settings... opens a mailto URL, recorded in the event log, and the teslameter resumes.
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("url mailto:").empty());
    EXPECT_TRUE(v->isRunning());
}

TEST_F(Teslameter, StaysPausedWhileAnyPopUpOrAlertIsOpenWhateverOrderTheyClose) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // Three samples at 300 µT leave the alarm ringing before the pop-ups open.
    sample(300, 0, 0, 3);  // above the threshold: the alarm rings
    ASSERT_TRUE(alarmPlaying());
    tapCenter(v->graphView());
    run("tap-view \"Clear Graph\"");
    wait(1);
    run("tap-view \"OK\"");
    // While the confirmation fades out, a quick tap on the graph opens the pop-up again: the
    // confirmation closes after it.
    tapCenter(v->graphView());
    ASSERT_NE(v->actionPanel(), nullptr);
    wait(2);
    ASSERT_NE(v->actionPanel(), nullptr);
    EXPECT_FALSE(v->isRunning());
    // Clearing emptied the log and history, and neither grew behind the pop-up: no sample was
    // taken while it was open.
    EXPECT_EQ(log(), kHeader);  // nothing sampled or logged behind the pop-up
    EXPECT_EQ(gTeslameterGraphCount, 0);
    EXPECT_FALSE(v->isAlarmShown());
    EXPECT_FALSE(alarmPlaying());
    // Closing the last one resumes.
    run("tap-view \"Close\"");
    EXPECT_TRUE(v->isRunning());
    wait(1);
    EXPECT_GT(gTeslameterGraphCount, 0);
    // The field is still 300 µT, so once sampling resumes the alarm rings again.
    EXPECT_TRUE(alarmPlaying());
    // A stopped teslameter stays stopped when its pop-up closes.
    tapCenter(v->startStopButton());
    tapCenter(v->graphView());
    run("tap-view \"Close\"");
    EXPECT_FALSE(v->isRunning());
}

// A magnitude beyond what the tape and the graph can draw is held at their ends; both draw on
// when the field comes back.
struct HugeCase {
    // Names the test instance.
    const char* name;
    // The X component of the field, in µT, fed to the simulator; Y and Z are zero.
    double x;
};

class TeslameterHuge : public Teslameter, public ::testing::WithParamInterface<HugeCase> {
protected:
    // The brightest pixel of the graph's line in a band of rows (graph points) left of the newest
    // point, from the window's frame.
    int lineBrightness(TeslameterView* v, double y0, double y1) {
        Window* w = app()->getMainWindow();
        const ImagePtr frame = w->render();
        const double s = w->scale();
        TeslameterGraphView* g = v->graphView();
        const double newest = g->bounds().width() - v->indexView()->frame().width();
        int best = 0;
        for (double y = std::max(0.0, y0); y <= std::min(g->bounds().height() - 1, y1); y += 0.5)
            for (double x = newest - 12; x < newest - 2; x += 0.5) {
                const Point p = g->convertPoint(Point(x, y), nullptr);
                const Image::Pixel px = frame->pixel(static_cast<int>(p.x * s), static_cast<int>(p.y * s));
                best = std::max<int>(best, std::min({px.r, px.g, px.b}));
            }
        return best;
    }
};

TEST_P(TeslameterHuge, TheTapeAndTheGraphHoldItAtTheirEndsAndDrawOnAfterwards) {
    // The alarm is turned off so that its overlay does not cover the graph while the line is
    // measured.
    gSettings.set(kSettingTeslameterAlertEnable, Value(false));  // no red overlay over the graph
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // Two samples at 50 µT first give the tape and graph a normal reading to leave from.
    sample(30, 40, 0, 2);
    sample(GetParam().x, 0, 0, 3);
    FakeScrollView* tape = v->tape();
    const TapeGeometry geometry = TapeGeometry::current();
    for (MeterView* t : {tape->visibleTape(), tape->spareTape()}) {
        // Both tape strips keep their normal width and a finite position, so the huge value never
        // reaches their geometry as NaN or infinity.
        EXPECT_DOUBLE_EQ(t->frame().width(), geometry.tapeWidth);
        EXPECT_TRUE(std::isfinite(t->frame().x()));
    }
    // The tape stands at its top end, its labels whole and positive.
    EXPECT_EQ(tape->visibleTape()->middleValue(), 100000);
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()),
                     geometry.pointsPerMicrotesla * (tape->minLevel() - 20 + geometry.pointerOffset - 100000));
    for (int i = 0; i < MeterView::kLabelCount; ++i) EXPECT_NE(tape->visibleTape()->label(i)->text()[0], '-');
    // The graph's line runs along its top edge.
    EXPECT_GT(lineBrightness(v, 0, 2), 70);  // the paper alone is about 20
    // The field comes back: the tape follows and the line is drawn at it.
    sample(30, 40, 0, 3);
    // Back at 50 µT, the tape's band again contains 50, and its offset and widths are the same as
    // for a normal reading.
    EXPECT_LE(tape->minLevel(), 50);
    EXPECT_GE(tape->maxLevel(), 50);
    EXPECT_DOUBLE_EQ(tape->tapeX(tape->visibleTape()),
                     geometry.pointsPerMicrotesla * (tape->minLevel() - 20 + geometry.pointerOffset - 50));
    for (MeterView* t : {tape->visibleTape(), tape->spareTape()}) EXPECT_DOUBLE_EQ(t->frame().width(), geometry.tapeWidth);
    // 50 µT sits at the graph's height less 50 times its points per µT, and the line must be
    // bright within two points of it.
    const double y50 = v->graphView()->bounds().height() - 50 * v->graphView()->pointsPerMicrotesla();
    EXPECT_GT(lineBrightness(v, y50 - 2, y50 + 2), 70);
    EXPECT_NE(v->valueLabel()->text(), "");
}

INSTANTIATE_TEST_SUITE_P(Magnitudes, TeslameterHuge,
                         ::testing::Values(HugeCase{"past_an_int", 3e10}, HugeCase{"1e17", 1e17}, HugeCase{"1e20", 1e20},
                                           HugeCase{"beyond_a_float", 1e39}),
                         testsupport::nameFrom(&HugeCase::name));

TEST_F(Teslameter, StartStopKeyAndTheShellsPauseAndResume) {
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    // The key shows the stop image while sampling and the start image once stopped.
    ASSERT_EQ(v->startStopButton()->debugImageName(), "teslameter_button_stop.png");
    tapCenter(v->startStopButton());
    EXPECT_FALSE(v->isRunning());
    EXPECT_FALSE(v->isUserRunning());
    EXPECT_EQ(v->startStopButton()->debugImageName(), "teslameter_button_start.png");
    const int count = gTeslameterGraphCount;
    wait(1);
    EXPECT_EQ(gTeslameterGraphCount, count);
    // Stopping by the key sets a user flag that resume respects, so only the key can start the
    // meter again.
    v->resume();  // the shell's resume keeps a stopped teslameter stopped
    EXPECT_FALSE(v->isRunning());
    tapCenter(v->startStopButton());
    EXPECT_TRUE(v->isRunning());
    wait(1);
    EXPECT_GT(gTeslameterGraphCount, count);
}

TEST_F(Teslameter, AnOutOfRangePeriodIsClampedNeverAZeroTimer) {
    // The sensitivity setting is the sampling period in seconds; values at or below zero are
    // raised to 0.1 s, so the timer never fires with a zero interval.
    gSettings.set(kSettingTeslameterSensitivity, Value(0.0f));
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->samplingPeriod(), 0.1);
    gSettings.set(kSettingTeslameterSensitivity, Value(-5.0f));
    // The period is read again on resume, so pause and resume make the new setting take effect.
    v->pause();
    v->resume();
    EXPECT_DOUBLE_EQ(v->samplingPeriod(), 0.1);
    gSettings.set(kSettingTeslameterSensitivity, Value(3.0f));
    v->pause();
    v->resume();
    // At the other end, 3 s is cut down to 0.5 s.
    EXPECT_DOUBLE_EQ(v->samplingPeriod(), 0.5);
}

TEST_F(Teslameter, WithoutAMagnetometerTheScreenSaysSoAndStaysInert) {
    // Only known sensors and the two states are understood.
    for (const char* bad : {"sensor barometer off", "sensor magnet maybe", "sensor magnet", "sensor magnet off now"}) {
        std::string out;
        EXPECT_FALSE(session->run(bad, &out)) << bad;
        EXPECT_NE(out.find("sensor"), std::string::npos) << out;
    }
    // The heading flag starts true, so the off command that follows is what turns the magnetometer
    // away.
    EXPECT_TRUE(Simulator::shared().headingAvailable);
    run("sensor magnet off");
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->isMagnetometerAvailable());
    EXPECT_FALSE(v->isRunning());
    run("expect \"Your device does not have this sensor!\"");
    // With no sensor the readouts show "NA", and the key, the graph tap and the unit tap all do
    // nothing.
    EXPECT_EQ(v->valueLabel()->text(), "NA");
    EXPECT_EQ(v->xyzLabel(0)->text(), "X: NA");
    EXPECT_EQ(v->xyzLabel(2)->text(), "Z: NA");
    EXPECT_EQ(v->startStopButton()->debugImageName(), "teslameter_button_start.png");
    tapCenter(v->startStopButton());
    EXPECT_FALSE(v->isRunning());
    tapCenter(v->graphView());
    EXPECT_EQ(v->actionPanel(), nullptr);
    tapCenter(v->ledFrameView());
    EXPECT_EQ(gSettings[kSettingTeslameterUnit].intValue(), 0);
    wait(2);
    // After two seconds, nothing has been logged or graphed.
    EXPECT_EQ(log(), kHeader);
    EXPECT_EQ(gTeslameterGraphCount, 0);
}

TEST_F(Teslameter, TurnsUpsideDownOnlyAndShowsItsHelp) {
    gSettings.set(kGeneralShowHelp, Value(true));
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    for (int tag = 9981; tag <= 9984; ++tag) EXPECT_NE(v->viewWithTag(tag), nullptr) << tag;
    EXPECT_EQ(v->viewWithTag(9985), nullptr);
    // Orientation 2 turns the view upside down, giving a = -1 and b = 0 in its transform.
    run("orientation 2");
    wait(1);
    EXPECT_EQ(v->orientation(), 2);
    EXPECT_NEAR(v->transform().b, 0, 1e-6);
    EXPECT_NEAR(v->transform().a, -1, 1e-6);
    // Orientation 3 is ignored, so the view stays in the orientation it had.
    run("orientation 3");
    wait(1);
    EXPECT_EQ(v->orientation(), 2);
    run("orientation 1");
    wait(1);
    EXPECT_NEAR(v->transform().a, 1, 1e-6);
}

// ---- Settings page ----

TEST_F(Teslameter, SettingsPageShowsTheKeysAndWritesThemClamped) {
    ASSERT_TRUE(hasSettingsPage("TeslameterSettingsView"));
    TeslameterView* v = open();
    ASSERT_NE(v, nullptr);
    gSettings.set(kSettingTeslameterAlertSound, Value("Sound 2.mp3"));
    auto page = std::dynamic_pointer_cast<TeslameterSettingsView>(makeSettingsPage("TeslameterSettingsView", Rect(0, 0, 375, 600)));
    ASSERT_NE(page, nullptr);
    app()->getMainWindow()->addSubview(page);
    wait(0.1);
    std::string d = dump();
    // The texts the page must show at its defaults: µT, 5 Hz, the alarm on at 200 µT, and the
    // sound set just above.
    for (const char* text : {"Unit Display", "Micro Tesla (\xC2\xB5T)", "Update Frequency", "5 Hz", "Alert Threshold", "Enable",
                             "Level (\xC2\xB5T)", "\"200\"", "Sound 2"})
        EXPECT_NE(d.find(text), std::string::npos) << text;
    ASSERT_EQ(page->currentSections().size(), 3u);
    // The alert section has three rows: the switch, the level and the sound.
    EXPECT_EQ(page->currentSections()[2].rows.size(), 3u);

    // The slider: 7.6 Hz stores 0.1316 s, shows 8 Hz and the graph's step follows at once.
    UICustomSlider* slider = page->sliderAt(1, 0);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimumValue(), 2);
    EXPECT_EQ(slider->maximumValue(), 10);
    slider->setValue(7.6f);
    slider->sendActionsForControlEvents(ControlEvent::ValueChanged);
    // 1 / 7.6 = 0.13158 s, shown rounded as 8 Hz.
    EXPECT_NEAR(gSettings[kSettingTeslameterSensitivity].doubleValue(), 0.1316, 1e-4);
    EXPECT_NE(dump().find("\"8 Hz\""), std::string::npos);
    // The step follows the new period at once: width / (7.6 * 30) points a sample.
    EXPECT_NEAR(gTeslameterGraphStep, (1 / 7.6f) * v->graphView()->bounds().width() / 30, 1e-4);

    // The threshold, typed in the unit shown.
    UICustomTextField* editor = page->thresholdEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText("5");
    page->textFieldDidEndEditing(*editor);
    // 5 µT is below the smallest threshold, so it is raised to 30, and both the editor and the
    // threshold line show the raised value.
    EXPECT_FLOAT_EQ(gSettings[kSettingTeslameterAlertThreshold].floatValue(), 30);
    EXPECT_EQ(editor->text(), "30");
    EXPECT_DOUBLE_EQ(v->thresholdLine()->frame().y(), std::round(v->graphView()->bounds().height() - 30));
    gSettings.set(kSettingTeslameterUnit, Value(1));
    page->refreshData();
    EXPECT_NE(dump().find("Level (mG)"), std::string::npos);
    editor = page->thresholdEditor();
    editor->setText("2500");
    page->textFieldDidEndEditing(*editor);
    // In mG the typed 2500 is divided by ten and stored as 250 µT, while the editor still shows
    // 2500.
    EXPECT_FLOAT_EQ(gSettings[kSettingTeslameterAlertThreshold].floatValue(), 250);
    EXPECT_EQ(editor->text(), "2500");

    // 32 characters take no more, but a deletion.
    editor->setText(std::string(32, '1'));
    // At 32 characters an insertion is refused, but a deletion is allowed; below 32, an insertion
    // is allowed.
    EXPECT_FALSE(page->shouldChangeCharactersInRange(*editor, TextRange{32, 0}, "1"));
    EXPECT_TRUE(page->shouldChangeCharactersInRange(*editor, TextRange{31, 1}, ""));
    editor->setText(std::string(31, '1'));
    EXPECT_TRUE(page->shouldChangeCharactersInRange(*editor, TextRange{31, 0}, "1"));

    // The list rows open their pickers.
    std::vector<Value> pickers;
    ObserverToken picker = NotificationCenter::defaultCenter().addObserver(
        kNotifyOpenUnitPicker, [&](const Notification& n) { pickers.push_back(n.object); });
    // The unit row and the sound row each post the picker notification, and its object carries the
    // picker type and the title.
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath{0, 0});
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath{2, 2});
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0]["pickerType"].intValue(), 28);
    EXPECT_EQ(pickers[0]["title"].stringValue(), "Unit");
    EXPECT_EQ(pickers[1]["pickerType"].intValue(), 29);
    EXPECT_EQ(pickers[1]["title"].stringValue(), "Alert Sound");

    // Alarm off: the level and sound rows and the threshold line go at once.
    UICustomSwitch* toggle = page->switchAt(2, 0);
    ASSERT_NE(toggle, nullptr);
    // Turning the alarm off removes the level and sound rows from the section and the line from
    // the graph at once, without a separate notification.
    toggle->setOn(false);
    toggle->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_FALSE(gSettings[kSettingTeslameterAlertEnable].boolValue());
    EXPECT_EQ(page->currentSections()[2].rows.size(), 1u);
    EXPECT_EQ(v->thresholdLine(), nullptr);
    page->removeFromSuperview();
}

TEST(TeslameterSettingsPage, TypedThresholdsAreClampedInTheirUnit) {
    struct Case {
        const char* text;
        int unit;
        float stored;
        const char* shown;
    } cases[] = {
        {"5", 0, 30, "30"},           {"2500", 1, 250, "2500"},          {"", 0, 30, "30"},
        {"", 1, 30, "300"},           {"loud", 0, 30, "30"},             {"1000000", 0, 99999, "99999"},
        {"1000000", 1, 99999.9f, "999999"}, {"250.5", 0, 250.5f, "250"}, {"12,5", 1, 30, "300"},
        {" 450", 0, 450, "450"},      {"-20", 0, 30, "30"},
    };
    for (const auto& c : cases) {
        // Each case is traced with its text and unit, so a failure names the case.
        SCOPED_TRACE(std::string(c.text) + (c.unit ? " mG" : " uT"));
        // Each text is turned into a stored value in µT and that value back into text in the same
        // unit. Empty, non-numeric and negative inputs fall back to 30 µT, shown as "300" in mG.
        // Values are capped at 99999 in µT and 99999.9 µT in mG. "12,5" is not read as 12.5. The
        // leading space in " 450" is allowed, and 250.5 is stored whole but shown without
        // decimals.
        const float t = TeslameterSettingsView::thresholdFromText(c.text, c.unit);
        EXPECT_FLOAT_EQ(t, c.stored);
        EXPECT_EQ(TeslameterSettingsView::thresholdText(t, c.unit), c.shown);
    }
}


// The graph on every device class. The threshold line with its caption keeps off the X/Y/Z readings:
// at the default 200 uT (within the tablet's graph, whose paper is drawn twice as large) and at
// a threshold right at the readings' height. Where it would cross them it starts beyond them,
// still at the threshold's height and still ending at the scale column.
struct ThresholdCase {
    // Device class name, also used as the test instance's name.
    const char* name;
};

class TeslameterGraphFace : public ::testing::TestWithParam<ThresholdCase> {
protected:
    // Opens the teslameter on the named device class before each test.
    void SetUp() override { ASSERT_TRUE(tool.open(kToolTeslameter, GetParam().name)); }
    // Each reading's text as it shows, in window points.
    static std::vector<Rect> readings(TeslameterView* v) {
        // The rectangles cover only the measured text, not the whole label, so a line running
        // beside a short reading does not count as crossing it.
        std::vector<Rect> out;
        for (int i = 0; i < 3; ++i) {
            Label* l = v->xyzLabel(i);
            const Rect text(0, 0, l->font().measure(l->text()).width, l->bounds().height());
            out.push_back(l->convertRect(text, nullptr));
        }
        return out;
    }
    void expectClear(TeslameterView* v, double threshold) {
        ThresholdLineView* line = v->thresholdLine();
        ASSERT_NE(line, nullptr);
        TeslameterGraphView* g = v->graphView();
        // Both rectangles are in window coordinates, the same as the readings'.
        const Rect lineSeen = line->convertRect(line->bounds(), nullptr);
        const Rect captionSeen = line->caption()->convertRect(line->caption()->bounds(), nullptr);
        for (const Rect& r : readings(v)) {
            EXPECT_FALSE(lineSeen.intersects(r)) << "line " << testsupport::rectText(lineSeen) << " over " << testsupport::rectText(r);
            EXPECT_FALSE(captionSeen.intersects(r)) << "caption " << testsupport::rectText(captionSeen) << " over "
                                                    << testsupport::rectText(r);
        }
        // The line stays at the threshold's height, gridHeight / 20 points per µT from the bottom,
        // and still ends at the scale column, even where it has to start further right to clear
        // the readings.
        EXPECT_DOUBLE_EQ(line->frame().y(), std::round(g->bounds().height() - threshold * g->getGridHeight() / 20.0));
        EXPECT_DOUBLE_EQ(line->frame().maxX(), g->frame().width() - v->indexView()->frame().width());
        EXPECT_GT(line->frame().width(), 0);
    }

    testsupport::ToolOnDevice tool;
};

TEST_P(TeslameterGraphFace, TheThresholdLineKeepsOffTheXYZReadings) {
    auto* v = tool.as<TeslameterView>();
    ASSERT_NE(v, nullptr);
    tool.run("magnet 20 -30.5 40");
    tool.wait(1);
    ASSERT_EQ(v->xyzLabel(1)->text(), "Y:   -30.5");
    {
        SCOPED_TRACE("200 uT");
        expectClear(v, 200);
    }
    // A threshold whose line would run through the middle reading.
    TeslameterGraphView* g = v->graphView();
    const double middle = v->xyzLabel(1)->frame().midY();
    // Inverts the line's height formula so that the threshold sits at the middle reading's centre.
    const double t = (g->bounds().height() - middle) * 20.0 / g->getGridHeight();
    gSettings.set(kSettingTeslameterAlertThreshold, Value(static_cast<float>(t)));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
    {
        SCOPED_TRACE("at the readings");
        expectClear(v, static_cast<float>(t));
    }
    // Longer readings (the milligauss unit) push it on.
    tool.run("magnet 2000 -3000.5 4000");
    gSettings.set(kSettingTeslameterAlertEnable, Value(true));
    gSettings.set(kSettingTeslameterUnit, Value(1));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
    tool.wait(1);
    ASSERT_EQ(v->xyzLabel(1)->text(), "Y:   -30005.0");
    {
        SCOPED_TRACE("long readings");
        expectClear(v, static_cast<float>(t));
    }
}

// Every number of the scale column shows whole, the 0 on the bottom edge and the highest
// one near the top too, each beside its line.
TEST_P(TeslameterGraphFace, EveryScaleNumberShowsWholeBesideItsLine) {
    auto* v = tool.as<TeslameterView>();
    ASSERT_NE(v, nullptr);
    Window* w = tool.app()->getMainWindow();
    const ImagePtr frame = w->render();
    TeslameterIndexView* column = v->indexView();
    const double h = column->bounds().height(), q = v->graphView()->getGridHeight();
    ASSERT_GE(column->labelCount(), 5);
    for (int d = 0; d < column->labelCount(); ++d) {
        // Each label's digits must fit inside the column, from its top to its bottom.
        const Rect digits = column->digitsRect(d);
        EXPECT_GE(digits.minY(), 0) << d;
        EXPECT_LE(digits.maxY(), h) << d;
        // Beside its line: the line runs through the digits or touches them.
        const double line = h - q * d;
        EXPECT_LE(std::min(std::abs(digits.minY() - line), std::abs(digits.maxY() - line)),
                  digits.minY() <= line && line <= digits.maxY() ? 1e9 : 1.0)
            << d;
    }
    // The 0 shows: its digit's lower half is drawn too.
    const Rect zero = column->convertRect(column->digitsRect(0), nullptr);
    const Rect lower(zero.x(), zero.midY(), zero.width(), zero.height() / 2);
    int bright = 0;
    for (double y = lower.minY(); y < lower.maxY(); y += 0.5)
        for (double x = lower.minX(); x < lower.maxX(); x += 0.5)
            if (frame->pixel(int(x * w->scale()), int(y * w->scale())).b > 60) ++bright;
    EXPECT_GT(bright, 4);
}

INSTANTIATE_TEST_SUITE_P(Devices, TeslameterGraphFace,
                         ::testing::Values(ThresholdCase{"iphone"}, ThresholdCase{"iphone5"}, ThresholdCase{"iphone6"},
                                           ThresholdCase{"iphone6plus"}, ThresholdCase{"ipad"}),
                         testsupport::nameFrom(&ThresholdCase::name));

}  // namespace
