// Every writer a person's action leads to, its disk full: the failure is said once on the screen,
// with the reason, what the person did stays in memory, and once there is room the same action
// writes it, as does every save point after it. At quit, where no alert can be seen, a desktop
// notification says what still cannot be saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UIBorderView.h"
#include "Common/Utilities.h"
#include "app/ToolRegistry.h"
#include "field/Teslameter/TeslameterView.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/LocalNotifications.h"
#include "platform/ui/Label.h"
#include "support/FileFaults.h"
#include "support/OnScreen.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"
#include "tilt/PlumbBob/PlumbBobCalibration.h"
#include "tilt/PlumbBob/PlumbBobView.h"
#include "tilt/Seismometer/SeismometerView.h"
#include "time/StopWatch/CStopWatch.h"
#include "time/StopWatch/StopWatchView.h"
#include "time/Timer/CTimer.h"
#include "time/Timer/TimerCell.h"
#include "time/Timer/TimerView.h"

namespace {

using Check = std::function<void(testsupport::ToolOnDevice&)>;

struct SaveCase {
    const char* name;
    int tool;
    const char* failing;                 // the folder of the home whose writes fail ("": all of it)
    bool failFromStart;                  // full before the instrument opens
    std::vector<const char*> before;     // once, after the instrument opened
    std::vector<const char*> act;        // the action that saves, done three times
    std::vector<const char*> told;       // the alerts' titles, each said once
    Check keptInMemory;                  // after the failed saves
    Check writtenOnceThereIsRoom;        // after the same action with room again
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kReason = "\nNo space left on device.";
// Steps the fixture does itself: the first timer row's start, pause or resume key; the
// instrument's menu key (dark on the plumb bob's wall).
constexpr const char* kTapFirstTimer = "tap the first timer";
constexpr const char* kTapMenu = "tap the menu key";

std::string documents(testsupport::ToolOnDevice& t, const char* name) { return t.home.path() + "/Documents/" + name; }

int storedUnit(testsupport::ToolOnDevice& t) {
    const std::optional<Value> stored = PropertyList::read(documents(t, "settings_1.3.0.dat"));
    return stored ? (*stored)[kSettingTeslameterUnit].intValue() : -1;
}

// The log's rows below its header; -1 without the header.
int logRows(testsupport::ToolOnDevice& t, const char* name, const char* header) {
    const std::string text = testsupport::readFile(t.home.path() + "/tmp/" + name);
    if (text.rfind(header, 0) != 0) return -1;
    int rows = 0;
    for (size_t i = std::string(header).size(); i < text.size(); ++i) rows += text[i] == '\n';
    return rows;
}

constexpr const char* kSeismoHeader = "Date,Time,X-Axis,Y-Axis,Z-Axis\n";
constexpr const char* kTeslaHeader = "Date,Time,X-Axis,Y-Axis,Z-Axis,EMF,Unit\n";

const SaveCase kCases[] = {
    {"teslameter_unit", kToolTeslameter, "Documents", false, {"magnet 10 20 30", "wait 1"}, {"tap-view LedScreenView", "wait 0.5"},
     {"The settings could not be saved."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_EQ(gSettings[kSettingTeslameterUnit].intValue(), 1);  // tapped three times
         EXPECT_EQ(storedUnit(t), 0);
     },
     [](testsupport::ToolOnDevice& t) { EXPECT_EQ(storedUnit(t), gSettings[kSettingTeslameterUnit].intValue()); }},
    // The timers' mode is kept in the settings at the next save point: here the background.
    {"settings_and_timer_slots_at_background", kToolTimers, "Documents", false, {"tap-view \"Count Down\"", "wait 0.5"},
     {"background", "foreground", "wait 0.5"}, {"The timers could not be saved.", "The settings could not be saved."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_FALSE(gSettings[kSettingTimerModeCountdown].boolValue());
         const std::optional<Value> stored = PropertyList::read(documents(t, "settings_1.3.0.dat"));
         ASSERT_TRUE(stored);
         EXPECT_TRUE((*stored)[kSettingTimerModeCountdown].boolValue());
     },
     [](testsupport::ToolOnDevice& t) {
         EXPECT_EQ(PropertyList::read(documents(t, "settings_1.3.0.dat")), gSettings);
         EXPECT_EQ(PropertyList::read(documents(t, "timer_cell_1.dat")), gTimerSettings[0]);
     }},
    {"stopwatch_splits", kToolStopWatch, "Documents", false, {"tap-view img=stopwatch_button_start.png", "wait 1"},
     {"tap-view img=stopwatch_button_split.png", "wait 1"}, {"The stopwatch could not be saved."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_EQ(t.as<StopWatchView>()->engine()->getSplitCount(), 3u);
         // The file as it was started; the session kept beside it as it is.
         auto stored = KeyedUnarchiver::unarchiveFile<CStopWatch>(CStopWatch::sessionFilePath());
         ASSERT_NE(stored, nullptr);
         EXPECT_EQ(stored->getSplitCount(), 0u);
         auto kept = CStopWatch::loadLastSession();
         ASSERT_NE(kept, nullptr);
         EXPECT_EQ(kept->getSplitCount(), 3u);
     },
     [](testsupport::ToolOnDevice& t) {
         auto stored = CStopWatch::loadLastSession();
         ASSERT_NE(stored, nullptr);
         EXPECT_EQ(stored->getSplitCount(), 4u);
         EXPECT_EQ(stored->getSplitData(), t.as<StopWatchView>()->engine()->getSplitData());
     }},
    // The first row's key: started, paused, started again; with room, paused.
    {"timer_run", kToolTimers, "Documents", false, {}, {kTapFirstTimer, "wait 0.5"}, {"The timers could not be saved."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_TRUE(t.as<TimerView>()->cell(0)->timer()->isRunning());
         auto stored = Files::exists(CTimer::sessionFilePath(4000))
                           ? KeyedUnarchiver::unarchiveFile<CTimer>(CTimer::sessionFilePath(4000))
                           : nullptr;
         EXPECT_TRUE(!stored || !stored->isRunning());
         auto kept = CTimer::loadLastSessionWithID(4000);
         ASSERT_NE(kept, nullptr);
         EXPECT_TRUE(kept->isRunning());
     },
     [](testsupport::ToolOnDevice& t) {
         auto stored = CTimer::loadLastSessionWithID(4000);
         ASSERT_NE(stored, nullptr);
         EXPECT_FALSE(t.as<TimerView>()->cell(0)->timer()->isRunning());
         EXPECT_EQ(stored->state(), t.as<TimerView>()->cell(0)->timer()->state());
     }},
    // A running timer's alarm is handed to the notification schedule when the program goes to the
    // background; the act ends there.
    {"timer_alarm_schedule", kToolTimers, "Library", false, {kTapFirstTimer, "wait 0.5"}, {"foreground", "background", "wait 0.5"},
     {"The timers could not be saved."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_EQ(LocalNotificationCenter::shared().scheduledLocalNotifications().size(), 1u);
         const std::optional<Value> stored = PropertyList::read(LocalNotificationCenter::schedulePath());
         EXPECT_TRUE(!stored || stored->count() == 0);
     },
     [](testsupport::ToolOnDevice& t) {
         const std::optional<Value> stored = PropertyList::read(LocalNotificationCenter::schedulePath());
         ASSERT_TRUE(stored);
         EXPECT_EQ(stored->count(), 1u);
         EXPECT_EQ(LocalNotificationCenter::shared().scheduledLocalNotifications().size(), 1u);
     }},
    {"plumb_bob_calibration", kToolPlumbBob, "Documents", false, {"accel 0.17 -0.98 0", "wait 1"},
     {"tap-view img=button_calibration_dark.png", "wait 0.5"}, {"The calibration could not be saved."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_FALSE(Files::exists(documents(t, "calib_4.0.1b11.inf")));
         EXPECT_FALSE(*t.as<PlumbBobView>()->calibration().q == *PlumbBobCalibration::defaults().q);
     },
     [](testsupport::ToolOnDevice& t) {
         const PlumbBobCalibration stored = loadCalibrationFile(documents(t, "calib_4.0.1b11.inf"));
         EXPECT_TRUE(*stored.q == *t.as<PlumbBobView>()->calibration().q);
     }},
    {"seismometer_rows", kToolSeismometer, "tmp", false, {"accel 0.1 0.2 -0.9", "wait 1"}, {"accel 0.2 0.1 -0.9", "wait 1"},
     {"The data could not be written to the log."},
     [](testsupport::ToolOnDevice& t) { EXPECT_TRUE(t.as<SeismometerView>()->isAccelerometerActive()); },
     [](testsupport::ToolOnDevice& t) { EXPECT_GT(logRows(t, "SeismometerData.csv", kSeismoHeader), 40); }},
    {"teslameter_rows", kToolTeslameter, "tmp", false, {"magnet 10 20 30", "wait 1"}, {"magnet 20 10 30", "wait 1"},
     {"The data could not be written to the log."},
     [](testsupport::ToolOnDevice& t) { EXPECT_TRUE(t.as<TeslameterView>()->isRunning()); },
     [](testsupport::ToolOnDevice& t) { EXPECT_GE(logRows(t, "TeslameterData.csv", kTeslaHeader), 8); }},
    {"seismometer_started_on_a_full_disk", kToolSeismometer, "tmp", true, {}, {"accel 0.2 0.1 -0.9", "wait 1"},
     {"The data could not be written to the log."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_FALSE(Files::exists(t.home.path() + "/tmp/SeismometerData.csv"));
         EXPECT_TRUE(t.as<SeismometerView>()->isAccelerometerActive());
     },
     [](testsupport::ToolOnDevice& t) { EXPECT_GT(logRows(t, "SeismometerData.csv", kSeismoHeader), 10); }},
    {"teslameter_started_on_a_full_disk", kToolTeslameter, "tmp", true, {}, {"magnet 20 10 30", "wait 1"},
     {"The data could not be written to the log."},
     [](testsupport::ToolOnDevice& t) {
         EXPECT_FALSE(Files::exists(t.home.path() + "/tmp/TeslameterData.csv"));
         EXPECT_TRUE(t.as<TeslameterView>()->isRunning());
     },
     [](testsupport::ToolOnDevice& t) { EXPECT_GE(logRows(t, "TeslameterData.csv", kTeslaHeader), 3); }},
    // Everything fails at once: each alert waits for the one before it, the instrument behind the last.
    {"seismometer_on_a_full_home", kToolSeismometer, "", true, {}, {"accel 0.2 0.1 -0.9", "wait 1"},
     {"The settings could not be saved.", "The timers could not be saved.", "The data could not be written to the log."},
     [](testsupport::ToolOnDevice& t) { EXPECT_TRUE(t.as<SeismometerView>()->isAccelerometerActive()); },
     [](testsupport::ToolOnDevice& t) { EXPECT_GT(logRows(t, "SeismometerData.csv", kSeismoHeader), 10); }},
};

// The texts of the alerts a person reads on the screen now.
void alertsIn(Window* window, std::vector<std::string>& out) {
    for (std::string& text : testsupport::alertsOnScreen(window)) out.push_back(std::move(text));
}

// A person at the program: steps of a script, and the alerts they brought read and dismissed.
class AtTheProgram {
protected:
    std::vector<std::string> alerts() {
        std::vector<std::string> out;
        alertsIn(tool.app()->getMainWindow(), out);
        return out;
    }
    // Does the steps, then reads and dismisses every alert they brought, one after the other.
    void step(const std::string& s) {
        if (s == kTapMenu) {
            tool.run(tool.as<PlumbBobView>() ? "tap-view img=button_menu_dark.png" : "tap-view img=button_menu.png");
            return;
        }
        if (s != kTapFirstTimer) {
            tool.run(s);
            return;
        }
        const Rect r = testsupport::ToolOnDevice::inWindow(tool.as<TimerView>()->cell(0)->startStopButton());
        // Whole points: a script's numbers are read in the C locale, whatever the test runs under.
        tool.run("tap " + std::to_string(std::lround(r.midX())) + " " + std::to_string(std::lround(r.midY())));
    }
    std::vector<std::string> actAndReadAlerts(const std::vector<const char*>& steps) {
        for (const char* s : steps) step(s);
        std::vector<std::string> said;
        for (int guard = 0; guard < 10; ++guard) {
            const std::vector<std::string> now = alerts();
            if (now.empty()) break;
            said.insert(said.end(), now.begin(), now.end());
            tool.run("tap-view \"OK\"");
            tool.wait(1);
        }
        return said;
    }
    testsupport::ToolOnDevice tool;
};

class FailedSave : public AtTheProgram, public ::testing::TestWithParam<SaveCase> {};

TEST_P(FailedSave, IsSaidOnceWithItsReasonKeptAndWrittenOnceThereIsRoom) {
    const SaveCase& c = GetParam();
    std::optional<testsupport::WriteFailure> full;
    const std::string failing = tool.home.path() + "/" + c.failing;
    if (c.failFromStart) full.emplace(failing, ENOSPC);
    ASSERT_TRUE(tool.open(c.tool, "iphone6"));
    for (const char* s : c.before) step(s);
    if (!full) full.emplace(failing, ENOSPC);

    std::vector<std::string> said = actAndReadAlerts(c.act);
    std::vector<std::string> expected;
    for (const char* title : c.told) expected.push_back(std::string(title) + kReason);
    EXPECT_EQ(said, expected);
    // The same cause failing again is not said again.
    EXPECT_TRUE(actAndReadAlerts(c.act).empty());
    EXPECT_TRUE(actAndReadAlerts(c.act).empty());
    c.keptInMemory(tool);

    full.reset();
    EXPECT_TRUE(actAndReadAlerts(c.act).empty());
    c.writtenOnceThereIsRoom(tool);
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedSave, ::testing::ValuesIn(kCases), testsupport::nameFrom(&SaveCase::name));

// Once a save of a cause has gone in, a later failure of it is said again.
TEST(FailedSaveAgain, IsSaidAgainAfterASaveWentIn) {
    testsupport::ToolOnDevice tool;
    ASSERT_TRUE(tool.open(kToolTeslameter, "iphone6"));
    auto countSaid = [&] {
        tool.run("tap-view LedScreenView");
        tool.wait(0.5);
        std::vector<std::string> out;
        alertsIn(tool.app()->getMainWindow(), out);
        if (!out.empty()) {
            tool.run("tap-view \"OK\"");
            tool.wait(1);
        }
        return out.size();
    };
    for (int round = 0; round < 2; ++round) {
        {
            testsupport::WriteFailure full(tool.home.path() + "/Documents", ENOSPC);
            EXPECT_EQ(countSaid(), 1u) << round;
            EXPECT_EQ(countSaid(), 0u) << round;
        }
        EXPECT_EQ(countSaid(), 0u) << round;
    }
}

// At quit the window is going: no alert, one desktop notification naming what was not saved.
TEST(FailedSaveAtQuit, IsSaidInADesktopNotification) {
    testsupport::ToolOnDevice tool;
    ASSERT_TRUE(tool.open(kToolStopWatch, "iphone6"));
    tool.run("tap-view img=stopwatch_button_start.png");
    tool.wait(1);
    testsupport::WriteFailure full(tool.home.path() + "/Documents", ENOSPC);
    EventLog::shared().clear();
    tool.run("terminate");
    std::vector<std::string> shown;
    alertsIn(tool.app() ? tool.app()->getMainWindow() : nullptr, shown);
    EXPECT_TRUE(shown.empty());
    const std::vector<std::string> notes = EventLog::shared().textsWithPrefix("notify quit ");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "notify quit \"The settings could not be saved. No space left on device.\\n"
              "The stopwatch could not be saved. No space left on device.\\n"
              "The timers could not be saved. No space left on device.\"");
}

TEST(FailedSaveAtQuit, NothingIsSaidWhenEverythingWasSaved) {
    testsupport::ToolOnDevice tool;
    ASSERT_TRUE(tool.open(kToolStopWatch, "iphone6"));
    EventLog::shared().clear();
    tool.run("terminate");
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("notify quit").empty());
}


// ---- Save points ----
//
// A writer whose save failed is written again, from what it kept, at every save point: an
// instrument switch, the settings closing, the background, quit. Only its own file fails here,
// so nothing else is said; the file ends holding what the program held.

struct KeptWriter {
    const char* name;
    int tool;
    const char* file;                   // below the home; its writes fail
    std::vector<const char*> before;    // with room, after the instrument opened
    std::vector<const char*> fail;      // the action whose save fails
    const char* title;                  // said once
    std::function<std::string(testsupport::ToolOnDevice&)> held;  // what the file is to hold
    bool heldThere = false;             // what the file is to hold as the save point leaves it
    std::vector<const char*> back = {};  // then back to the instrument, the disk still full
};

struct SavePoint {
    const char* name;
    std::vector<const char*> whileFull;  // on the way, the disk still full
    std::vector<const char*> reach;      // with room again
};

void PrintTo(const KeptWriter& w, std::ostream* os) { *os << w.name; }
void PrintTo(const SavePoint& p, std::ostream* os) { *os << p.name; }

std::string xmlOf(const Value& v) { return PropertyList::toXml(v); }

std::string scheduleHeld() {
    Value list = Value::array();
    for (const LocalNotification& n : LocalNotificationCenter::shared().scheduledLocalNotifications()) list.append(n.toValue());
    return xmlOf(list);
}

const KeptWriter kKeptWriters[] = {
    {"settings", kToolTeslameter, "Documents/settings_1.3.0.dat", {"magnet 10 20 30", "wait 1"},
     {"tap-view LedScreenView", "wait 0.5"}, "The settings could not be saved.",
     [](testsupport::ToolOnDevice&) { return xmlOf(gSettings); }},
    // The first slot renamed on its settings page, and the program sent to the background there.
    {"timer_slot", kToolTimers, "Documents/timer_cell_1.dat", {},
     {"tap-view #1357", "wait 2", "tap-view \"Timer 1\"", "wait 1", "tap-view #1111", "tap-view img=settings_button_clear.png",
      "type Eggs", "key Return", "wait 0.5", "background", "foreground", "wait 0.5"},
     "The timers could not be saved.", [](testsupport::ToolOnDevice&) { return xmlOf(gTimerSettings[0]); }, false,
     {"tap-view \"Done\"", "wait 2"}},
    // Started, and paused once the alert was read: a run that does not end while the test goes on.
    {"timer_session", kToolTimers, "Documents/timer_4.0.1b11_4000.sav", {}, {kTapFirstTimer, "wait 0.5"},
     "The timers could not be saved.",
     [](testsupport::ToolOnDevice& t) { return KeyedArchiver::archivedData(*t.as<TimerView>()->cell(0)->timer()); }, false,
     {kTapFirstTimer, "wait 0.5"}},
    // A running timer's alarm is in the schedule while the program is in the background; back in
    // front the schedule is empty, and the file still holds the alarm. The timers change the
    // schedule themselves on the way to some save points: the file holds what it then holds.
    {"alarm_schedule", kToolTimers, "Library/LocalNotifications.plist", {kTapFirstTimer, "wait 0.5", "background"},
     {"foreground", "wait 0.5"}, "The timers could not be saved.", [](testsupport::ToolOnDevice&) { return scheduleHeld(); },
     true},
    // The start's save fails and is said; the split, once the alert is read, fails again unsaid.
    {"stopwatch_session", kToolStopWatch, "Documents/stopwatch_4.0.1b11.sav", {},
     {"tap-view img=stopwatch_button_start.png", "wait 1"}, "The stopwatch could not be saved.",
     [](testsupport::ToolOnDevice& t) { return KeyedArchiver::archivedData(*t.as<StopWatchView>()->engine()); }, false,
     {"tap-view img=stopwatch_button_split.png", "wait 1"}},
    {"calibration", kToolPlumbBob, "Documents/calib_4.0.1b11.inf", {"accel 0.17 -0.98 0", "wait 1"},
     {"tap-view img=button_calibration_dark.png", "wait 0.5"}, "The calibration could not be saved.",
     [](testsupport::ToolOnDevice& t) { return encodeCalibration(t.as<PlumbBobView>()->calibration()); }},
};

const SavePoint kSavePoints[] = {
    // The instrument is released on the way: what it kept is written without it.
    {"instrument_switch", {kTapMenu, "wait 3"}, {"tap-view img=button_flashlight.png", "wait 2"}},
    {"settings_closing", {"tap-view #1357", "wait 1"}, {"tap-view \"Done\"", "wait 1"}},
    {"background", {}, {"background"}},
    {"quit", {}, {"terminate"}},
};

using WriterAtSavePoint = std::tuple<KeptWriter, SavePoint>;

class FailedSaveAtSavePoint : public AtTheProgram, public ::testing::TestWithParam<WriterAtSavePoint> {};

TEST_P(FailedSaveAtSavePoint, IsWrittenThereOnceThereIsRoom) {
    const auto& [writer, point] = GetParam();
    const std::string file = tool.home.path() + "/" + writer.file;
    ASSERT_TRUE(tool.open(writer.tool, "iphone6"));
    for (const char* s : writer.before) step(s);
    std::optional<testsupport::WriteFailure> full;
    full.emplace(file, ENOSPC);
    EXPECT_EQ(actAndReadAlerts(writer.fail), std::vector<std::string>{std::string(writer.title) + kReason});
    EXPECT_TRUE(actAndReadAlerts(writer.back).empty());
    EXPECT_NE(testsupport::readFile(file), writer.held(tool));
    EXPECT_TRUE(actAndReadAlerts(point.whileFull).empty());
    const std::string held = writer.held(tool);
    ASSERT_FALSE(held.empty());

    full.reset();
    EventLog::shared().clear();
    EXPECT_TRUE(actAndReadAlerts(point.reach).empty());
    EXPECT_EQ(testsupport::readFile(file), writer.heldThere ? writer.held(tool) : held);
    if (std::string(point.name) != "quit") tool.run("terminate");
    // Everything went in: the quit has nothing to say.
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("notify quit").empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, FailedSaveAtSavePoint,
                         ::testing::Combine(::testing::ValuesIn(kKeptWriters), ::testing::ValuesIn(kSavePoints)),
                         [](const ::testing::TestParamInfo<WriterAtSavePoint>& info) {
                             return testsupport::testName(std::string(std::get<0>(info.param).name) + "_at_" +
                                                          std::get<1>(info.param).name);
                         });

class FailedSaveLater : public AtTheProgram, public ::testing::Test {
protected:
    std::string documents(const char* name) const { return tool.home.path() + "/Documents/" + name; }
    // The log lines holding `prefix`, from it on.
    static std::vector<std::string> logged(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : Log::lines())
            if (line.find(prefix) != std::string::npos) out.push_back(line.substr(line.find(prefix)));
        return out;
    }
};

// A person calibrates on a full disk and is told; frees room, sends the program to the background
// and quits: the calibration is in its file, and the quit has nothing to say.
TEST_F(FailedSaveLater, CalibrationIsWrittenAtTheBackgroundOnceThereIsRoom) {
    ASSERT_TRUE(tool.open(kToolPlumbBob, "iphone6"));
    step("accel 0.17 -0.98 0");
    tool.wait(1);
    std::optional<testsupport::WriteFailure> full;
    full.emplace(tool.home.path() + "/Documents", ENOSPC);
    EXPECT_EQ(actAndReadAlerts({"tap-view img=button_calibration_dark.png", "wait 0.5"}),
              std::vector<std::string>{std::string("The calibration could not be saved.") + kReason});
    const std::string calibrated = encodeCalibration(tool.as<PlumbBobView>()->calibration());
    full.reset();
    EventLog::shared().clear();
    tool.run("background");
    EXPECT_EQ(testsupport::readFile(documents("calib_4.0.1b11.inf")), calibrated);
    tool.run("terminate");
    EXPECT_EQ(testsupport::readFile(documents("calib_4.0.1b11.inf")), calibrated);
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("notify quit").empty());
}

// The stopwatch's session fails, then the switch to another instrument fails the settings and the
// timers too. At quit only the session still fails, now for another reason: the notice says that
// alone, with the reason of the try made at the quit.
TEST_F(FailedSaveLater, QuitSaysOnlyWhatStillFailsWithTheReasonOfItsLastTry) {
    ASSERT_TRUE(tool.open(kToolStopWatch, "iphone6"));
    std::optional<testsupport::WriteFailure> full;
    full.emplace(tool.home.path() + "/Documents", ENOSPC);
    EXPECT_EQ(actAndReadAlerts({"tap-view img=stopwatch_button_start.png", "wait 1"}),
              std::vector<std::string>{std::string("The stopwatch could not be saved.") + kReason});
    EXPECT_EQ(actAndReadAlerts({"tap-view img=button_menu.png", "wait 3", "tap-view img=button_flashlight.png", "wait 2"}),
              (std::vector<std::string>{std::string("The settings could not be saved.") + kReason,
                                        std::string("The timers could not be saved.") + kReason}));
    full.emplace(documents("stopwatch_4.0.1b11.sav"), EROFS);
    EventLog::shared().clear();
    tool.run("terminate");
    EXPECT_EQ(EventLog::shared().textsWithPrefix("notify quit"),
              std::vector<std::string>{"notify quit \"The stopwatch could not be saved. Read-only file system.\""});
    EXPECT_TRUE(PropertyList::read(documents("settings_1.3.0.dat")));
    EXPECT_TRUE(PropertyList::read(documents("timer_cell_1.dat")));
    EXPECT_FALSE(Files::exists(documents("stopwatch_4.0.1b11.sav")));
}

// What could not be written while its instrument was away (released by the switch) is what the
// instrument comes back with, and what its file holds once there is room.
class KeptWhileAway : public AtTheProgram, public ::testing::TestWithParam<KeptWriter> {};

TEST_P(KeptWhileAway, IsWhatTheInstrumentReturnsWith) {
    const KeptWriter& writer = GetParam();
    const std::string file = tool.home.path() + "/" + writer.file;
    ASSERT_TRUE(tool.open(writer.tool, "iphone6"));
    for (const char* s : writer.before) step(s);
    std::optional<testsupport::WriteFailure> full;
    full.emplace(file, ENOSPC);
    actAndReadAlerts(writer.fail);
    actAndReadAlerts(writer.back);
    const std::string held = writer.held(tool);
    actAndReadAlerts({kTapMenu, "wait 3", "tap-view img=button_flashlight.png", "wait 2"});
    ASSERT_EQ(tool.app()->toolView(writer.tool), nullptr);
    EXPECT_NE(testsupport::readFile(file), held);
    // Back to it from the menu, where the wheel still stands on it; the file still not written.
    actAndReadAlerts({"tap-view img=button_menu.png", "wait 3", "tap-view img=menu_ok_button.png", "wait 3"});
    ASSERT_NE(tool.view(), nullptr);
    EXPECT_EQ(writer.held(tool), held);
    full.reset();
    tool.run("background");
    EXPECT_EQ(testsupport::readFile(file), held);
}

std::vector<KeptWriter> writersNamed(const std::vector<std::string>& names) {
    std::vector<KeptWriter> out;
    for (const KeptWriter& w : kKeptWriters)
        if (std::find(names.begin(), names.end(), w.name) != names.end()) out.push_back(w);
    return out;
}

// The writers whose instrument holds what they write (the settings, the slots and the schedule
// are the program's, whatever is open).
INSTANTIATE_TEST_SUITE_P(Writers, KeptWhileAway,
                         ::testing::ValuesIn(writersNamed({"timer_session", "stopwatch_session", "calibration"})),
                         testsupport::nameFrom(&KeptWriter::name));

// "Said on the screen" is logged when the alert is on the screen: not while it waits behind
// another, not when what it would say went in before its turn, not at quit.
TEST_F(FailedSaveLater, SaidOnTheScreenIsLoggedOnlyWhenTheAlertIsShown) {
    ASSERT_TRUE(tool.open(kToolStopWatch, "iphone6"));
    std::optional<testsupport::WriteFailure> full;
    full.emplace(tool.home.path() + "/Documents", ENOSPC);
    Log::clear();
    step("tap-view img=stopwatch_button_start.png");
    tool.wait(1);
    EXPECT_EQ(logged("Said on the screen"),
              std::vector<std::string>{"Said on the screen: The stopwatch could not be saved. (No space left on device.)"});
    // The settings and the timers fail behind it.
    tool.run("background");
    tool.run("foreground");
    tool.wait(1);
    EXPECT_EQ(logged("Said on the screen").size(), 1u);
    tool.run("tap-view \"OK\"");
    tool.wait(1);
    EXPECT_EQ(logged("Said on the screen").back(),
              "Said on the screen: The settings could not be saved. (No space left on device.)");
    // With room the timers go in before their turn: never said.
    full.reset();
    tool.run("background");
    tool.run("foreground");
    tool.run("tap-view \"OK\"");
    tool.wait(1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(logged("Said on the screen").size(), 2u);
    // At quit nothing is put on the screen: the settings failing anew there are not said.
    full.emplace(tool.home.path() + "/Documents", ENOSPC);
    Log::clear();
    tool.run("terminate");
    EXPECT_TRUE(logged("Said on the screen").empty());
    EXPECT_EQ(EventLog::shared().textsWithPrefix("notify quit").size(), 1u);
}

}  // namespace
