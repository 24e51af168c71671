// An alert stands in front of everything on the screen, whatever raised it and whatever runs
// meanwhile: the settings that cannot be saved when the settings screen flips back to the
// instrument, and alerts raised during a flip, during the menu's opening and closing, and over the
// photo mode and its sheets. Each is read as a person reads it: seen, its box and message drawn in
// the frame, its key reached by a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Common/CustomAlertView.h"
#include "Common/Globals.h"
#include "Common/SaveFailures.h"
#include "Common/SendFailedAlert.h"
#include "Common/SettingsKeys.h"
#include "app/ToolRegistry.h"
#include "field/Teslameter/TeslameterView.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/PropertyList.h"
#include "platform/host/ScriptDriver.h"
#include "platform/host/SimulatorControls.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "support/FileFaults.h"
#include "support/OnScreen.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"

namespace {

using testsupport::ToolOnDevice;

const std::string kSettingsNotSaved = "The settings could not be saved.\nNo space left on device.";

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += "[" + t + "] ";
    return out;
}

// The label showing exactly `text` in the window, the first in drawing order.
Label* labelShowing(View* v, const std::string& text) {
    if (auto* l = dynamic_cast<Label*>(v); l && l->text() == text) return l;
    for (const ViewPtr& s : v->subviews())
        if (Label* l = labelShowing(s.get(), text)) return l;
    return nullptr;
}

// The alert saying `text` is read on the screen: seen, its box and its message drawn in the frame
// (they change the pixels they lie on), and its key `key` answers a tap where a person taps.
void expectAlertInFront(ToolOnDevice& t, const std::string& text, const std::string& key, const std::string& where) {
    Window* w = t.app()->getMainWindow();
    const std::vector<std::string> alerts = testsupport::alertsOnScreen(w);
    EXPECT_NE(std::find(alerts.begin(), alerts.end(), text), alerts.end()) << where << ": " << joined(alerts);
    Label* message = labelShowing(w, text);
    ASSERT_NE(message, nullptr) << where;
    EXPECT_GT(testsupport::drawnShare(message->superview()), 0.5) << where << ": the box";
    EXPECT_GT(testsupport::drawnShare(message), 0.03) << where << ": the message";
    Point at;
    View* button = ScriptDriver::findView(w, "\"" + key + "\"");
    ASSERT_NE(button, nullptr) << where;
    EXPECT_TRUE(ScriptDriver::tapPoint(w, button, &at)) << where << ": " << key << " is covered";
}

// Reads the alerts on the screen one after the other as they come, each checked in front, and
// dismisses each with OK; their texts in turn.
std::vector<std::string> readAlertsInTurn(ToolOnDevice& t) {
    std::vector<std::string> said;
    for (int guard = 0; guard < 10; ++guard) {
        const std::vector<std::string> now = testsupport::alertsOnScreen(t.app()->getMainWindow());
        if (now.empty()) break;
        said.push_back(now.back());
        expectAlertInFront(t, now.back(), "OK", now.back());
        t.run("tap-view \"OK\"");
        t.wait(1);
    }
    return said;
}

// ---- The settings that cannot be saved, at the flip back ----

struct UnitCase {
    const char* name;
    int tool;
    const char* unit;  // the picker's row chosen
    int stored;        // the setting's value for it
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

const UnitCase kUnits[] = {
    {"barometer", kToolBarometer, "psi", 4},
    {"teslameter", kToolTeslameter, "Mili Gauss (mG)", 1},
};

int storedSetting(ToolOnDevice& t, const char* key) {
    const std::optional<Value> stored = PropertyList::read(t.home.path() + "/Documents/settings_1.3.0.dat");
    return stored && !(*stored)[key].isNull() ? (*stored)[key].intValue() : -1;
}

class UnitOnAFullDisk : public ::testing::TestWithParam<std::tuple<UnitCase, const char*>> {
protected:
    ToolOnDevice tool;
};

// Info key, Unit, the unit, Done, on a full disk: the alert stands over the instrument the flip
// brings back, and its OK leaves the instrument in the new unit.
TEST_P(UnitOnAFullDisk, TheAlertIsDrawnOverTheInstrument) {
    const auto& [c, device] = GetParam();
    const char* key = c.tool == kToolBarometer ? kSettingBarometerUnit : kSettingTeslameterUnit;
    ASSERT_TRUE(tool.open(c.tool, device));
    testsupport::WriteFailure full(tool.home.path() + "/Documents", ENOSPC);
    tool.run("tap-view img=button_info.png");
    tool.wait(1);
    tool.run("tap-view \"Unit\"");
    tool.wait(1);
    tool.run(std::string("tap-view \"") + c.unit + "\"");
    tool.wait(1);
    tool.run("tap-view \"Done\"");
    tool.wait(1.5);
    ASSERT_NE(tool.view(), nullptr);
    EXPECT_TRUE(tool.view()->isVisibleInWindow());
    expectAlertInFront(tool, kSettingsNotSaved, "OK", device);
    // To be looked at: the build folder's alert-in-front-*.png.
    tool.run(std::string("screenshot ") + TALLYRIG_BINARY_DIR + "/alert-in-front-" + c.name + "-" + device + ".png");
    // The timers, saved at the same moment, are said behind it.
    const std::vector<std::string> said = readAlertsInTurn(tool);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], kSettingsNotSaved);
    EXPECT_TRUE(testsupport::alertsOnScreen(tool.app()->getMainWindow()).empty());
    EXPECT_EQ(gSettings[key].intValue(), c.stored);
    EXPECT_NE(storedSetting(tool, key), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Classes, UnitOnAFullDisk,
                         ::testing::Combine(::testing::ValuesIn(kUnits), ::testing::ValuesIn(testsupport::kDeviceClasses)),
                         [](const ::testing::TestParamInfo<std::tuple<UnitCase, const char*>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    testsupport::testName(std::get<1>(info.param));
                         });

// A teslameter whose home is full: the unit's alert, the timers' and the log's behind it, each
// read in turn; the instrument runs again after them and answers its play key.
TEST(UnitOnAFullHome, TheTeslameterSaysEachInTurnAndPlaysAgain) {
    ToolOnDevice tool;
    ASSERT_TRUE(tool.open(kToolTeslameter, "iphone6"));
    tool.run("magnet 10 20 30");
    tool.wait(1);
    testsupport::WriteFailure full(tool.home.path(), ENOSPC);
    tool.run("tap-view img=button_info.png");
    tool.wait(1);
    tool.run("tap-view \"Unit\"");
    tool.wait(1);
    tool.run("tap-view \"Mili Gauss (mG)\"");
    tool.wait(1);
    tool.run("tap-view \"Done\"");
    tool.wait(1.5);
    tool.run("magnet 20 10 30");
    tool.wait(1);
    EXPECT_EQ(readAlertsInTurn(tool), (std::vector<std::string>{kSettingsNotSaved,
                                                                "The timers could not be saved.\nNo space left on device.",
                                                                "The data could not be written to the log.\nNo space left on device."}));
    // Paused under the log's alert, it runs again after its OK, and its play key stops and starts it.
    auto* tesla = tool.as<TeslameterView>();
    ASSERT_NE(tesla, nullptr);
    EXPECT_TRUE(tesla->isRunning());
    for (bool running : {false, true}) {
        tool.run("tap-view img=" + tesla->startStopButton()->debugImageName());
        tool.wait(0.5);
        EXPECT_EQ(tesla->isRunning(), running);
    }
}

// ---- Alerts raised while something runs ----

// Raises an alert saying `text` with the key "OK": the program's own ways of raising one.
struct Raise {
    const char* name;
    std::function<void(const std::string& text)> raise;
    std::string (*shown)(const std::string& text);  // what the alert then reads
};

const Raise kRaises[] = {
    {"alert_box",
     [](const std::string& text) {
         if (auto a = CustomAlertView::alertWith(text, {"OK"})) a->show();
     },
     [](const std::string& text) { return text; }},
    {"system_alert",
     [](const std::string& text) {
         if (auto a = makeWith<AlertView>(&AlertView::initWithTitle, std::string("Error!"), text, std::string("OK"),
                                          std::vector<std::string>{}))
             a->show();
     },
     [](const std::string& text) { return text; }},
    {"failed_save",
     [](const std::string& text) { SaveFailures::showAlert(text, "No space left on device.", nullptr); },
     [](const std::string& text) { return text + "\nNo space left on device."; }},
    {"failed_send",
     [](const std::string& text) { showSendFailedAlert(text, "No space left on device.", nullptr); },
     [](const std::string& text) { return text + "\nNo space left on device."; }},
};

// A moment something runs on the screen: the steps that lead there, then `during` after the
// alert is raised (the rest of what runs), the alert checked after each of them. A flip lasts
// 0.5 s: the first check comes while the flip shows the old side.
struct Moment {
    const char* name;
    int tool;
    bool ads;
    std::vector<std::string> before;
    std::vector<std::string> during;
};

const std::vector<std::string> kPhoto = {"camera testcard", "tap-view img=decibel_button_camera.png", "wait 1",
                                         "tap-view img=phonoshot_icon_camera.png", "wait 1",
                                         "tap-view img=phonoshot_icon_share.png", "wait 1"};

std::vector<std::string> photoThen(std::initializer_list<std::string> more) {
    std::vector<std::string> steps = kPhoto;
    steps.insert(steps.end(), more);
    return steps;
}

const Moment kMoments[] = {
    {"flip_to_the_settings", kToolBarometer, false, {"tap-view img=button_info.png", "wait 0.02"}, {"wait 0.2", "wait 1"}},
    {"flip_back_to_the_instrument", kToolBarometer, false,
     {"tap-view img=button_info.png", "wait 1", "tap-view \"Done\"", "wait 0.02"}, {"wait 0.2", "wait 1"}},
    {"menu_opening", kToolBarometer, false, {"tap-view img=button_menu.png", "wait 0.2"}, {"wait 0.3", "wait 3"}},
    // The second instrument chosen brings the interstitial when the menu has gone.
    {"menu_closing_into_the_interstitial", kToolBarometer, true,
     {"tap-view img=button_menu.png", "wait 3", "tap-view img=menu_ok_button.png", "wait 0.3"}, {"wait 0.3", "wait 3"}},
    {"photo_mode_flipping_in", kToolDecibel, false, {"tap-view img=decibel_button_camera.png", "wait 0.02"},
     {"wait 0.2", "wait 1"}},
    {"mail_sheet", kToolDecibel, false, photoThen({"tap-view img=phonoshot_button_share_mail.png", "wait 0.02"}),
     {"wait 0.2", "wait 1"}},
    {"share_sheet", kToolDecibel, false, photoThen({"tap-view img=phonoshot_button_share_more.png", "wait 0.02"}),
     {"wait 0.2", "wait 1"}},
};

class RaisedWhile : public ::testing::TestWithParam<std::tuple<Moment, Raise>> {
protected:
    void TearDown() override {
        for (AlertView* a : AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    }
    ToolOnDevice tool;
};

TEST_P(RaisedWhile, TheAlertStandsInFront) {
    const auto& [moment, raise] = GetParam();
    ASSERT_TRUE(tool.open(moment.tool, "iphone6", "", moment.ads));
    for (const std::string& step : moment.before) tool.run(step);
    const std::string text = std::string("Raised during ") + moment.name + ".";
    raise.raise(text);
    for (const std::string& step : moment.during) {
        tool.run(step);
        expectAlertInFront(tool, raise.shown(text), "OK", step);
    }
    tool.run("tap-view \"OK\"");
    tool.wait(1);
    const std::vector<std::string> left = testsupport::alertsOnScreen(tool.app()->getMainWindow());
    EXPECT_EQ(std::find(left.begin(), left.end(), raise.shown(text)), left.end()) << joined(left);
}

INSTANTIATE_TEST_SUITE_P(Moments, RaisedWhile, ::testing::Combine(::testing::ValuesIn(kMoments), ::testing::ValuesIn(kRaises)),
                         [](const ::testing::TestParamInfo<std::tuple<Moment, Raise>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The sensor alert, raised by the instrument the menu's OK makes, as the menu closes over it.
TEST(SensorAlert, RaisedAsTheMenuClosesStandsInFront) {
    ToolOnDevice tool;
    SimulatorControls::shared().setSensorPresent("pressure", false);
    ASSERT_TRUE(tool.open(kToolBarometer, "iphone6"));
    expectAlertInFront(tool, "Your device does not have this sensor!", "Close", "the barometer");
}

}  // namespace
