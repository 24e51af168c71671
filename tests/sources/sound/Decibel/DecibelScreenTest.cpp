// The sound-level meter in the program, headless on the manual clock: the simulator's level
// and sound files through the engine, the screen tapped as a person would, interruptions on
// the meter and behind the menu, the export read back from the Outbox.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/host/ScriptDriver.h"
#include "platform/ui/Control.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "sound/Decibel/DecibelCore.h"
#include "sound/Decibel/DecibelSettingsView.h"
#include "sound/Decibel/DecibelView.h"
#include "support/DataLogTestSupport.h"
#include "support/FramePump.h"
#include "support/HelpBubbleChecks.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"
#include "tests/platform/foundation/CommaLocale.h"

namespace {

class DecibelScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        datalog::useUtc();
        Simulator::shared().reset();
        Files::makeDirectories(home.path() + "/Documents");
        // The meter is the remembered instrument, so the menu opens on it.
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>9</integer></dict></plist>");
    }
    void launchApp() {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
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
    // Launches and confirms the meter on the menu as a person would.
    DecibelView* open() {
        if (!session) launchApp();
        wait(2);
        run("tap-view img=menu_ok_button.png");
        wait(3);
        auto* v = dynamic_cast<DecibelView*>(app()->toolView(kToolDecibel));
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
    void tap(View* view, Point local) {
        Window* w = app()->getMainWindow();
        const Point p = view->convertPoint(local, nullptr);
        w->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        w->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
    }
    void tapCenter(View* view) { tap(view, view->bounds().center()); }
    static bool running() { return DecibelCore::hasSharedInstance() && DecibelCore::sharedInstance()->isRunning(); }
    static bool capturing() { return DecibelCore::hasSharedInstance() && DecibelCore::sharedInstance()->isCapturing(); }
    // Leaves the meter for the levels through the menu.
    void leaveForAnotherInstrument(int index = kToolSpiritLevel) {
        app()->showMenu();
        wait(2);
        app()->precreateTool(Value(index));
        RunLoop::main().runPending();
        wait(2);
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_F(DecibelScreen, TheSimulatedLevelReadsOnAllThreeReadoutsAndTheNeedle) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(running());
    EXPECT_EQ(v->tag(), kToolViewTag);
    run("mic 70.5");
    wait(2);
    EXPECT_EQ(v->currentLabel()->debugText(), "70");
    EXPECT_EQ(v->peakLabel()->debugText(), "70");
    EXPECT_EQ(v->maxLabel()->debugText(), "70");
    run("expect 70");
    run("expect \"Avg Inside Car\"");
    EXPECT_NEAR(v->handAngle(), DecibelView::needleAngle(70.5), 0.002);
    // The history moves one step per poll from the right edge less the label column.
    ASSERT_GE(gDecibelGraphCount, 2);
    const double right = v->graphView()->bounds().width() - v->graphView()->getGraphOffsetX();
    EXPECT_FLOAT_EQ(gDecibelGraphPointX[0], static_cast<float>(right));
    EXPECT_NEAR(gDecibelGraphPointX[0] - gDecibelGraphPointX[1], gDecibelGraphStep, 1e-9);
    EXPECT_NEAR(gDecibelGraphStep, v->graphView()->bounds().width() / 15 * 0.1, 1e-4);
    EXPECT_NEAR(gDecibelGraphValues[0], 70.5, 0.05);
}

namespace {
void writeSine(const std::string& path, double amplitude, int rate, int channels, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const int frames = int(seconds * rate);
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i) * size_t(channels) + size_t(c)] = float(amplitude * std::sin(2 * M_PI * 1000.0 * i / rate));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}
}  // namespace

// A level that changes at every poll swings the needle in steps at its own rate, not at the
// display's: the frames a second are those steps and the readouts' changes.
TEST_F(DecibelScreen, TheNeedleSwingsInStepsAtItsOwnRate) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    Window* w = app()->getMainWindow();
    FramePump pump(w);
    run("mic 60");
    wait(1);
    const auto before = w->frameStats();
    for (int i = 0; i < 20; ++i) {
        run(i % 2 ? "mic 60" : "mic 90");
        wait(0.1);
    }
    const unsigned long frames = w->frameStats().composed - before.composed;
    const double polls = 2 / DecibelCore::sharedInstance()->pollTimerInterval();
    EXPECT_GE(frames, polls);
    EXPECT_LE(frames, 2 * DecibelView::kNeedleStepsPerSecond + polls + 2);
}

TEST_F(DecibelScreen, ASoundFileReadsWhatTheFormulaGives) {
    // A 1 kHz sine of amplitude 0.25 in stereo at 48 kHz: averaged, resampled and looped, it
    // reads 20 log10(0.25 x 2^24 x 2/pi x (1 - 0.999^1024)) - 33 dB.
    const std::string wav = home.file("sine.wav");
    writeSine(wav, 0.25, 48000, 2, 0.5);
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    run("mic-wav " + wav);
    wait(2);
    const double expected = 20 * std::log10(0.25 * 16777216.0 * 2 / M_PI * (1 - std::pow(0.999, 1024))) - 33;
    EXPECT_NEAR(DecibelCore::sharedInstance()->currentValue(), expected, 0.1);
    EXPECT_EQ(v->currentLabel()->debugText(), std::to_string(int(expected)));
}

// What a person may give the microphone in place of a sound file.
enum class BadMedia { Fifo, Folder, NotASound, TooLarge };

struct BadMediaCase {
    const char* name;
    BadMedia kind;
    const char* reason;  // how the message begins after the path
};

void PrintTo(const BadMediaCase& c, std::ostream* os) { *os << c.name; }

class DecibelBadSoundFile : public DecibelScreen, public ::testing::WithParamInterface<BadMediaCase> {
protected:
    std::string make() {
        const std::string path = home.file("input.wav");
        switch (GetParam().kind) {
        case BadMedia::Fifo: EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case BadMedia::Folder: EXPECT_TRUE(Files::makeDirectories(path)); break;
        case BadMedia::NotASound: testsupport::writeFile(path, "RIFF but nothing more"); break;
        case BadMedia::TooLarge:
            // Sparse: the size of hours of many channels, no disk.
            testsupport::writeFile(path, "RIFF");
            EXPECT_EQ(::truncate(path.c_str(), off_t(4) << 30), 0);
            break;
        }
        return path;
    }
};

// The command fails at once with the reason, so a script ends with it (status 1), and the meter
// goes on hearing what it heard.
TEST_P(DecibelBadSoundFile, IsRefusedWithTheReasonAndTheMeterGoesOn) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    run("mic 70.5");
    wait(2);
    const std::string path = make();
    std::string out;
    EXPECT_FALSE(session->run("mic-wav " + path, &out));
    EXPECT_EQ(out.rfind("mic-wav: cannot hear " + path + ": " + GetParam().reason, 0), 0u) << out;
    wait(2);
    EXPECT_EQ(v->currentLabel()->debugText(), "70");
    EXPECT_TRUE(Simulator::shared().micWavFile.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecibelBadSoundFile,
                         ::testing::Values(BadMediaCase{"fifo", BadMedia::Fifo, "not a regular file"},
                                           BadMediaCase{"folder", BadMedia::Folder, "a folder, not a file"},
                                           BadMediaCase{"not_a_sound", BadMedia::NotASound, "not a sound this program reads"},
                                           BadMediaCase{"too_large", BadMedia::TooLarge, "too large: 4294967296 bytes"}),
                         testsupport::nameFrom(&BadMediaCase::name));

TEST_F(DecibelScreen, ReadoutsTruncateAndTheCaptionFollowsItsTable) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    v->updateWithCurrentValue(59.9f, 0, 61.99f, 105.5f);
    EXPECT_EQ(v->currentLabel()->debugText(), "59");
    EXPECT_EQ(v->peakLabel()->debugText(), "61");
    EXPECT_EQ(v->maxLabel()->debugText(), "105");
    EXPECT_EQ(v->soundLevelReferenceLabel()->text(), "Avg Quiet Street");
    v->updateWithCurrentValue(7.0f, 0, 0.5f, 0.0f);
    EXPECT_EQ(v->currentLabel()->shownDigits(), (std::array<int, 3>{-1, -1, 7}));
    EXPECT_EQ(v->peakLabel()->shownDigits(), (std::array<int, 3>{-1, -1, 0}));
    v->peakLabel()->setNumber(-1);
    EXPECT_EQ(v->peakLabel()->debugText(), "0");
}

struct CaptionCase {
    double level;
    const char* text;
};

class DecibelCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(DecibelCaption, NamesTheFirstRowAboveTheLevel) {
    EXPECT_EQ(DecibelView::soundLevelReference(GetParam().level), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Bounds, DecibelCaption,
                         ::testing::Values(CaptionCase{19.9, "Avg Threshold of Hearing"}, CaptionCase{20, "Avg Rustling Leaves"},
                                           CaptionCase{74.99, "Avg Inside Car"}, CaptionCase{87.9, "Avg Automobile"},
                                           CaptionCase{129.9, "Avg Amplified Rock and Roll"}, CaptionCase{130, "Avg Jet Plane"},
                                           CaptionCase{-5, "Avg Threshold of Hearing"}),
                         [](const auto& info) {
                             std::string n = std::to_string(int(info.param.level * 100));
                             for (char& c : n)
                                 if (c == '-') c = 'm';
                             return "Level" + n;
                         });

TEST(DecibelNeedle, SwingsFromMinusToPlusAPointNineSixSixAndBeyondUnclamped) {
    EXPECT_DOUBLE_EQ(DecibelView::needleAngle(55), 0);
    EXPECT_NEAR(DecibelView::needleAngle(0), -0.966643893412244, 1e-12);
    EXPECT_NEAR(DecibelView::needleAngle(110), 0.966643893412244, 1e-12);
    EXPECT_NEAR(DecibelView::needleAngle(120), (120.0 / 55 - 1) * 0.966643893412244, 1e-12);
}

TEST_F(DecibelScreen, TheHistoryKeepsThe300NewestPoints) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view img=decibel_button_stop.png");  // no engine reports in between
    ASSERT_FALSE(running());
    v->reset();
    for (int i = 1; i <= 301; ++i) v->updateWithCurrentValue(float(i % 110), 0, 0, 0);
    EXPECT_EQ(gDecibelGraphCount, 300);
    EXPECT_EQ(gDecibelGraphValues[0], 301 % 110);
    EXPECT_EQ(gDecibelGraphValues[299], 2);
    EXPECT_NEAR(gDecibelGraphPointX[0] - gDecibelGraphPointX[299], 299 * gDecibelGraphStep, 1e-3);
}

TEST_F(DecibelScreen, StartStopPausesAndTheShellResumesOnlyWhatRan) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(running());
    run("tap-view img=decibel_button_stop.png");
    EXPECT_FALSE(running());
    EXPECT_FALSE(capturing());
    EXPECT_TRUE(v->previousState());
    // Menu and back: the shell's pause found it stopped, so it stays stopped.
    app()->showMenu();
    wait(2);
    run("tap-view img=menu_ok_button.png");
    wait(3);
    EXPECT_FALSE(running());
    run("tap-view img=decibel_button_start.png");
    EXPECT_TRUE(running());
    EXPECT_TRUE(capturing());
}

TEST_F(DecibelScreen, TheMaximumIsResetOnlyWhenConfirmed) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    run("mic 80");
    wait(1);
    run("mic 50");
    wait(2.5);  // past the peak's reset
    ASSERT_EQ(v->maxLabel()->debugText(), "80");
    tapCenter(v->maxLabel());
    ASSERT_NE(v->clearMaxAlert(), nullptr);
    EXPECT_FALSE(running());  // paused while asking
    wait(0.5);  // the alert pops in
    run("tap-view \"Cancel\"");
    wait(1);
    EXPECT_TRUE(running());
    EXPECT_EQ(v->maxLabel()->debugText(), "80");
    tapCenter(v->maxLabel());
    wait(0.5);
    run("tap-view \"OK\"");
    wait(1);
    EXPECT_TRUE(running());
    EXPECT_LT(DecibelCore::sharedInstance()->maxValue(), 51.0);
    EXPECT_EQ(v->maxLabel()->debugText(), "50");
}

TEST_F(DecibelScreen, ClearGraphEmptiesHistoryAndLog) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1);
    ASSERT_GT(gDecibelGraphCount, 0);
    tapCenter(v->graphView());
    ASSERT_NE(v->actionPanel(), nullptr);
    EXPECT_FALSE(running());
    run("tap-view \"Clear Graph\"");
    wait(1);
    run("tap-view \"OK\"");
    // The history and the log start again as OK is pressed; the meter runs on once the alert
    // has faded out.
    EXPECT_EQ(gDecibelGraphCount, 0);
    EXPECT_TRUE(DecibelCore::sharedInstance()->decibelData()->empty());
    EXPECT_FALSE(running());
    ASSERT_TRUE(RunLoop::main().runUntil([] { return running(); }, 1.0));
    EXPECT_EQ(gDecibelGraphCount, 0);
    EXPECT_TRUE(DecibelCore::sharedInstance()->decibelData()->empty());
    EXPECT_EQ(v->currentLabel()->debugText(), "0");
    wait(0.5);
    EXPECT_EQ(DecibelCore::sharedInstance()->decibelData()->front(), "Date,Time,Average,Peak\n");
    EXPECT_LE(gDecibelGraphCount, 5);
}

TEST_F(DecibelScreen, StaysPausedWhileAnyPopUpOrAlertIsOpenAndResumesWhatRanWhenTheLastCloses) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1);
    ASSERT_TRUE(running());
    tapCenter(v->graphView());
    run("tap-view \"Clear Graph\"");
    wait(1);
    run("tap-view \"OK\"");
    // While the confirmation fades out, a quick tap on the graph opens the pop-up again: the
    // confirmation closes after it.
    tapCenter(v->graphView());
    ASSERT_NE(v->actionPanel(), nullptr);
    wait(2);
    EXPECT_FALSE(running());
    EXPECT_EQ(gDecibelGraphCount, 0);
    // The meter ran before the first pop-up: closing the last one starts it again.
    run("tap-view \"Close\"");
    EXPECT_TRUE(running());
    // A stopped meter stays stopped.
    tapCenter(v->startStopButton());
    ASSERT_FALSE(running());
    tapCenter(v->graphView());
    run("tap-view \"Close\"");
    EXPECT_FALSE(running());
}

TEST_F(DecibelScreen, ExportMailsTheLogJustWrittenAsCsvInAZipAndResumes) {
    CommaLocale comma;
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    // An older export left behind must not stand in for this one.
    testsupport::writeFile(home.path() + "/tmp/DecibelData.csv", "old\n");
    testsupport::writeFile(home.path() + "/tmp/DecibelData.zip", "old");
    run("mic 61.5");
    wait(1);
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    EXPECT_FALSE(running());
    const std::string sheet = dump();
    EXPECT_NE(sheet.find("DecibelData.zip (application/zip"), std::string::npos) << sheet;
    run("tap-view \"Send\"");
    wait(1);
    EXPECT_TRUE(running());

    const std::vector<std::string> sent = Files::list(home.path() + "/Outbox");
    ASSERT_EQ(sent.size(), 1u);
    const std::string eml = testsupport::readFile(home.path() + "/Outbox/" + sent[0]);
    EXPECT_NE(eml.find("Subject: Tallyrig data"), std::string::npos);
    testsupport::writeFile(home.file("mailed.zip"), datalog::emlAttachment(eml));
    auto entries = datalog::readZip(home.file("mailed.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "DecibelData.csv");
    const std::vector<std::string> rows = datalog::lines(entries->front().data);
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[0], "Date,Time,Average,Peak");
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto f = datalog::fields(rows[i]);
        ASSERT_EQ(f.size(), 4u) << rows[i];
        EXPECT_EQ(f[0], "2026:01:01");
        EXPECT_EQ(f[1].size(), 12u);
        EXPECT_EQ(f[2].find(','), std::string::npos);
        EXPECT_NE(f[2].find('.'), std::string::npos) << rows[i];
    }
    EXPECT_NEAR(NumberFormat::parse(datalog::fields(rows.back())[2]).value_or(0), 61.5, 0.05);
    // The engine keeps its log (and goes on with it after the export).
    const auto& log = *DecibelCore::sharedInstance()->decibelData();
    ASSERT_GT(log.size(), rows.size());
    std::string head;
    for (size_t i = 0; i < rows.size(); ++i) head += log[i];
    EXPECT_EQ(entries->front().data, head);
}

TEST_F(DecibelScreen, AnExportRightAfterClearingSendsAnEmptyLogAndCancellingResumesToo) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1);
    tapCenter(v->graphView());
    run("tap-view \"Clear Graph\"");
    wait(1);
    run("tap-view \"OK\"");
    RunLoop::main().runUntil([] { return gDecibelGraphCount == 0; }, 1.0);
    ASSERT_TRUE(DecibelCore::sharedInstance()->decibelData()->empty());
    // Before the next poll: the log has not even its header yet.
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    const auto entries = datalog::readZip(home.path() + "/tmp/DecibelData.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "DecibelData.csv");
    EXPECT_EQ(entries->front().data, "");
    EXPECT_FALSE(running());
    run("tap-view \"Cancel\"");
    wait(1);
    EXPECT_TRUE(running());
    EXPECT_TRUE(Files::list(home.path() + "/Outbox").empty());
}

TEST_F(DecibelScreen, AFailedExportSaysSoAndResumes) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    wait(1);
    // The tmp folder is a file: the log cannot be written.
    testsupport::removeTree(home.path() + "/tmp");
    testsupport::writeFile(home.path() + "/tmp", "not a folder");
    tapCenter(v->graphView());
    run("tap-view \"Export Data via Email\"");
    wait(1);
    EXPECT_NE(dump().find("could not be exported"), std::string::npos);
    EXPECT_FALSE(running());
    run("tap-view \"OK\"");
    wait(1);
    EXPECT_TRUE(running());
    EXPECT_TRUE(Files::list(home.path() + "/Outbox").empty());
}

TEST_F(DecibelScreen, AnInterruptionOnTheMeterStopsAndRestartsIt) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    run("interruption began");
    EXPECT_FALSE(running());
    EXPECT_FALSE(capturing());
    run("interruption ended");
    EXPECT_TRUE(running());
    EXPECT_TRUE(capturing());
    // Losing the input works the same way.
    run("mic-absent");
    EXPECT_FALSE(capturing());
    run("mic 45");
    EXPECT_TRUE(capturing());
    wait(1);
    EXPECT_EQ(v->currentLabel()->debugText(), "45");
}

TEST_F(DecibelScreen, AnInterruptionEndingBehindTheMenuWaitsForTheMeter) {
    open();
    run("interruption began");
    app()->showMenu();
    wait(2);
    run("interruption ended");
    EXPECT_FALSE(capturing());
    EXPECT_FALSE(running());
    // Back on the meter, it runs again.
    run("tap-view img=menu_ok_button.png");
    wait(3);
    EXPECT_TRUE(running());
    EXPECT_TRUE(capturing());
}

TEST_F(DecibelScreen, AnInterruptionEndingBehindTheSettingsWaitsForTheMeterToo) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    run("interruption began");
    run("tap-view #1357");
    wait(2);
    ASSERT_EQ(gCurrentTool, kToolSettingsShown);
    run("interruption ended");
    EXPECT_FALSE(capturing());
    app()->switchFromSettingsToTool();
    wait(2);
    EXPECT_TRUE(running());
}

TEST_F(DecibelScreen, NoCaptureRunsOnceTheMeterIsLeftNotEvenAfterAnInterruption) {
    open();
    ASSERT_TRUE(capturing());
    EventLog::shared().clear();
    run("interruption began");
    leaveForAnotherInstrument();
    EXPECT_FALSE(DecibelCore::hasSharedInstance());
    run("interruption ended");
    wait(2);
    EXPECT_FALSE(DecibelCore::hasSharedInstance());
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("mic start").empty());
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryPlayback);
}

TEST_F(DecibelScreen, LeavingTheMeterStopsTheCaptureAndOnlyAnotherInstrumentTakesTheSessionBack) {
    open();
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryPlayAndRecord);
    // Chosen again from the menu: the recording session stays.
    app()->showMenu();
    wait(2);
    run("tap-view img=menu_ok_button.png");
    wait(3);
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryPlayAndRecord);
    EXPECT_TRUE(capturing());
    // The flashlight keeps it too; the meter is released all the same.
    leaveForAnotherInstrument(kToolFlashlight);
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryPlayAndRecord);
    EXPECT_FALSE(DecibelCore::hasSharedInstance());
    EXPECT_EQ(EventLog::shared().textsWithPrefix("mic stop").size(), EventLog::shared().textsWithPrefix("mic start").size());
}

TEST_F(DecibelScreen, WithoutAMicrophoneTheGraphExplainsAndOpensNoPopup) {
    launchApp();
    run("mic-absent");
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->unsupportedAlertLabel(), nullptr);
    const std::string text = v->unsupportedAlertLabel()->text();
    EXPECT_EQ(text, "This app requires access to your device's Microphone.\nPlease enable Microphone access for this app in "
                    "Settings/Privacy/Tallyrig or Settings/Tallyrig/Privacy/Microphone");
    EXPECT_FALSE(running());
    tapCenter(v->graphView());
    EXPECT_EQ(v->actionPanel(), nullptr);
}

TEST_F(DecibelScreen, HelpTooltipsPointAtTheFourControls) {
    launchApp();
    gSettings.set(kGeneralShowHelp, Value(true));
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    for (const char* tip : {"Tap to send data via email", "Tap for info & settings", "Tap to start/stop the tool",
                            "Tap to reset max value"})
        EXPECT_NE(dump().find(LocalizedString(tip).substr(0, 8)), std::string::npos) << tip;
    for (int tag = 9981; tag <= 9984; ++tag) EXPECT_NE(v->viewWithTag(tag), nullptr) << tag;
}

TEST_F(DecibelScreen, TheSettingsPageAt3Point7HertzStoresSecondsAndTheMeterFollows) {
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    run("tap-view #1357");
    wait(2);
    auto* page = dynamic_cast<DecibelSettingsView*>(ScriptDriver::findView(app()->getMainWindow(), "DecibelSettingsView"));
    ASSERT_NE(page, nullptr);
    // The defaults.
    run("expect \"10 Hz\"");
    run("expect \"0.0 dB\"");
    ASSERT_NE(page->frequencySlider(), nullptr);
    EXPECT_EQ(page->frequencySlider()->minimumValue(), 2);
    EXPECT_EQ(page->frequencySlider()->maximumValue(), 10);
    EXPECT_EQ(page->calibrationSlider()->minimumValue(), -10);

    int stepChanges = 0;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        kNotifyDecibelSensitivityChanged, [&](const Notification&) { ++stepChanges; });
    page->frequencySlider()->setValue(3.7f);
    page->frequencySlider()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_NEAR(gSettings[kSettingDecibelSensitivity].doubleValue(), 1 / 3.7, 1e-6);
    EXPECT_EQ(stepChanges, 1);
    run("expect \"4 Hz\"");
    // The graph's step follows at once: 15 seconds across at 3.7 polls a second.
    EXPECT_NEAR(gDecibelGraphStep, v->graphView()->bounds().width() / 30 * 2 / 3.7, 1e-4);

    page->calibrationSlider()->setValue(-2.5f);
    page->calibrationSlider()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(gSettings[kSettingDecibelCalibration].floatValue(), -2.5f);
    run("expect \"-2.5 dB\"");

    // Back on the meter: it polls at 3.7 Hz; the calibration waits for a new engine.
    app()->switchFromSettingsToTool();
    wait(2);
    ASSERT_TRUE(running());
    EXPECT_NEAR(DecibelCore::sharedInstance()->pollTimerInterval(), 1 / 3.7, 1e-6);
    EXPECT_EQ(DecibelCore::sharedInstance()->calibrationValue(), 0.0);
    EXPECT_NEAR(v->sensitiveValue(), 1 / 3.7, 1e-6);
    run("mic 60.5");  // half a decibel clear of the smoothing's ripple
    wait(2);
    EXPECT_EQ(v->currentLabel()->debugText(), "60");
    // Leaving and coming back makes a new engine, which takes the calibration.
    leaveForAnotherInstrument();
    app()->precreateTool(Value(static_cast<int>(kToolDecibel)));
    wait(3);
    ASSERT_TRUE(DecibelCore::hasSharedInstance());
    EXPECT_EQ(DecibelCore::sharedInstance()->calibrationValue(), -2.5);
    wait(2);
    auto* again = dynamic_cast<DecibelView*>(app()->toolView(kToolDecibel));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->currentLabel()->debugText(), "58");
}

TEST_F(DecibelScreen, ABrokenIntervalShowsAndPollsAsTenHertz) {
    launchApp();
    gSettings.set(kSettingDecibelSensitivity, Value(0.0f));
    DecibelView* v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->sensitiveValue(), 0.1);
    EXPECT_EQ(DecibelCore::sharedInstance()->pollTimerInterval(), 0.1);
    EXPECT_TRUE(std::isfinite(gDecibelGraphStep));
    EXPECT_GT(gDecibelGraphStep, 0);
    run("tap-view #1357");
    wait(2);
    run("expect \"10 Hz\"");
}


// The gauge on every device class, reading 88.5 dB: its dial, needle, caption and current
// readout whole inside the gauge screen (inside its frame where the screen is shorter than the
// dial), the start/stop key on the screen's lower edge and off the digits, and the history's
// scale numbered on every line where the graph has room for the digits.
struct FaceCase {
    const char* name;
    bool shrunk;  // a screen too short for the dial: the face shrinks into its frame
    bool everyLine;
};

class DecibelFace : public ::testing::TestWithParam<FaceCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(tool.open(kToolDecibel, GetParam().name));
        ASSERT_TRUE(tool.run("mic 88.5"));
        tool.wait(2);
    }
    DecibelView* meter() { return tool.as<DecibelView>(); }
    static Rect inWindow(View* v) { return v->convertRect(v->bounds(), nullptr); }
    static bool inside(const Rect& outer, const Rect& r) {
        constexpr double e = 1e-6;
        return r.minX() >= outer.minX() - e && r.minY() >= outer.minY() - e && r.maxX() <= outer.maxX() + e &&
               r.maxY() <= outer.maxY() + e;
    }

    testsupport::ToolOnDevice tool;
};

TEST_P(DecibelFace, TheGaugeShowsItsFaceWholeAndTheKeyOffTheDigits) {
    DecibelView* v = meter();
    ASSERT_NE(v, nullptr);
    // The simulated level reads as set on every class.
    ASSERT_EQ(v->currentLabel()->debugText(), "88");
    Application::shared().keyWindow()->render();  // laid out as shown
    DotHoleScreenView* gauge = v->gaugeLedScreen();
    const Rect screen = inWindow(gauge);
    const NinePatchSizes c = gauge->getContentSizes();
    const Rect inner(screen.x() + c[kNinePatchLeft], screen.y() + c[kNinePatchTop],
                     screen.width() - c[kNinePatchLeft] - c[kNinePatchRight],
                     screen.height() - c[kNinePatchTop] - c[kNinePatchBottom]);
    const Rect dial = inWindow(v->gaugeView()), digits = inWindow(v->currentLabel());
    const Rect caption = inWindow(v->soundLevelReferenceLabel()), needle = inWindow(v->handView());
    const Rect& room = GetParam().shrunk ? inner : screen;
    for (const auto& [what, r] : {std::pair{"dial", dial}, {"digits", digits}, {"caption", caption}, {"needle", needle}})
        EXPECT_TRUE(inside(room, r)) << what << " " << testsupport::rectText(r) << " outside " << testsupport::rectText(room);
    // Shrunk, it stays readable: the digits at least four fifths of their size.
    EXPECT_GE(digits.height(), 0.8 * v->currentLabel()->getFitSize().height);
    if (!GetParam().shrunk) EXPECT_TRUE(v->faceView()->transform().isIdentity());
    // The key straddles the screen's lower edge and covers no digit.
    const Rect key = inWindow(v->startStopButton());
    EXPECT_NEAR(key.midY(), screen.maxY(), 0.5);
    EXPECT_FALSE(key.intersects(digits)) << testsupport::rectText(key) << " over " << testsupport::rectText(digits);
}

TEST_P(DecibelFace, TheHistoryScaleNumbersItsLinesWithoutCrowding) {
    DecibelView* v = meter();
    ASSERT_NE(v, nullptr);
    DecibelGridView* grid = v->graphView()->gridView();
    ASSERT_NE(grid, nullptr);
    // Laid out and drawn as the screen shows it.
    Window* w = Application::shared().keyWindow();
    ASSERT_NE(w, nullptr);
    const ImagePtr frame = w->render();
    const std::vector<int> rows = grid->labelledLines();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 0);
    if (GetParam().everyLine) {
        EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    } else {
        EXPECT_EQ(rows, (std::vector<int>{0, 2, 4, 6, 8}));
    }
    // Neighbouring numbers' digits stand apart.
    for (size_t i = 1; i < rows.size(); ++i) {
        const Rect lower = grid->digitsRect(rows[i - 1]), upper = grid->digitsRect(rows[i]);
        EXPECT_LE(upper.maxY(), lower.minY()) << rows[i];
        EXPECT_GE(upper.minY(), 0) << rows[i];
    }
    // The top number is drawn: its digits show on the graph's black field.
    const Rect top = grid->convertRect(grid->digitsRect(rows.back()), nullptr);
    int brightest = 0;
    for (double y = top.minY(); y < top.maxY(); y += 0.5)
        for (double x = top.minX(); x < top.maxX(); x += 0.5) {
            const Image::Pixel px = frame->pixel(int(x * w->scale()), int(y * w->scale()));
            brightest = std::max<int>(brightest, px.b);
        }
    EXPECT_GT(brightest, 60);
}

INSTANTIATE_TEST_SUITE_P(Devices, DecibelFace,
                         ::testing::Values(FaceCase{"iphone", true, false}, FaceCase{"iphone5", false, true},
                                           FaceCase{"iphone6", false, true}, FaceCase{"iphone6plus", false, true},
                                           FaceCase{"ipad", false, true}),
                         testsupport::nameFrom(&FaceCase::name));

}  // namespace
