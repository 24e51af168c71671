// The program started on a damaged home: data files replaced by FIFOs or links to /dev/zero,
// one value damaged, temporaries left by killed saves. The start never stalls, only what is
// damaged takes its default, and what was there is kept for recovery.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/SettingsStore.h"
#include "app/StandInScreens.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "rhythm/Metronome/MetronomeSetlist.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "tilt/PlumbBob/PlumbBobCalibration.h"
#include "time/StopWatch/CStopWatch.h"
#include "time/Timer/CTimer.h"

namespace {

using testsupport::FileStandIn;

// Scans every line collected in the log and returns true at the first one that contains the given
// text anywhere. It depends on SetUp clearing the log, so lines from earlier tests never count.
bool logged(const std::string& part) {
    for (const std::string& l : Log::lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Each test first writes its damaged files into a fresh temporary home and only then calls
// start(), because the launch reads the files as they stand.
class DamagedHome : public ::testing::Test {
protected:
    // Log output is silenced and cleared for logged(), and the home is set before any file is
    // written so that the docs paths and the program agree. The menu view and settings view
    // controller are registered as nullptr, and each tool index below kToolCount is unregistered
    // before the launch.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        Paths::setHome(home.path());
        registerMenuView(nullptr);
        registerSettingsViewController(nullptr);
        for (int i = 0; i < kToolCount; ++i) unregisterTool(i);
    }
    void TearDown() override {
        // The session is dropped before the tools are unregistered and the globals reset, so the
        // launched program ends before the registrations and globals are cleared under it.
        session.reset();
        for (int i = 0; i < kToolCount; ++i) unregisterTool(i);
        resetGlobals();
    }
    // Launches a headless host on this home with the test bundle. If the launch fails, the ASSERT
    // prints the error, but it returns only from start(), not from the calling test.
    void start() {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    // Yields null when the shared application's delegate is not a TallyrigAppDelegate.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    std::string docs(const std::string& name) { return home.path() + "/Documents/" + name; }
    // Precreating the compass tool and then running the pending main-loop work serves the tests as
    // "the next save", after which the settings file is expected to be written again.
    void save() {
        app()->precreateTool(Value(kToolCompass));
        RunLoop::main().runPending();
    }
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// ---- The settings and a timer slot's file ----

struct StandInCase {
    const char* name;
    bool slot;  // the first timer slot's file, else the settings file
    // The kind of non-regular file that replaces the chosen data file.
    FileStandIn standIn;
};

class SettingsFileStandIn : public DamagedHome, public ::testing::WithParamInterface<StandInCase> {};

// Both files are first written valid with non-default values, then one is replaced. Only the
// replaced file falls back to its default. For slot_fifo, slot 0 equals makeDefaultTimerSlot(0)
// while the calibration stays 0.125.
TEST_P(SettingsFileStandIn, StartsWithDefaultsKeepsTheOtherFileAndSetsTheStandInAside) {
    const StandInCase& c = GetParam();
    Files::makeDirectories(home.path() + "/Documents");
    // The user's other file.
    Value settings = makeDefaultSettings();
    settings.set(kSpiritLevelCalibrationPortrait, 0.125);
    Value slot = makeDefaultTimerSlot(0);
    slot.set(kSettingTimerName, "Tea");
    ASSERT_TRUE(PropertyList::write(docs("settings_1.3.0.dat"), settings));
    ASSERT_TRUE(PropertyList::write(docs("timer_cell_1.dat"), slot));
    const std::string damaged = docs(c.slot ? "timer_cell_1.dat" : "settings_1.3.0.dat");
    testsupport::putStandIn(damaged, c.standIn);

    start();
    EXPECT_TRUE(logged("not a regular file"));
    EXPECT_TRUE(logged("kept as " + damaged + ".corrupt"));
    if (c.slot) {
        EXPECT_EQ(gTimerSettings[0], makeDefaultTimerSlot(0));
        EXPECT_EQ(gSettings[kSpiritLevelCalibrationPortrait].doubleValue(), 0.125);
    } else {
        EXPECT_EQ(gTimerSettings[0][kSettingTimerName].stringValue(), "Tea");
        EXPECT_EQ(gSettings[kSpiritLevelCalibrationPortrait].doubleValue(), 0.0);
    }
    // The stand-in is kept as it was, and the next save writes a fresh regular file.
    struct stat st;
    // lstat is used rather than stat so the link is not followed. A set-aside FIFO reports
    // S_ISFIFO, while a set-aside link to /dev/zero must not.
    ASSERT_EQ(::lstat((damaged + ".corrupt").c_str(), &st), 0);
    EXPECT_EQ(S_ISFIFO(st.st_mode), c.standIn == FileStandIn::Fifo);
    save();
    EXPECT_TRUE(Files::isRegularFile(damaged));
    EXPECT_TRUE(PropertyList::read(damaged));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileStandIn,
                         ::testing::Values(StandInCase{"settings_fifo", false, FileStandIn::Fifo},
                                           StandInCase{"settings_link_to_dev_zero", false, FileStandIn::LinkToDevZero},
                                           StandInCase{"slot_fifo", true, FileStandIn::Fifo},
                                           StandInCase{"slot_link_to_dev_zero", true, FileStandIn::LinkToDevZero}),
                         testsupport::nameFrom(&StandInCase::name));

TEST_F(DamagedHome, ADamagedSettingsFileIsKeptBesideTheOlderCorruptCopy) {
    Files::makeDirectories(home.path() + "/Documents");
    testsupport::writeFile(docs("settings_1.3.0.dat.corrupt"), "damaged last week");
    // The plist text is cut off mid-key, so parsing fails and gSettings falls back to the full
    // defaults.
    testsupport::writeFile(docs("settings_1.3.0.dat"), "<?xml version=\"1.0\"?><plist><dict><key>kSpiritLevel");
    start();
    EXPECT_EQ(gSettings, makeDefaultSettings());
    EXPECT_EQ(testsupport::readFile(docs("settings_1.3.0.dat.corrupt")), "damaged last week");
    EXPECT_EQ(testsupport::readFile(docs("settings_1.3.0.dat.corrupt.1")),
              "<?xml version=\"1.0\"?><plist><dict><key>kSpiritLevel");
}

// The file parses as a whole, but two numbers are NaN and two sound names are a path climbing out
// of the home and a device path. Only those four keys take their defaults: BPM 120, Morse speed 8,
// "Wood 6.mp3" and "Sound 4.mp3".
TEST_F(DamagedHome, OneDamagedValueTakesItsDefaultAndTheOthersStay) {
    Value settings = makeDefaultSettings();
    settings.set(kSettingMetronomeBPM, std::numeric_limits<double>::quiet_NaN());
    settings.set(kSettingFlashlightMorseTransmissionSpeed, std::numeric_limits<double>::quiet_NaN());
    settings.set(kSettingMetronomeSoundFirstBeat, "../../../../../../../tmp/x.wav");
    settings.set(kSettingTeslameterAlertSound, "/dev/zero");
    settings.set(kSpiritLevelCalibrationPortrait, 0.125);
    settings.set(kSettingMetronomeSoundMainBeat, "Bell 1.mp3");
    Files::makeDirectories(home.path() + "/Documents");
    ASSERT_TRUE(PropertyList::write(docs("settings_1.3.0.dat"), settings));

    start();
    EXPECT_EQ(gSettings[kSettingMetronomeBPM], Value(120));
    EXPECT_EQ(gSettings[kSettingFlashlightMorseTransmissionSpeed], Value(8));
    EXPECT_EQ(gSettings[kSettingMetronomeSoundFirstBeat].stringValue(), "Wood 6.mp3");
    EXPECT_EQ(gSettings[kSettingTeslameterAlertSound].stringValue(), "Sound 4.mp3");
    EXPECT_EQ(gSettings[kSpiritLevelCalibrationPortrait].doubleValue(), 0.125);
    EXPECT_EQ(gSettings[kSettingMetronomeSoundMainBeat].stringValue(), "Bell 1.mp3");
    // A bad value inside a file that still parses makes no .corrupt copy.
    EXPECT_FALSE(Files::exists(docs("settings_1.3.0.dat.corrupt")));
}

// Each leftover follows the dot-prefixed ".name.tmp-" plus six characters pattern, one for each
// kind of data file. A user file that does not match that pattern must be left untouched.
TEST_F(DamagedHome, TemporariesOfKilledSavesAreRemovedAtStart) {
    Files::makeDirectories(home.path() + "/Documents");
    const std::vector<std::string> leftovers = {docs(".settings_1.3.0.dat.tmp-Q1w2E3"), docs(".timer_cell_1.dat.tmp-aaaaaa"),
                                                docs(".calib_4.0.1b11.inf.tmp-Zz9Zz9"), docs(".stopwatch_4.0.1b11.sav.tmp-0a1b2c"),
                                                docs(".metro_dat_2.3.0.plist.tmp-XXXXXX")};
    // 4096 bytes each, so the check is about removal rather than an empty file.
    for (const std::string& p : leftovers) testsupport::writeFile(p, std::string(4096, 'x'));
    testsupport::writeFile(docs("my notes.txt"), "mine");
    start();
    for (const std::string& p : leftovers) EXPECT_FALSE(Files::exists(p)) << p;
    EXPECT_EQ(testsupport::readFile(docs("my notes.txt")), "mine");
}

// ---- The instruments' own files ----

struct ReaderCase {
    const char* name;
    const char* file;
    // Reads the file as the instrument does; true when the reader fell back to its default.
    std::function<bool()> readsTheDefault;
};

class InstrumentFileStandIn : public ::testing::TestWithParam<std::tuple<ReaderCase, FileStandIn>> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        Paths::setHome(home.path());
    }
    testsupport::TempDir home;
};

TEST_P(InstrumentFileStandIn, IsRefusedAtOnceAndTheInstrumentStartsAfresh) {
    const ReaderCase& c = std::get<0>(GetParam());
    testsupport::putStandIn(Paths::documents() + "/" + c.file, std::get<1>(GetParam()));
    EXPECT_TRUE(c.readsTheDefault());
    EXPECT_TRUE(logged("not a regular file"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstrumentFileStandIn,
    ::testing::Combine(
        ::testing::Values(
            ReaderCase{"stopwatch_session", "stopwatch_4.0.1b11.sav", [] { return CStopWatch::loadLastSession() == nullptr; }},
            ReaderCase{"timer_session", "timer_4.0.1b11_4000.sav", [] { return CTimer::loadLastSessionWithID(4000) == nullptr; }},
            ReaderCase{"calibration", "calib_4.0.1b11.inf",
                       [] {
                           // The default calibration is recognised by orientation 1 and angleOxy
                           // 0.
                           const PlumbBobCalibration c = loadCalibrationFile(calibrationFilePath());
                           return c.orientation == 1 && c.angleOxy == 0;
                       }},
            ReaderCase{"setlist", "metro_dat_2.3.0.plist",
                       [] {
                           // The default setlist holds three entries.
                           auto list = MetronomeSetlist::load();
                           // The defaults are written in place of the stand-in, which is set aside.
                           return list->count() == 3 && Files::isRegularFile(MetronomeSetlist::filePath()) &&
                                  Files::exists(MetronomeSetlist::filePath() + ".corrupt");
                       }}),
        ::testing::Values(FileStandIn::Fifo, FileStandIn::LinkToDevZero)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + testsupport::standInName(std::get<1>(info.param));
    });

}  // namespace
