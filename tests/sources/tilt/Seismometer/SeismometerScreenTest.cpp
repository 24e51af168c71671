// The seismometer in the program, headless on a manual clock: samples fed through the
// simulator, the screen tapped as a person would, and the log, archive, mail and sounds read back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Globals.h"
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
#include "support/FileFaults.h"
#include "support/HelpBubbleChecks.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "tests/sources/tilt/Seismometer/SeismometerTestSupport.h"
#include "tilt/Seismometer/SeismometerDataLog.h"
#include "tilt/Seismometer/SeismometerSettingsView.h"
#include "tilt/Seismometer/SeismometerView.h"

namespace {

// Every fresh log is expected to begin with this header.
constexpr const char* kHeader = "Date,Time,X-Axis,Y-Axis,Z-Axis\n";

// Each test launches the whole program headless in its own temporary home. The simulator feeds
// gravity to the accelerometer, and the manual run loop moves time only through wait().
class Seismometer : public ::testing::Test {
protected:
    // The settings file is written before launch so the program reads it at start.
    void SetUp() override {
        Log::setQuiet(true);
        seismo::useUtc();
        Paths::setHome(home.path());
        // The seismometer is the remembered instrument, so the menu opens on it.
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>5</integer></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        // Gravity starts at rest, so the first samples carry no jolt.
        Simulator::shared().setGravity(0, 0, -1);
        gSettings.set(kSettingSeismometerFrequency, Value(20.0f));  // one sample every 0.05 s
    }
    void TearDown() override {
        // The session is closed before the simulator and globals are reset, so the program does
        // not see the simulator change under it.
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    // Returns null if the delegate is not a TallyrigAppDelegate.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    void wait(double s) { RunLoop::main().runFor(s); }
    // Confirms the instrument on the menu as a person would.
    SeismometerView* open() {
        // Waits 2 s for the menu, taps its OK image, then waits 3 s for the instrument to come up.
        // A null result is recorded as a failure and returned.
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<SeismometerView*>(app()->toolView(kToolSeismometer));
        EXPECT_NE(v, nullptr);
        return v;
    }
    // Samples arrive every 0.05 s; each call lets exactly n of them through with this gravity.
    void feed(double x, double y, double z, int n = 1) {
        Simulator::shared().setGravity(x, y, z);
        wait(0.05 * n);
    }
    // Lets the warm-up pass with the device at rest.
    void warmUp() { feed(0, 0, -1, SeismometerView::kWarmUpSamples + 20); }
    // The point is converted from view to window coordinates, and Began and Ended go out at the
    // same instant with touch id 1. runPending lets the handlers act before the call returns.
    void tap(View* view, Point local) {
        Window* w = app()->getMainWindow();
        const Point p = view->convertPoint(local, nullptr);
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    void tapCenter(View* view) { tap(view, Point(view->bounds().midX(), view->bounds().midY())); }
    // A single Moved event jumps straight from start to end, under touch id 2.
    void drag(View* view, Point from, Point to) {
        Window* w = app()->getMainWindow();
        const Point a = view->convertPoint(from, nullptr), b = view->convertPoint(to, nullptr);
        w->sendTouch(TouchPhase::Began, a, RunLoop::main().now(), 2);
        w->sendTouch(TouchPhase::Moved, b, RunLoop::main().now(), 2);
        w->sendTouch(TouchPhase::Ended, b, RunLoop::main().now(), 2);
        RunLoop::main().runPending();
    }
    // On failure, the command and its output are reported. The result is also returned for callers
    // that branch on it.
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    // Unlike run(), a failed dump is not reported and only yields what was written to out.
    std::string dump() {
        std::string out;
        session->run("dump", &out);
        return out;
    }
    std::string log() { return testsupport::readFile(SeismometerDataLog::logPath()); }
    // Counts every play event on the alarm track, whatever its file name.
    size_t alarmPlays() const { return EventLog::shared().textsWithPrefix("sound play seismometer/seismometer_alarm/").size(); }
    // Events not on the alarm track are skipped. With no alarm event at all, the result is false.
    bool alarmPlaying() const {
        // The last alarm-track event decides.
        const auto& entries = EventLog::shared().entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->text.find("seismometer/seismometer_alarm/") == std::string::npos) continue;
            return it->text.rfind("sound play", 0) == 0;
        }
        return false;
    }
    // A record of the X axis whose deflection on the linear scale is exactly `points` (or the
    // nearest float above it when `above`).
    static AccelerationSample recordAt(float points, bool above) {
        AccelerationSample s;
        s.monitor = 1;
        float g = static_cast<float>(points / GraphView::kPointsPerG);
        for (int i = 0; i < 200; ++i) {
            s.x = g;
            const float v = GraphView::deflection(s, false, false);
            if (!above && v == points) return s;
            if (above && v > points) return s;
            g = v < points ? std::nextafter(g, 1.0f) : (above ? std::nextafter(g, 1.0f) : std::nextafter(g, 0.0f));
        }
        ADD_FAILURE() << "no record at " << points;
        return s;
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// The stale log and archive planted here must be replaced on open. At 37.5 Hz the interval is 1 /
// 37.5 ≈ 0.02667 s. After the settings notification, 100 Hz gives 0.01 s without reopening.
TEST_F(Seismometer, OpeningStartsAFreshLogAndSamplesAtTheSetRate) {
    testsupport::writeFile(home.path() + "/tmp/SeismometerData.csv", "old\n");
    testsupport::writeFile(home.path() + "/tmp/SeismometerData.zip", "old");
    gSettings.set(kSettingSeismometerFrequency, Value(37.5f));
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(Files::exists(SeismometerDataLog::archivePath()));
    EXPECT_TRUE(v->isAccelerometerActive());
    EXPECT_NEAR(v->sampleInterval(), 1 / 37.5, 1e-9);
    EXPECT_EQ(v->tag(), kToolViewTag);
    // The settings page changes the rate at once.
    gSettings.set(kSettingSeismometerFrequency, Value(100.0f));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
    EXPECT_NEAR(v->sampleInterval(), 0.01, 1e-9);
}

TEST_F(Seismometer, WarmUpSamplesAreLoggedButNotDrawnAndTheLogHoldsRawValues) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    // A clear begins a new log and a new warm-up (11 samples, at 20 a second here).
    tapCenter(v->graphView());
    run("tap-view \"Clear Graph\"");
    wait(1);
    run("tap-view \"OK\"");
    ASSERT_LT(v->sampleCount(), SeismometerView::kWarmUpSamples);
    int steps = 0;
    // Each step moves X up by 0.01 g for one sample and checks the graph is still empty. The
    // 20-step cap ends the loop if the warm-up never completes.
    while (v->sampleCount() < SeismometerView::kWarmUpSamples && steps < 20) {
        Simulator::shared().setGravity(0.01 * steps, 0, -1);
        wait(0.05);  // one sample
        ++steps;
        EXPECT_EQ(v->graphView()->pointer(), 0);
    }
    // Every warm-up sample is in the log (the first came as the clear's alert closed), the
    // newest with the last step's raw value.
    std::vector<std::string> rows = seismo::lines(log());
    ASSERT_EQ(rows.size(), 1u + SeismometerView::kWarmUpSamples);
    EXPECT_EQ(rows[0] + "\n", kHeader);
    char last[16];
    // The log keeps the raw value, so the last row's X field must be the last step's 0.01 × (steps
    // − 1) with three decimals.
    std::snprintf(last, sizeof last, "%.3f", 0.01 * (steps - 1));
    EXPECT_EQ(seismo::fields(rows.back()).size(), 5u);
    EXPECT_EQ(seismo::fields(rows.back())[2], last);
    EXPECT_EQ(seismo::fields(rows.back())[4], "-1.000");
    // One more sample ends the warm-up, and the first record is drawn.
    wait(0.05);
    EXPECT_EQ(v->graphView()->pointer(), 1);
}

TEST_F(Seismometer, CsvRowsForAFixedSequenceWithAnAxisOff) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    // The half-interval wait puts t0 midway between samples, so each later sample lands exactly
    // 0.025 s after a step boundary.
    wait(0.025);
    v->toggleAxisY();  // Y off
    // Restarts the log so it holds only the header and the three rows fed below.
    v->initDataFiles();
    const double t0 = RunLoop::main().now();
    feed(0.1234, 0.5, -0.98765);
    feed(-0.0004, 0.5, 1.23456);
    feed(0, 0, 0);
    // Samples fall on the 0.05 s grid after t0.
    const double t1 = t0 + 0.025, t2 = t1 + 0.05, t3 = t2 + 0.05;
    EXPECT_EQ(log(), std::string(kHeader) + SeismometerDataLog::row(t1, 0.1234, 0, -0.98765, true, false, true) +
                         SeismometerDataLog::row(t2, -0.0004, 0, 1.23456, true, false, true) +
                         SeismometerDataLog::row(t3, 0, 0, 0, true, false, true));
    const auto rows = seismo::lines(log());
    ASSERT_EQ(rows.size(), 4u);
    // Characters 11 to 22 of a row are its time field, right after the 10-character date and its
    // comma.
    EXPECT_EQ(seismo::fields(rows[1]), (std::vector<std::string>{"2026:01:01", rows[1].substr(11, 12), "0.123", "", "-0.988"}));
    EXPECT_EQ(seismo::fields(rows[2])[2], "-0.000");
    EXPECT_EQ(seismo::fields(rows[2])[4], "1.235");

    // With every axis off nothing is logged; the beam fades and the pen stops.
    v->toggleAxisX();
    v->toggleAxisZ();
    wait(0.3);
    EXPECT_FALSE(v->isMachineReady());
    EXPECT_EQ(v->laser()->alpha(), 0.0);
    const std::string before = log();
    feed(0.3, 0.3, 0.3, 5);
    EXPECT_EQ(log(), before);
}

// After warm-up at rest, a 0.2 g jolt on X is expected to record 0.2 − 0.6 × 0.2 = 0.08. The
// lamp's horizontal translation must equal that record's deflection in points, and the paper
// offset must stay within one repeat length above zero.
TEST_F(Seismometer, TraceFollowsTheHighPassedSamplesAndTheLampSwings) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    warmUp();
    const int before = v->graphView()->pointer();
    feed(0.2, 0, -1);  // a jolt along X
    ASSERT_EQ(v->graphView()->pointer(), before + 1);
    const AccelerationSample& last = v->graphView()->record(before);
    EXPECT_EQ(last.monitor, 7);
    EXPECT_NEAR(last.x, 0.2 - 0.6 * 0.2, 1e-9);  // the estimate had settled at 0 on X
    EXPECT_TRUE(v->isMachineReady());
    const float deflection = GraphView::calculateValueFromAcceleration(&last);
    EXPECT_NEAR(v->laserLamp()->layerTransform().m41, deflection, 1e-3);
    // The paper moved down one row pitch (or wrapped by the repeat length).
    const double p = v->graphView()->getBackgroundPassLength();
    EXPECT_GT(p, 0);
    EXPECT_LE(v->paperView()->frame().y(), 0);
    EXPECT_GE(v->paperView()->frame().y(), -v->paperRepeatLength());
}

TEST_F(Seismometer, StoppedRecorderIgnoresSamplesAndDragsThroughItsHistory) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    warmUp();
    // Adds 200 more samples, so at least 151 records exist for the drags below.
    feed(0, 0, -1, 200);
    const int n = v->graphView()->pointer();
    ASSERT_GE(n, 151);
    // The start/stop button locks the recorder and turns the accelerometer off, so the next ten
    // samples add nothing.
    tapCenter(v->startStopButton());
    EXPECT_TRUE(v->isLocked());
    EXPECT_FALSE(v->isAccelerometerActive());
    feed(0.5, 0, -1, 10);
    EXPECT_EQ(v->graphView()->pointer(), n);

    // Drag up by 20 rows: 20 records older at the top.
    GraphView* g = v->graphView();
    const double p = g->getBackgroundPassLength();
    std::vector<double> moves;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        kNotifyMoveGraph, [&](const Notification& note) { moves.push_back(note.object.doubleValue()); });
    const double paperBefore = v->paperView()->frame().y();
    // Dragging 20 pass lengths upward moves the drawn window back 20 records. It posts one move of
    // −20 × p and shifts the paper within its repeat range.
    drag(g, Point(100, 100 + 20 * p), Point(100, 100));
    EXPECT_EQ(g->drawPointer(), n - 20);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NEAR(moves[0], -20 * p, 1e-3);
    const double paperAfter = v->paperView()->frame().y();
    EXPECT_LT(paperAfter, 0);
    EXPECT_GE(paperAfter, -v->paperRepeatLength());
    EXPECT_NE(paperAfter, paperBefore);
    // Far beyond the oldest: the top row stops at record 149.
    for (int i = 0; i < 4; ++i) drag(g, Point(100, g->bounds().height() - 1), Point(100, 1));
    EXPECT_EQ(g->drawPointer(), 150);

    // Going to the menu and back keeps it stopped with the start face.
    v->pause();
    v->resume();
    EXPECT_FALSE(v->isAccelerometerActive());
    // Starting again goes back to the newest sample.
    tapCenter(v->startStopButton());
    EXPECT_FALSE(v->isLocked());
    EXPECT_TRUE(v->isAccelerometerActive());
    EXPECT_EQ(g->drawPointer(), g->pointer());
}

// The countdown shows 3, 2, 1, 0, and crossings fed during it neither ring nor show a Stop button.
// Arming happens one second after the 0. A record at exactly 20 points stays quiet, while one just
// above it rings, so the comparison is strict.
TEST_F(Seismometer, AlarmArmsAfterTheCountdownAndRingsOnlyAboveItsThreshold) {
    gSettings.set(kGeneralSoundEnable, Value(false));  // the alarm track ignores it
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    warmUp();
    EXPECT_EQ(v->alarmLine(), nullptr);
    tapCenter(v->alarmButton());
    EXPECT_TRUE(gSettings[kSettingSeismometerAlarmEnable].boolValue());
    ASSERT_NE(v->alarmLine(), nullptr);
    ASSERT_NE(v->countdownClock(), nullptr);
    std::vector<std::string> shown{v->countdownClock()->digitLabel()->text()};
    for (int i = 0; i < 3; ++i) {
        // A crossing during the countdown does not ring.
        AccelerationSample big = recordAt(100, true);
        v->updateAcceleration(&big);
        wait(1.0);
        shown.push_back(v->countdownClock()->digitLabel()->text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_FALSE(v->isAlarmReady());
    EXPECT_EQ(v->stopButton(), nullptr);
    EXPECT_EQ(alarmPlays(), 0u);
    wait(1.0);
    EXPECT_EQ(v->countdownClock(), nullptr);
    EXPECT_TRUE(v->isAlarmReady());

    // Exactly at the threshold (20 points, linear, level High, phone) it stays quiet.
    AccelerationSample at = recordAt(20, false);
    ASSERT_EQ(GraphView::deflection(at, false, false), 20.0f);
    v->updateAcceleration(&at);
    EXPECT_EQ(v->stopButton(), nullptr);
    EXPECT_EQ(alarmPlays(), 0u);
    AccelerationSample above = recordAt(20.01f, true);
    v->updateAcceleration(&above);
    ASSERT_NE(v->stopButton(), nullptr);
    EXPECT_TRUE(alarmPlaying());
    EXPECT_NE(dump().find("Stop"), std::string::npos);

    // Stop silences it and stays armed: the next crossing rings again.
    run("tap-view \"Stop\"");
    EXPECT_EQ(v->stopButton(), nullptr);
    EXPECT_FALSE(alarmPlaying());
    EXPECT_TRUE(v->isAlarmReady());
    v->updateAcceleration(&above);
    EXPECT_NE(v->stopButton(), nullptr);
    EXPECT_TRUE(alarmPlaying());

    // Turning the alarm off stops everything and disarms.
    tapCenter(v->alarmButton());
    EXPECT_EQ(v->stopButton(), nullptr);
    EXPECT_EQ(v->alarmLine(), nullptr);
    EXPECT_FALSE(alarmPlaying());
    EXPECT_FALSE(v->isAlarmReady());
    v->updateAcceleration(&above);
    EXPECT_EQ(v->stopButton(), nullptr);
}

// A stored level out of its range (a hand-edited settings file) is limited into it alike for
// the alarm, its lines and the settings page: 7 rings at the low level, and the page says "Low".
TEST_F(Seismometer, AStoredLevelOutOfRangeRingsAtTheLevelThePageShows) {
    // Level 7 must act as the highest level, 2. Its threshold is 60 points, so the lines stand 2 ×
    // 60 apart, and 60 exactly is quiet while just above rings.
    gSettings.set(kSettingSeismometerAlarmLevel, Value(7));
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    warmUp();
    tapCenter(v->alarmButton());
    wait(4.0);  // the countdown
    ASSERT_TRUE(v->isAlarmReady());
    ASSERT_NE(v->alarmLine(), nullptr);
    const std::vector<double> xs = v->alarmLine()->lineXs();
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_DOUBLE_EQ(xs[1] - xs[0], 2 * 60.0);  // the lines of the low level
    AccelerationSample at = recordAt(60, false);
    v->updateAcceleration(&at);
    EXPECT_EQ(v->stopButton(), nullptr);
    AccelerationSample above = recordAt(60.01f, true);
    v->updateAcceleration(&above);
    EXPECT_NE(v->stopButton(), nullptr);

    // The settings page must show the limited level as "Low" and never "High".
    auto page = makeSettingsPage("SeismometerSettingsView", Rect(0, 0, 375, 600));
    ASSERT_NE(page, nullptr);
    app()->getMainWindow()->addSubview(page);
    wait(0.1);
    const std::string d = dump();
    EXPECT_NE(d.find("\"Low\""), std::string::npos) << d;
    EXPECT_EQ(d.find("\"High\""), std::string::npos) << d;
}

// A pause one second into the countdown arms the alarm at once. After resume the clock is still
// shown, but a 30-point record already rings. Five seconds later the clock is gone, and a pause
// stops the ringing.
TEST_F(Seismometer, GoingToTheMenuDuringTheCountdownArmsAtOnce) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    warmUp();
    tapCenter(v->alarmButton());
    wait(1.0);
    v->pause();
    EXPECT_TRUE(v->isAlarmReady());
    v->resume();
    EXPECT_NE(v->countdownClock(), nullptr);  // still visible
    AccelerationSample above = recordAt(30, true);
    v->updateAcceleration(&above);
    EXPECT_NE(v->stopButton(), nullptr);
    wait(5);
    EXPECT_EQ(v->countdownClock(), nullptr);
    // Pausing silences the ringing alarm.
    v->pause();
    EXPECT_EQ(v->stopButton(), nullptr);
    EXPECT_FALSE(alarmPlaying());
}

TEST_F(Seismometer, SwitchingAwayDuringTheCountdownNeverCallsTheReleasedView) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    tapCenter(v->alarmButton());
    // The extra owner keeps the clock alive after the instrument view is released, so its state
    // can be read.
    std::shared_ptr<View> clock = v->countdownClock()->shared_from_this();  // held elsewhere too
    auto* countdown = static_cast<CountDownClockView*>(clock.get());
    // Switching to another tool must cut the clock's delegate and stop its count. After six more
    // seconds, no stamp date has been recorded.
    app()->precreateTool(Value(kToolSpiritLevel));
    wait(1);
    EXPECT_EQ(dynamic_cast<SeismometerView*>(app()->toolView(kToolSeismometer)), nullptr);
    EXPECT_EQ(countdown->delegate(), nullptr);
    EXPECT_FALSE(countdown->isCounting());
    wait(6);
    EXPECT_FALSE(seismometerLastStampDate().has_value());
}

TEST_F(Seismometer, TimeMarksAboutOncePerSecondNeverCloserThanOneSecond) {
    gSettings.set(kSettingSeismometerFrequency, Value(30.0f));
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    // 300 steps of 0.05 s make 15 s; at 30 Hz that is about 450 samples.
    feed(0, 0, -1, 60 * 5);  // 15 s at 30 Hz (the grid is 1/30 s, fed in 0.05 s steps)
    GraphView* g = v->graphView();
    std::vector<int> stamped;
    // A record counts as stamped when its timestamp text is not empty. At least 12 stamps must
    // appear, at least 30 records apart, that is one second at 30 Hz, and each stamp is 8
    // characters.
    for (int i = 0; i < g->pointer(); ++i)
        if (g->record(i).timestamp[0]) stamped.push_back(i);
    ASSERT_GE(stamped.size(), 12u);
    for (size_t i = 1; i < stamped.size(); ++i) EXPECT_GE(stamped[i] - stamped[i - 1], 30);
    EXPECT_EQ(std::string(g->record(stamped[0]).timestamp).size(), 8u);
}

// The graph tap opens the panel and pauses the instrument. Export closes the panel and shows the
// composer with the subject and the zip attachment. Send resumes the instrument and leaves one
// message in the Outbox.
TEST_F(Seismometer, ExportMailsAZipWithOneEntryAndResumes) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    feed(0.1, 0.2, -0.9, 5);
    // A tap on the graph opens the panel and pauses.
    tapCenter(v->graphView());
    ASSERT_NE(v->actionPanel(), nullptr);
    EXPECT_FALSE(v->isAccelerometerActive());
    run("tap-view \"Export Data via Email\"");
    EXPECT_EQ(v->actionPanel(), nullptr);
    wait(1);
    const std::string sheet = dump();
    EXPECT_NE(sheet.find("Tallyrig data"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("SeismometerData.zip (application/zip"), std::string::npos) << sheet;
    EXPECT_FALSE(v->isAccelerometerActive());  // paused while composing
    // The log is captured before Send so it can be compared with the mailed copy. The body's count
    // is the newline count minus the header line.
    const std::string logged = log();
    run("tap-view \"Send\"");
    wait(1);
    EXPECT_TRUE(v->isAccelerometerActive());

    const std::vector<std::string> sent = Files::list(home.path() + "/Outbox");
    ASSERT_EQ(sent.size(), 1u);
    const std::string eml = testsupport::readFile(home.path() + "/Outbox/" + sent[0]);
    EXPECT_NE(eml.find("Subject: Tallyrig data"), std::string::npos);
    EXPECT_NE(eml.find("Thanks for using Tallyrig."), std::string::npos);
    size_t rows = 0;
    for (char c : logged) rows += c == '\n';
    EXPECT_NE(eml.find("The log holds " + std::to_string(rows - 1) + " rows."), std::string::npos) << eml;
    EXPECT_NE(eml.find("application/zip"), std::string::npos);
    // The attachment is decoded to a file, then unzipped. It must hold one entry equal to the log
    // captured before sending, starting with the header.
    testsupport::writeFile(home.file("mailed.zip"), seismo::emlAttachment(eml));
    auto entries = seismo::readZip(home.file("mailed.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "SeismometerData.csv");
    EXPECT_EQ(entries->front().data, logged);
    EXPECT_EQ(entries->front().data.rfind(kHeader, 0), 0u);
}

// A full disk: the first row that cannot be written brings an alert (the instrument pauses under
// it); later failures say nothing more, and rows go in again once there is room.
TEST_F(Seismometer, ALogRowThatCannotBeWrittenIsToldOnceAndLoggingCarriesOn) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    feed(0, 0, -1, 5);
    const std::string before = log();
    {
        // While this guard lives, writes under tmp fail with ENOSPC. The first failed row raises
        // the alert and pauses the instrument. Ten more failures after OK raise no second alert.
        testsupport::WriteFailure full(home.path() + "/tmp", ENOSPC);
        feed(0.1, 0, -1, 1);
        wait(0.5);  // the alert pops in
        EXPECT_NE(dump().find("could not be written to the log"), std::string::npos);
        EXPECT_FALSE(v->isAccelerometerActive());
        run("tap-view \"OK\"");
        wait(1);
        EXPECT_TRUE(v->isAccelerometerActive());
        feed(0.1, 0, -1, 10);
        EXPECT_EQ(dump().find("could not be written to the log"), std::string::npos);
        EXPECT_TRUE(v->isAccelerometerActive());
    }
    // Once the guard is gone, the failed rows are absent, and the next four samples append exactly
    // four rows after the old content.
    EXPECT_EQ(log(), before);  // nothing half-written
    feed(0, 0, -1, 4);
    const std::string after = log();
    ASSERT_EQ(after.rfind(before, 0), 0u);
    size_t newRows = 0;
    for (size_t i = before.size(); i < after.size(); ++i) newRows += after[i] == '\n';
    EXPECT_EQ(newRows, 4u);
}

// The bound keeps an export of the fullest rows under 3 MB of text.
TEST(SeismometerLogBound, TheNewestRowsKeptStayUnderThreeMegabytes) {
    // The shared log's row bound is expected to be the seismometer's own constant.
    EXPECT_EQ(SeismometerDataLog::log().maxRows(), SeismometerDataLog::kMaxRows);
    // -12.345 on every axis gives each value field its widest text, "-12.345". The product with
    // kMaxRows plus the header must stay below 3 << 20 = 3,145,728 bytes.
    const std::string widest = SeismometerDataLog::row(1767268800.123, -12.345, -12.345, -12.345, true, true, true);
    EXPECT_LT((widest.size() * SeismometerDataLog::kMaxRows + SeismometerDataLog::header().size()), size_t(3) << 20);
}

// Cancel resumes the instrument just as Send does, and leaves the Outbox empty.
TEST_F(Seismometer, CancellingTheComposerResumesLikeSending) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    run("tap-view \"Cancel\"");
    wait(1);
    EXPECT_TRUE(v->isAccelerometerActive());
    EXPECT_TRUE(Files::list(home.path() + "/Outbox").empty());
}

TEST_F(Seismometer, WithoutAMailAccountTheAlertLeadsToMailSetUp) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    // A plain file where the Outbox folder should be makes mail unavailable. The alert's
    // "Settings..." button must open a mailto URL and resume the instrument.
    testsupport::removeTree(home.path() + "/Outbox");
    testsupport::writeFile(home.path() + "/Outbox", "not a folder");
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    EXPECT_NE(dump().find("account on your device"), std::string::npos);
    run("tap-view \"Settings...\"");
    wait(1);
    EXPECT_FALSE(EventLog::shared().textsWithPrefix("url mailto:").empty());
    EXPECT_TRUE(v->isAccelerometerActive());
}

TEST_F(Seismometer, AFailedExportSaysSoAndResumes) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    // With the log removed, export fails. The instrument stays paused under the alert until OK.
    Files::remove(SeismometerDataLog::logPath());
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    EXPECT_NE(dump().find("could not be exported"), std::string::npos);
    EXPECT_FALSE(v->isAccelerometerActive());
    run("tap-view \"OK\"");
    wait(1);
    EXPECT_TRUE(v->isAccelerometerActive());
    EXPECT_TRUE(Files::list(home.path() + "/Outbox").empty());
}

TEST_F(Seismometer, ClearGraphStartsANewLogAndANewWarmUp) {
    SeismometerView* v = open();
    ASSERT_NE(v, nullptr);
    warmUp();
    ASSERT_GT(v->graphView()->pointer(), 0);
    ASSERT_GT(seismo::lines(log()).size(), 5u);
    tapCenter(v->graphView());
    run("tap-view \"Clear Graph\"");
    wait(1);
    run("tap-view \"OK\"");
    wait(0.5);
    EXPECT_EQ(v->graphView()->pointer(), 0);
    EXPECT_TRUE(v->isAccelerometerActive());
    const size_t rows = seismo::lines(log()).size() - 1;
    // Within the half second after the clear at 20 Hz, at most 10 rows may appear.
    EXPECT_LE(rows, 10u);  // only the samples since the clear
    EXPECT_EQ(log().rfind(kHeader, 0), 0u);
    feed(0, 0, -1, 5);
    // Five samples stay inside the new warm-up, so the graph is still empty.
    EXPECT_EQ(v->graphView()->pointer(), 0);  // the new warm-up
    // "Close" and the backdrop resume.
    tapCenter(v->graphView());
    run("tap-view \"Close\"");
    EXPECT_TRUE(v->isAccelerometerActive());
}

// Scale 1 shows "Logarithmic" and level 1 shows "Medium". The sound file name shows as "Alarm 3".
// Levels beyond the range show as the nearest end: 7 shows "Low", −3 shows "High".
TEST_F(Seismometer, SettingsPageShowsAndWritesTheKeys) {
    ASSERT_TRUE(hasSettingsPage("SeismometerSettingsView"));
    gSettings.set(kSettingSeismometerScaleType, Value(1));
    gSettings.set(kSettingSeismometerAlarmLevel, Value(1));
    gSettings.set(kSettingSeismometerAlarmSound, Value("alarm 3.mp3"));
    auto page = std::dynamic_pointer_cast<SeismometerSettingsView>(makeSettingsPage("SeismometerSettingsView", Rect(0, 0, 375, 600)));
    ASSERT_NE(page, nullptr);
    app()->getMainWindow()->addSubview(page);
    wait(0.1);
    const std::string d = dump();
    for (const char* text : {"Logarithmic", "Medium", "Alarm 3", "Show", "Scale", "Sound"})
        EXPECT_NE(d.find(text), std::string::npos) << text;
    EXPECT_EQ(SeismometerSettingsView::soundTitle("alarm 3.mp3"), "Alarm 3");
    EXPECT_EQ(SeismometerSettingsView::levelTitle(7), "Low");
    EXPECT_EQ(SeismometerSettingsView::levelTitle(-3), "High");

    // The slider spans 20 to 100. Its change handler stores the value and posts one settings
    // notification that already carries 37.4.
    std::vector<double> rates;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        kNotifyUpdateSettingsChanged, [&](const Notification&) { rates.push_back(gSettings[kSettingSeismometerFrequency].doubleValue()); });
    ASSERT_NE(page->frequencySlider(), nullptr);
    EXPECT_EQ(page->frequencySlider()->minimumValue(), 20);
    EXPECT_EQ(page->frequencySlider()->maximumValue(), 100);
    page->frequencySlider()->setValue(37.4f);
    page->onFrequencyChanged(*page->frequencySlider());
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_NEAR(rates[0], 37.4, 1e-4);

    std::vector<Value> pickers;
    ObserverToken picker = NotificationCenter::defaultCenter().addObserver(
        kNotifyOpenUnitPicker, [&](const Notification& n) { pickers.push_back(n.object); });
    // Of the two rows selected, exactly one opens a unit picker, and it is of type 21.
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath{2, 1});
    page->didSelectRowAtIndexPath(*page->settingsTable(), IndexPath{1, 0});
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0]["pickerType"].intValue(), 21);

    ASSERT_NE(page->timelineSwitch(), nullptr);
    // The switch is set first, then its handler is called by hand, as a real toggle would; the
    // handler writes the timeline setting.
    page->timelineSwitch()->setOn(true);
    page->toogleTimeline(*page->timelineSwitch());
    EXPECT_TRUE(gSettings[kSettingSeismometerTimelineEnable].boolValue());
    page->removeFromSuperview();
}

}  // namespace

namespace {

// The armed recorder on every device class, at each alarm level: the threshold lines read at
// their alpha against the paper as it shows (0.5, 0.75 on the tablet), and their numbers stand
// clear of the lamp that hangs over the screen's top.
struct RecorderCase {
    // The device name passed to the launch, and the mark strength its threshold lines must show.
    const char* name;
    double alpha;
};

// Same launch as the Seismometer fixture, but on the parameter's device. The frequency is left at
// its default.
class SeismometerThresholds : public ::testing::TestWithParam<RecorderCase> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        seismo::useUtc();
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>5</integer></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.device = GetParam().name;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        Simulator::shared().setGravity(0, 0, -1);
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
    // How strongly the lines' mark blue shows over the paper at a point of the overlay: 0 the
    // paper alone, 1 the mark blue itself (the mean over the three channels).
    static double markStrength(const Image::Pixel& shown, const Image::Pixel& paper) {
        // Per channel, the value is (shown − paper) / (mark − paper), and the mean is returned. A
        // line drawn at alpha 0.5 over any paper colour gives about 0.5.
        const double mark[3] = {0.282 * 255, 0.467 * 255, 0.769 * 255};
        const double s[3] = {double(shown.r), double(shown.g), double(shown.b)};
        const double p[3] = {double(paper.r), double(paper.g), double(paper.b)};
        double sum = 0;
        for (int i = 0; i < 3; ++i) sum += (s[i] - p[i]) / (mark[i] - p[i]);
        return sum / 3;
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_P(SeismometerThresholds, LinesAtTheirAlphaOnThePaperAndNumbersClearOfTheLamp) {
    RunLoop::main().runFor(2);
    run("tap-view img=menu_ok_button.png");
    RunLoop::main().runFor(3);
    auto* app = dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get());
    auto* v = dynamic_cast<SeismometerView*>(app->toolView(kToolSeismometer));
    ASSERT_NE(v, nullptr);
    // Tapping the alarm-off image arms the alarm. The five seconds cover the countdown and let the
    // lamp settle.
    run("tap-view img=button_alarm_off.png");
    RunLoop::main().runFor(5);  // armed, the lamp at rest
    AlarmLineView* overlay = v->alarmLine();
    ASSERT_NE(overlay, nullptr);
    Window* w = app->getMainWindow();
    const double scale = w->scale();
    // Converts an overlay point to window points, then to image pixels through the window scale.
    auto pixelAt = [&](const ImagePtr& frame, Point local) {
        const Point p = overlay->convertPoint(local, nullptr);
        return frame->pixel(int(p.x * scale), int(p.y * scale));
    };
    const Rect lamp = v->laserLamp()->convertRect(v->laserLamp()->bounds(), nullptr);
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // The level changes in settings only, and setNeedsDisplay makes the overlay redraw with
        // it.
        gSettings.set(kSettingSeismometerAlarmLevel, Value(level));
        overlay->setNeedsDisplay();
        const std::vector<double> xs = overlay->lineXs();
        const std::vector<Rect> boxes = overlay->labelRects();
        ASSERT_EQ(xs.size(), 2u);
        ASSERT_EQ(boxes.size(), 2u);
        // The same frame is rendered with and without the overlay, so the difference comes from
        // the overlay alone.
        const ImagePtr shown = w->render();
        overlay->setHidden(true);
        const ImagePtr paper = w->render();
        overlay->setHidden(false);
        // A line in the lower half (under no glare), where no trace runs.
        const double y = overlay->bounds().height() * 0.75;
        for (double x : xs)
            EXPECT_NEAR(markStrength(pixelAt(shown, Point(x, y)), pixelAt(paper, Point(x, y))), GetParam().alpha, 0.06) << x;
        // Each label box must lie on screen, miss the lamp's rectangle, and have more than 4
        // half-point samples whose channel differences sum above 12.
        for (const Rect& box : boxes) {
            const Rect seen = overlay->convertRect(box, nullptr);
            EXPECT_FALSE(seen.intersects(lamp)) << testsupport::rectText(seen) << " under the lamp " << testsupport::rectText(lamp);
            EXPECT_GE(box.minY(), 0);
            // The number shows: some of its pixels differ from the paper.
            int changed = 0;
            for (double py = box.minY(); py < box.maxY(); py += 0.5)
                for (double px = box.minX(); px < box.maxX(); px += 0.5) {
                    const Image::Pixel a = pixelAt(shown, Point(px, py)), b = pixelAt(paper, Point(px, py));
                    if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 12) ++changed;
                }
            EXPECT_GT(changed, 4) << testsupport::rectText(box);
        }
    }
}

// Each device name becomes its test's name suffix. Only the tablet expects 0.75.
INSTANTIATE_TEST_SUITE_P(Devices, SeismometerThresholds,
                         ::testing::Values(RecorderCase{"iphone", 0.5}, RecorderCase{"iphone5", 0.5}, RecorderCase{"iphone6", 0.5},
                                           RecorderCase{"iphone6plus", 0.5}, RecorderCase{"ipad", 0.75}),
                         testsupport::nameFrom(&RecorderCase::name));

}  // namespace
