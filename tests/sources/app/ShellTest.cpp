// The shell launched headless in a temporary home, driven as the host drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Common/BaseView.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "support/TestSupport.h"
#include "app/SettingsStore.h"
#include "app/StandInScreens.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/services/Advertising.h"
#include "platform/services/Analytics.h"
#include "platform/services/RatingPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

// Shared record of every call the recording tools receive, in order. SetUp and TearDown clear it
// so each test starts empty.
std::vector<std::string> gEvents;

// An instrument that records the shell's messages.
class RecordingToolView : public BaseView, public ToolTimerStopping, public ToolSessionSaving, public ToolSwitchToggling {
public:
    int index = 0;
    void pause() override { gEvents.push_back("pause " + std::to_string(index)); }
    void resume() override { gEvents.push_back("resume " + std::to_string(index)); }
    void stopTimer() override { gEvents.push_back("stopTimer " + std::to_string(index)); }
    // The note on whether the settings file exists lets tests tell whether the session was saved
    // before or after the settings were written.
    void saveSession() override {
        gEvents.push_back("saveSession " + std::to_string(index) +
                          (Files::exists(settingsFilePath()) ? " settings-present" : " settings-absent"));
    }
    // Records the state passed in. The flashlight is expected to receive "on" on return to the
    // foreground and after a flip back from the settings screen.
    void toggleSwitch(bool on) override { gEvents.push_back("toggle " + std::to_string(index) + (on ? " on" : " off")); }
};

// Its destructor logs "release", so tests can see exactly when the shell drops an instrument.
class RecordingToolController : public ViewController {
public:
    explicit RecordingToolController(int i) : index(i) {}
    ~RecordingToolController() override { gEvents.push_back("release " + std::to_string(index)); }
    // The view is tagged with kToolViewTag and linked back to this controller. The shell finds
    // instrument views through that tag and through isToolView.
    void loadView() override {
        auto v = make<RecordingToolView>(Screen::main().bounds());
        v->index = index;
        v->setTag(kToolViewTag);
        v->setController(this);
        setView(v);
    }
    int index;
};

// Registers a recording controller for every instrument index. Only the sound-level meter (index
// 9) gets a beforeRelease hook. It runs whenever a release pass spares a different instrument,
// even if 9 was never made, which is why "destroy 9" opens most switch sequences.
void registerRecordingTools() {
    for (int i = 0; i < kToolCount; ++i) {
        ToolRegistration r;
        r.makeController = [i] {
            gEvents.push_back("make " + std::to_string(i));
            return std::make_shared<RecordingToolController>(i);
        };
        r.isToolView = [](View* v) { return dynamic_cast<RecordingToolView*>(v) != nullptr; };
        if (i == kToolDecibel) r.beforeRelease = [] { gEvents.push_back("destroy 9"); };
        registerTool(i, r);
    }
}

// True if any captured log line contains the fragment. SetUp clears the log so earlier tests can't
// match.
bool hasLine(const std::string& fragment) {
    const auto& lines = Log::lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        gEvents.clear();
        Paths::setHome(home.path());
        // The shell alone: stand-ins for the menu, the settings screen and every instrument,
        // whatever else the test binary happens to link.
        registerMenuView(nullptr);
        registerSettingsViewController(nullptr);
        for (int i = 0; i < kToolCount; ++i) unregisterTool(i);
    }
    void TearDown() override {
        // The session is dropped before the registrations and globals are reset, so shutdown still
        // sees the tools it launched with.
        session.reset();
        for (int i = 0; i < kToolCount; ++i) unregisterTool(i);
        resetGlobals();
        gEvents.clear();
    }
    // Always headless, in this test's home, with the test bundle. Tests that relaunch must reset
    // the session first.
    void start(HostConfig config = HostConfig()) {
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        ASSERT_NE(app(), nullptr);
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    std::string docs(const std::string& name) { return Files::appendingPathComponent(home.path() + "/Documents", name); }
    Value settingsOnDisk() { return PropertyList::read(settingsFilePath()).value_or(Value()); }
    void writeSettings(const Value& v) {
        Files::makeDirectories(home.path() + "/Documents");
        ASSERT_TRUE(PropertyList::write(docs("settings_1.3.0.dat"), v));
    }
    // precreateTool schedules part of the switch on the main run loop, so draining it lets the
    // switch finish before assertions.
    void choose(int index) {
        app()->precreateTool(Value(index));
        RunLoop::main().runPending();
    }
    // Being on stage means being a direct subview of the stage view, not merely existing.
    bool onStage(View* v) { return v && v->superview() == app()->stageView(); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

// ---- Launch and the settings store ----

TEST_F(Shell, FirstLaunchWritesNothingUntilASwitchThenEveryDefault) {
    // A first launch writes nothing: no settings file and no timer cells until the first
    // instrument switch saves them.
    start();
    EXPECT_FALSE(Files::exists(docs("settings_1.3.0.dat")));
    EXPECT_FALSE(Files::exists(docs("timer_cell_1.dat")));
    EXPECT_EQ(gSettings.count(), settingsDefaults().size());
    EXPECT_EQ(gCurrentTool, kToolBarometer);
    EXPECT_TRUE(onStage(app()->menuView().get()));
    EXPECT_EQ(gAppDelegate.get(), static_cast<AppDelegateInterface*>(app()));
    EXPECT_GE(gTimerCount, 1);
    EXPECT_EQ(gScreenWidth, 375);
    EXPECT_EQ(gScreenHeight, 667);

    choose(kToolCompass);
    Value expected = makeDefaultSettings();
    expected.set(kGeneralLastUsedTool, 11);
    Value onDisk = settingsOnDisk();
    // After switching to the compass (11), the file holds every default with only the last used
    // tool changed.
    EXPECT_EQ(onDisk, expected);
    for (const SettingDefault& d : settingsDefaults())  // numbers compare across kinds: check the kinds
        EXPECT_EQ(onDisk[d.key].type(), d.value.type()) << d.key;
    std::string xml = testsupport::readFile(docs("settings_1.3.0.dat"));
    EXPECT_NE(xml.find("<real>1.5707963705062866</real>"), std::string::npos);
    // Every timer slot is written as its default too, one file per slot.
    for (int i = 0; i < gTimerCount; ++i) {
        auto slot = PropertyList::read(timerCellFilePath(i));
        ASSERT_TRUE(slot) << i;
        EXPECT_EQ(*slot, makeDefaultTimerSlot(i));
    }
}

// A truncated plist must not stop launch. Settings fall back to defaults, the timer cell is still
// read, and neither it nor the session file is rewritten.
TEST_F(Shell, CorruptSettingsFileStartsWithDefaultsLogsAndLeavesOtherFiles) {
    Files::makeDirectories(home.path() + "/Documents");
    testsupport::writeFile(docs("settings_1.3.0.dat"), "<?xml version=\"1.0\"?><plist><dict><key>x");
    Value slot = makeDefaultTimerSlot(0);
    slot.set(kSettingTimerName, "Tea");
    ASSERT_TRUE(PropertyList::write(docs("timer_cell_1.dat"), slot));
    testsupport::writeFile(docs("stopwatch_4.0.1b11.sav"), "session bytes");
    std::string slotBytes = testsupport::readFile(docs("timer_cell_1.dat"));

    start();
    EXPECT_TRUE(hasLine("Unreadable settings file"));
    Value expected = makeDefaultSettings();
    EXPECT_EQ(gSettings, expected);
    EXPECT_EQ(gTimerSettings[0][kSettingTimerName].stringValue(), "Tea");
    EXPECT_EQ(testsupport::readFile(docs("stopwatch_4.0.1b11.sav")), "session bytes");
    EXPECT_EQ(testsupport::readFile(docs("timer_cell_1.dat")), slotBytes);
}

// A file from an older layout goes through migration, then repair, at launch. The user's own
// values, such as 90 BPM and last tool 5, survive.
TEST_F(Shell, OlderFileMigratesRepairsAndKeepsTheUsersValues) {
    Value old = makeDefaultSettings();
    old.remove(kSettingBarometerUnit);
    old.set(kSettingTeslameterAlertSound, "Sound 2.wav");
    old.set(kSettingSeismometerAlarmSound, "alarm 1.mp3");
    old.set(kSettingSeismometerAlarmEnable, true);
    old.set(kSettingMetronomeBPM, 90);
    old.set(kSettingRulerPrimaryUnit, "inches");  // damaged
    old.remove(kGeneralSoundEnable);
    old.set(kGeneralLastUsedTool, 5);
    writeSettings(old);

    start();
    EXPECT_EQ(gSettings[kSettingTeslameterAlertSound].stringValue(), "Sound 2.mp3");
    EXPECT_EQ(gSettings[kSettingSeismometerAlarmSound].stringValue(), "alarm 1.mp3");
    EXPECT_EQ(gSettings[kSettingBarometerUnit], Value(1));
    EXPECT_EQ(gSettings[kSettingSeismometerAlarmEnable], Value(false));
    EXPECT_EQ(gSettings[kSettingMetronomeBPM], Value(90));
    EXPECT_EQ(gSettings[kSettingRulerPrimaryUnit], Value(0));
    EXPECT_EQ(gSettings[kGeneralSoundEnable], Value(true));
    EXPECT_EQ(gCurrentTool, 5);
    EXPECT_TRUE(hasLine("take their defaults"));
    // Nothing reaches the file before a save point.
    EXPECT_EQ(settingsOnDisk()[kSettingTeslameterAlertSound].stringValue(), "Sound 2.wav");
    // Going to the background is a save point, so the migrated values reach the file only after
    // it.
    ASSERT_TRUE(session->run("background"));
    EXPECT_EQ(settingsOnDisk()[kSettingTeslameterAlertSound].stringValue(), "Sound 2.mp3");
    EXPECT_EQ(settingsOnDisk()[kSettingMetronomeBPM], Value(90));
}

TEST_F(Shell, RememberedFlashlightOrDamageFallsBackToTheDefaultInstrument) {
    // The flashlight and the settings-screen marker are never restored at launch. Negative or
    // too-large indexes are treated the same, and all four fall back to the barometer.
    for (int stored : {int(kToolFlashlight), int(kToolSettingsShown), -3, 99}) {
        Value s = makeDefaultSettings();
        s.set(kGeneralLastUsedTool, stored);
        writeSettings(s);
        start();
        EXPECT_EQ(gCurrentTool, kToolBarometer) << stored;
        session.reset();
    }
}

// Each device class loads its own dimension plist; iphone and iphone5 share one. The iPad flag and
// screen width follow the simulated screen.
TEST_F(Shell, LayoutConstantsByDeviceClass) {
    struct Case { const char* device; const char* file; bool ipad; };
    const Case cases[] = {
        {"iphone", "dimens-iPhone", false},  {"iphone5", "dimens-iPhone", false},
        {"iphone6", "dimens-iPhone6", false}, {"iphone6plus", "dimens-iPhone6Plus", false},
        {"ipad", "dimens-iPad", true},
    };
    for (const Case& c : cases) {
        HostConfig config;
        config.device = c.device;
        start(config);
        auto expected = PropertyList::read(testsupport::bundleDir() + "/" + c.file + ".plist");
        ASSERT_TRUE(expected) << c.file;
        EXPECT_EQ(gDimens, *expected) << c.device;
        EXPECT_EQ(gIsIpad, c.ipad) << c.device;
        EXPECT_EQ(gScreenWidth, (int)Screen::main().bounds().width());
        session.reset();
    }
}

// The idle timer is disabled when the setting is true (its default) and enabled when it is false,
// applied at launch.
TEST_F(Shell, AutoLockSettingTakesEffectAtLaunch) {
    start();
    EXPECT_TRUE(Application::shared().isIdleTimerDisabled());
    session.reset();
    Value s = makeDefaultSettings();
    s.set(kGeneralAutoLockScreenDisable, false);
    writeSettings(s);
    start();
    EXPECT_FALSE(Application::shared().isIdleTimerDisabled());
}

// A timer notification at launch makes 7 the remembered tool in memory while the current tool
// stays 1. The file keeps 1 until the background save writes 7.
TEST_F(Shell, LaunchFromATimerNotificationOpensTheMenuOnTheTimers) {
    Value s = makeDefaultSettings();
    s.set(kGeneralLastUsedTool, 1);
    writeSettings(s);
    HostConfig config;
    config.launchNotification = Value{{"alertBody", "Timer done!"}};
    start(config);
    EXPECT_EQ(gSettings[kGeneralLastUsedTool], Value(7));
    EXPECT_EQ(gCurrentTool, 1);
    EXPECT_EQ(settingsOnDisk()[kGeneralLastUsedTool], Value(1));
    ASSERT_TRUE(session->run("background"));
    EXPECT_EQ(settingsOnDisk()[kGeneralLastUsedTool], Value(7));
}

// Files whose names start with one of the five known prefixes stay in backups. Any other file in
// Documents, plus Library/Preferences, is logged as excluded.
TEST_F(Shell, BackupExclusionKeepsTheFivePrefixesAndExcludesTheLibrary) {
    Files::makeDirectories(home.path() + "/Documents");
    for (const char* name : {"settings_1.3.0.dat", "timer_cell_1.dat", "stopwatch_4.0.1b11.sav", "metro_dat_2.3.0.plist",
                             "calib_4.0.1b11.inf", "timer_4.0.1b11_3.sav", "notes.txt"})
        testsupport::writeFile(docs(name), "x");
    writeSettings(makeDefaultSettings());
    start();
    for (const char* kept : {"settings_1.3.0.dat", "timer_cell_1.dat", "stopwatch_4.0.1b11.sav", "metro_dat_2.3.0.plist",
                             "calib_4.0.1b11.inf"})
        EXPECT_FALSE(hasLine(std::string("Backup: excluded Documents/") + kept)) << kept;
    EXPECT_TRUE(hasLine("Backup: excluded Documents/timer_4.0.1b11_3.sav"));
    EXPECT_TRUE(hasLine("Backup: excluded Documents/notes.txt"));
    EXPECT_TRUE(hasLine("Backup: excluded Library/Preferences"));
}

// ---- Switching instruments ----

TEST_F(Shell, SwitchingReleasesTheOthersAndRemembersTheLast) {
    // Each choice runs a release pass first: "destroy 9" comes from the meter's hook, then the
    // chosen tool is made and paused. The remembered tool is saved to disk at once.
    registerRecordingTools();
    start();
    choose(kToolSurfaceLevel);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy 9", "make 3", "pause 3"}));
    View* surface = app()->toolView(kToolSurfaceLevel);
    ASSERT_TRUE(onStage(surface));
    TransitionView* stage = app()->stageView();
    // The instrument sits below the menu in the stage's subviews, so the menu still covers it.
    EXPECT_LT(stage->indexOfSubview(surface), stage->indexOfSubview(app()->menuView().get()));
    EXPECT_EQ(gCurrentTool, 3);
    EXPECT_EQ(settingsOnDisk()[kGeneralLastUsedTool], Value(3));

    // The same instrument again: reused, paused, shown.
    gEvents.clear();
    auto controller = app()->toolController(kToolSurfaceLevel);
    surface->setHidden(true);
    // Choosing the loaded instrument again keeps the same controller, pauses it and unhides its
    // view.
    choose(kToolSurfaceLevel);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy 9", "pause 3"}));
    EXPECT_EQ(app()->toolController(kToolSurfaceLevel), controller);
    EXPECT_FALSE(surface->isHidden());
    controller.reset();

    // Another: the level's timer stops before it goes, in the release order.
    gEvents.clear();
    choose(kToolDecibel);
    // An instrument with a timer gets stopTimer before it is released, and the release comes
    // before the next one is made.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"stopTimer 3", "release 3", "make 9"}));
    EXPECT_EQ(app()->toolController(kToolSurfaceLevel), nullptr);

    // The flashlight is never remembered; leaving the meter for it keeps the audio session.
    AudioSession::shared().setCategory(kAudioSessionCategoryPlayAndRecord);
    gEvents.clear();
    // Leaving the meter for the flashlight releases the meter but keeps the remembered tool at 9
    // and leaves the record-capable audio category in place.
    choose(kToolFlashlight);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy 9", "release 9", "make 14"}));
    EXPECT_EQ(gSettings[kGeneralLastUsedTool], Value(9));
    EXPECT_EQ(settingsOnDisk()[kGeneralLastUsedTool], Value(9));
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryPlayAndRecord);

    // Leaving the meter for anything else restores playback.
    choose(kToolDecibel);
    choose(kToolCompass);
    EXPECT_EQ(AudioSession::shared().category(), kAudioSessionCategoryPlayback);
    EXPECT_TRUE(AudioSession::shared().isActive());
    EXPECT_EQ(settingsOnDisk()[kGeneralLastUsedTool], Value(11));
}

TEST_F(Shell, ReleaseRunsInItsOwnOrderAndSparesTheKeptInstrument) {
    start();
    for (int i = 0; i < kToolCount; ++i) {
        ToolRegistration r;
        r.makeController = [i] { return std::make_shared<RecordingToolController>(i); };
        r.beforeRelease = [i] { gEvents.push_back("before " + std::to_string(i)); };
        registerTool(i, r);
    }
    // With none of the tools loaded, every hook except the teslameter's still runs, in the shell's
    // fixed release order.
    app()->releaseAllToolsExcept(kToolTeslameter);
    // The surface level before the spirit level, the teslameter before the sound-level meter;
    // instruments added later go last.
    std::vector<int> order = {0, 1, 3, 2, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14};
    // The fixed order lists indexes 0 to 14. If kToolCount grows, the rest are appended in
    // ascending order.
    for (int i = int(order.size()); i < kToolCount; ++i) order.push_back(i);
    std::vector<std::string> expected;
    for (int i : order)
        if (i != kToolTeslameter) expected.push_back("before " + std::to_string(i));
    EXPECT_EQ(gEvents, expected);
}

TEST_F(Shell, AudioSessionFailureIsLoggedAndTheSwitchGoesOn) {
    registerRecordingTools();
    start();
    choose(kToolDecibel);
    // The next audio session call fails with this message. The switch from the meter must log it
    // and still finish on the barometer (13).
    AudioSession::shared().failNextCall("device busy");
    choose(kToolBarometer);
    EXPECT_TRUE(hasLine("Couldn't set audio session category: "));
    EXPECT_EQ(gCurrentTool, 13);
    EXPECT_NE(app()->toolController(kToolBarometer), nullptr);
}

TEST_F(Shell, NilOrOutOfRangeChoices) {
    registerRecordingTools();
    start();
    choose(kToolRuler);
    gEvents.clear();
    // An empty Value is ignored without a release pass.
    app()->precreateTool(Value());
    EXPECT_TRUE(gEvents.empty());
    // Index 20 runs the release pass, dropping the ruler, but makes nothing. The current and
    // remembered tool stay at 1.
    choose(20);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"release 1", "destroy 9"}));
    EXPECT_EQ(gCurrentTool, 1);
    EXPECT_EQ(settingsOnDisk()[kGeneralLastUsedTool], Value(1));
}

TEST_F(Shell, StandInsShowEveryInstrumentByName) {
    start();
    for (const ToolInfo& info : toolTable()) {
        choose(info.index);
        auto* view = dynamic_cast<StandInToolView*>(app()->toolView(info.index));
        ASSERT_NE(view, nullptr) << info.name;
        EXPECT_EQ(view->tag(), kToolViewTag);
        EXPECT_TRUE(isToolView(info.index, view));
        EXPECT_FALSE(isToolView((info.index + 1) % kToolCount, view));
    }
}

TEST_F(Shell, MenuShowsOverTheInstrumentAndHidesIt) {
    registerRecordingTools();
    start();
    choose(kToolMetronome);
    View* menu = app()->menuView().get();
    // Removed first so showMenu has to put it back, and the test can check it lands on top.
    menu->removeFromSuperview();
    gEvents.clear();
    app()->showMenu();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"pause 8"}));
    TransitionView* stage = app()->stageView();
    EXPECT_EQ(stage->subviews().back().get(), menu);
    // After the pending work runs, the instrument under the menu is hidden.
    RunLoop::main().runPending();  // the stand-in menu has no opening animation
    EXPECT_TRUE(app()->toolView(kToolMetronome)->isHidden());

    // Choosing from the menu: switch, then resume once the menu is gone.
    gEvents.clear();
    // Picking the instrument already loaded only reruns the release pass. It resumes once the menu
    // has left the stage.
    dynamic_cast<StandInMenuView*>(menu)->choose(kToolMetronome);
    RunLoop::main().runPending();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy 9", "resume 8"}));
    EXPECT_FALSE(app()->toolView(kToolMetronome)->isHidden());
    EXPECT_EQ(menu->superview(), nullptr);
}

// ---- Flips to and from the settings screen ----

struct FlipCase {
    const char* device;
    int tool;
};
// Gives parameterised failures a readable device and tool instead of raw bytes.
void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.device << " tool " << c.tool; }

class SettingsFlip : public Shell, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(SettingsFlip, FlipsOnTheClockAndResumesTheInstrument) {
    registerRecordingTools();
    HostConfig config;
    config.device = GetParam().device;
    start(config);
    int tool = GetParam().tool;
    choose(tool);
    auto controller = app()->toolController(tool);
    View* toolView = controller->view();
    gEvents.clear();

    // The flip marks the current tool as the settings screen while currentTool() keeps the real
    // index. The settings view fills the screen and replaces the instrument on stage.
    app()->switchToSettingsFromTool(controller.get());
    EXPECT_EQ(gCurrentTool, kToolSettingsShown);
    EXPECT_EQ(app()->currentTool(), tool);
    EXPECT_EQ(app()->currentToolOrientation(), 0);
    auto settings = app()->settingsViewController();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(onStage(settings->view()));
    EXPECT_FALSE(onStage(toolView));
    EXPECT_EQ(settings->view()->frame(), Screen::main().bounds());
    // Tools 0, 1 and 6 are expected not to be paused by the flip; every other tested tool is.
    bool pausesThisTool = tool != 0 && tool != 1 && tool != 6;
    if (pausesThisTool) EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), "pause " + std::to_string(tool)), gEvents.end());
    // For the timers, saving their session must be the first thing the flip does.
    if (tool == kToolTimers) EXPECT_EQ(gEvents.front().rfind("saveSession 7", 0), 0u);
    // 0.6 s lets the opening flip finish before flipping back.
    RunLoop::main().runFor(0.6);

    gEvents.clear();
    // The instrument returns to the stage at once with the same controller, but the settings
    // screen stays until the animation ends.
    app()->switchFromSettingsToTool();
    EXPECT_EQ(gCurrentTool, tool);
    EXPECT_TRUE(onStage(toolView));
    EXPECT_EQ(app()->toolController(tool), controller);
    // At 0.45 s the flip is still running and nothing is resumed. By 0.55 s the settings
    // controller is gone and its view is off stage.
    RunLoop::main().runFor(0.45);
    EXPECT_NE(app()->settingsViewController(), nullptr);  // the flip is still turning
    EXPECT_TRUE(gEvents.empty());
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(app()->settingsViewController(), nullptr);
    EXPECT_FALSE(onStage(settings->view()));  // off the stage on every device class
    std::vector<std::string> resumed;
    // The flashlight is switched back on before it resumes. Tools that were never paused get no
    // call.
    if (tool == kToolFlashlight) resumed = {"toggle 14 on", "resume 14"};
    else if (pausesThisTool) resumed = {"resume " + std::to_string(tool)};
    EXPECT_EQ(gEvents, resumed);
}

INSTANTIATE_TEST_SUITE_P(Devices, SettingsFlip,
                         ::testing::Values(FlipCase{"iphone6", 8}, FlipCase{"ipad", 8}, FlipCase{"ipad", 2},
                                           FlipCase{"ipad", 7}, FlipCase{"iphone6", 7}, FlipCase{"iphone", 1},
                                           FlipCase{"iphone6plus", 14}),
                         [](const ::testing::TestParamInfo<FlipCase>& info) {
                             // Names each case after device and tool, for example ipad_tool8.
                             return std::string(info.param.device) + "_tool" + std::to_string(info.param.tool);
                         });

TEST_F(Shell, FlipBackReplacesAControllerOfTheWrongClass) {
    start();
    choose(kToolCompass);  // a stand-in
    auto standIn = app()->toolController(kToolCompass);
    app()->switchToSettingsFromTool(standIn.get());
    RunLoop::main().runFor(0.6);
    registerRecordingTools();
    app()->switchFromSettingsToTool();
    auto replaced = app()->toolController(kToolCompass);
    EXPECT_NE(replaced, standIn);
    EXPECT_NE(dynamic_cast<RecordingToolView*>(replaced->view()), nullptr);
    EXPECT_TRUE(onStage(replaced->view()));
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(app()->settingsViewController(), nullptr);
}

TEST_F(Shell, StandInSettingsDoneSavesAndFlipsBack) {
    start();
    choose(kToolBarometer);
    app()->switchToSettingsFromTool(app()->toolController(kToolBarometer).get());
    RunLoop::main().runFor(0.6);
    Files::remove(settingsFilePath());
    auto* settings = dynamic_cast<StandInSettingsViewController*>(app()->settingsViewController().get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->rootViewController(), app()->getTransitionViewController());
    settings->done();
    EXPECT_TRUE(Files::exists(settingsFilePath()));
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(gCurrentTool, kToolBarometer);
    EXPECT_EQ(app()->settingsViewController(), nullptr);
}

// ---- Background, foreground, termination ----

TEST_F(Shell, BackgroundSavesTheStopwatchSessionThenTheSettings) {
    registerRecordingTools();
    start();
    choose(kToolStopWatch);
    Files::remove(settingsFilePath());
    Log::clear();
    gEvents.clear();
    // What has happened by the time analytics dispatch: the saves, not yet the exclusion.
    EventLog::shared().setObserver([](const EventLog::Entry& e) {
        if (e.text.rfind("analytics dispatch", 0) != 0) return;
        gEvents.push_back(std::string("dispatch") + (Files::exists(settingsFilePath()) ? " settings-present" : " settings-absent") +
                          (hasLine("Backup: excluded") ? " excluded" : " not-excluded"));
    });
    ASSERT_TRUE(session->run("background"));
    EventLog::shared().setObserver(nullptr);
    // The stopwatch session is saved before the settings file exists; the settings come next,
    // before dispatch.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"saveSession 6 settings-absent", "dispatch settings-present not-excluded"}));
    EXPECT_TRUE(Files::exists(settingsFilePath()));
    EXPECT_TRUE(Files::exists(timerCellFilePath(0)));
    EXPECT_TRUE(hasLine("Backup: excluded Library/"));
    auto dispatches = EventLog::shared().textsWithPrefix("analytics dispatch");
    EXPECT_FALSE(dispatches.empty());
}

// While the settings screen is shown, background still saves exactly one session: the stopwatch's
// or the timers', whichever is under it.
TEST_F(Shell, BackgroundWithTheSettingsShownSavesTheInstrumentUnderIt) {
    registerRecordingTools();
    start();
    for (int tool : {kToolStopWatch, kToolTimers}) {
        choose(tool);
        app()->switchToSettingsFromTool(app()->toolController(tool).get());
        RunLoop::main().runFor(0.6);
        gEvents.clear();
        ASSERT_TRUE(session->run("background"));
        // Exactly one event, so the session is saved once and nothing else is called.
        ASSERT_EQ(gEvents.size(), 1u) << tool;
        EXPECT_EQ(gEvents[0].rfind("saveSession " + std::to_string(tool), 0), 0u);
        ASSERT_TRUE(session->run("foreground"));
        app()->switchFromSettingsToTool();
        RunLoop::main().runFor(0.6);
    }
}

// Tool 6 is remembered but no instrument was chosen, so no controller exists to save a session.
// Only the settings are written.
TEST_F(Shell, BackgroundBeforeAnyChoiceSavesOnlyTheSettings) {
    registerRecordingTools();
    Value s = makeDefaultSettings();
    s.set(kGeneralLastUsedTool, 6);
    writeSettings(s);
    start();
    Files::remove(settingsFilePath());
    ASSERT_TRUE(session->run("background"));
    EXPECT_TRUE(std::none_of(gEvents.begin(), gEvents.end(), [](const std::string& e) { return e.rfind("saveSession", 0) == 0; }));
    EXPECT_TRUE(Files::exists(settingsFilePath()));
}

// Foreground leaves the compass untouched. It switches the flashlight back on, resumes it and
// clears the badge.
TEST_F(Shell, ForegroundResumesOnlyTheFlashlight) {
    registerRecordingTools();
    start();
    choose(kToolCompass);
    ASSERT_TRUE(session->run("background"));
    gEvents.clear();
    ASSERT_TRUE(session->run("foreground"));
    EXPECT_TRUE(gEvents.empty());
    choose(kToolFlashlight);
    ASSERT_TRUE(session->run("background"));
    Application::shared().setApplicationIconBadgeNumber(3);
    gEvents.clear();
    ASSERT_TRUE(session->run("foreground"));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"toggle 14 on", "resume 14"}));
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
}

// Each timer notification lowers the badge by one, clamped at 0: 1 goes to 0 and stays there.
TEST_F(Shell, LocalNotificationLowersTheBadgeNotBelowZero) {
    start();
    Application::shared().setApplicationIconBadgeNumber(1);
    Application::shared().deliverLocalNotification(Value{{"alertBody", "Timer done!"}});
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
    Application::shared().deliverLocalNotification(Value{{"alertBody", "Timer done!"}});
    EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
}

// Termination saves the timers' session before the settings and then clears the global delegate.
TEST_F(Shell, TerminationSavesAndGivesUpTheDelegate) {
    registerRecordingTools();
    start();
    choose(kToolTimers);
    Files::remove(settingsFilePath());
    gEvents.clear();
    ASSERT_TRUE(session->run("terminate"));
    EXPECT_EQ(gEvents.front(), "saveSession 7 settings-absent");
    EXPECT_TRUE(Files::exists(settingsFilePath()));
    EXPECT_EQ(gAppDelegate, nullptr);
}

// ---- Advertising ----

// The menu's ad is asked again at once after each failure; the answers come as the service
// spaces every kind out: from 30 s, doubling, up to 10 minutes. The interstitial alike.
TEST_F(Shell, NothingLoadsWithoutAdsAndEveryAdBacksOffAlike) {
    start();
    RunLoop::main().runPending();
    EXPECT_FALSE(gBannerAdLoaded);
    EXPECT_FALSE(gNativeAdLoaded);
    // Without ads every request fails. 3000 s is long enough to see the gap reach its 600 s limit
    // three times.
    RunLoop::main().runFor(3000);
    auto gaps = [](const std::string& failed) {
        std::vector<double> times, out;
        for (const auto& e : EventLog::shared().entries())
            if (e.text == failed) times.push_back(e.time);
        // Gaps are rounded to whole seconds so timing jitter can't break the comparison. 480
        // doubled would be 960, so it is held at 600.
        for (size_t i = 1; i < times.size(); ++i) out.push_back(std::round(times[i] - times[i - 1]));
        return out;
    };
    const std::vector<double> expected{30, 60, 120, 240, 480, 600, 600, 600};
    EXPECT_EQ(gaps("ad native failed"), expected);
    EXPECT_EQ(gaps("ad interstitial failed"), expected);
    EXPECT_FALSE(gNativeAdLoaded);
}

// Every identifier comes from Library/ads.plist. reloadSettings must run before launch, or the
// shell would keep values read earlier.
TEST_F(Shell, IdentifiersComeFromTheAdvertisingSettingsFile) {
    Value ids = Value::dictionary();
    ids.set("BannerAdUnitID", "unit/banner");
    ids.set("InterstitialAdUnitID", "unit/interstitial");
    ids.set("NativeAdUnitID", "unit/native");
    ids.set("AnalyticsTrackingID", "UA-FILE-7");
    ids.set("AppStoreID", "123456789");
    ids.set("TestDevices", Value(Value::Array{"simulator", "device-1"}));
    Files::makeDirectories(home.path() + "/Library");
    ASSERT_TRUE(PropertyList::write(home.path() + "/Library/ads.plist", ids));
    Advertising::reloadSettings();
    start();
    EXPECT_EQ(app()->mAdBannerView()->adUnitID(), "unit/banner");
    EXPECT_EQ(app()->interstitial()->adUnitID(), "unit/interstitial");
    EXPECT_EQ(std::dynamic_pointer_cast<NativeAdView>(app()->menuNativeAdView())->adUnitID(), "unit/native");
    EXPECT_EQ(Analytics::shared().defaultTracker()->trackingId(), "UA-FILE-7");
    EXPECT_EQ(RatingPrompt::configuration().appId, "123456789");
    EXPECT_EQ(app()->getTestDevices(), (std::vector<std::string>{"simulator", "device-1"}));
    EXPECT_EQ(app()->mAdBannerView()->lastRequest().testDevices, app()->getTestDevices());
    EXPECT_FALSE(hasLine("Advertising settings lack"));
    // The menu's native ad is expected to be 132 points tall.
    EXPECT_EQ(std::dynamic_pointer_cast<NativeAdView>(app()->menuNativeAdView())->adSize().size.height, 132);
}

// One visit each to the menu, the settings screen and the instrument. Each must send a screen view
// in that order, and the tracker's screen name ends empty.
TEST_F(Shell, ScreenViewsNameWhatIsShown) {
    start();
    choose(kToolAltimeter);
    app()->showMenu();
    app()->switchToSettingsFromTool(app()->toolController(kToolAltimeter).get());
    RunLoop::main().runFor(0.6);
    app()->switchFromSettingsToTool();
    RunLoop::main().runFor(0.6);
    Analytics::shared().dispatch();
    std::string log = testsupport::readFile(Analytics::shared().logPath());
    size_t menu = log.find("screenview StandInMenuView");
    size_t settings = log.find("screenview StandInSettingsViewController");
    size_t tool = log.find("screenview StandInToolView");
    ASSERT_NE(menu, std::string::npos) << log;
    ASSERT_NE(settings, std::string::npos) << log;
    ASSERT_NE(tool, std::string::npos) << log;
    EXPECT_LT(menu, settings);
    EXPECT_LT(settings, tool);
    EXPECT_EQ(Analytics::shared().defaultTracker()->get(kAnalyticsScreenName), "");
}

// The first choice and a choice of the flashlight leave the switch count at 0. The ruler is the
// first to count, and it brings up the ready interstitial.
TEST_F(Shell, InterstitialOfferedFromTheSecondChoiceOtherThanTheFlashlight) {
    HostConfig config;
    config.ads = true;
    start(config);
    RunLoop::main().runFor(1);
    auto* menu = dynamic_cast<StandInMenuView*>(app()->menuView().get());
    ASSERT_NE(menu, nullptr);
    auto pick = [&](int index) {
        app()->showMenu();
        RunLoop::main().runPending();
        menu->choose(index);
        RunLoop::main().runPending();
    };
    pick(kToolCompass);
    EXPECT_EQ(gToolSwitchCount, 0);
    EXPECT_FALSE(app()->interstitial()->isPresented());
    pick(kToolFlashlight);
    EXPECT_EQ(gToolSwitchCount, 0);
    EXPECT_FALSE(app()->interstitial()->isPresented());
    // Checked before the ruler pick, so a missing interstitial there can't come from an ad that
    // never loaded.
    ASSERT_TRUE(app()->interstitial()->isReady());
    pick(kToolRuler);
    EXPECT_EQ(gToolSwitchCount, 1);
    EXPECT_TRUE(app()->interstitial()->isPresented());
}

}  // namespace
