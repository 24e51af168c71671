// Every writer a person's action leads to, its disk full: the failure is said once on the screen,
// with the reason, what the person did stays in memory, and once there is room the same action
// writes it. At quit, where no alert can be seen, a desktop notification says it instead.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UIBorderView.h"
#include "Common/Utilities.h"
#include "app/ToolRegistry.h"
#include "field/Teslameter/TeslameterView.h"
#include "platform/devices/EventLog.h"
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
// A step the fixture does itself: the first timer row's start, pause or resume key.
constexpr const char* kTapFirstTimer = "tap the first timer";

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
         auto stored = CStopWatch::loadLastSession();  // as it was started
         ASSERT_NE(stored, nullptr);
         EXPECT_EQ(stored->getSplitCount(), 0u);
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
         auto stored = CTimer::loadLastSessionWithID(4000);
         EXPECT_TRUE(!stored || !stored->isRunning());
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

class FailedSave : public ::testing::TestWithParam<SaveCase> {
protected:
    std::vector<std::string> alerts() {
        std::vector<std::string> out;
        alertsIn(tool.app()->getMainWindow(), out);
        return out;
    }
    // Does the steps, then reads and dismisses every alert they brought, one after the other.
    void step(const std::string& s) {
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

}  // namespace
