// The metronome's help bubbles on each phone, in the launched program: all readable, none
// over another, off the LED screens, each arrow still on its control; and beating, its lights in
// sight on every class.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "rhythm/Metronome/MetronomeView.h"
#include "support/AfreshFrame.h"
#include "support/FramePump.h"
#include "support/HelpBubbleChecks.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"

namespace {

struct Phone {
    const char* device;
    // How many bubbles hide the middle of a reading: the top row's over the time signature hint,
    // and those of the keys round the dial over some of its tempo numbers.
    size_t hidingReadings;
};

// On the phones the top row's four bubbles leave no room to the save key's off the lights.
const std::vector<std::string> kSaveLeftOut{"Tap to save setlist"};

class MetronomeHelp : public ::testing::TestWithParam<Phone> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>8</integer>"
                               "<key>kGeneralShowHelp</key><true/></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.device = GetParam().device;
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

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_P(MetronomeHelp, EveryBubbleReadableOnThePhone) {
    RunLoop::main().runFor(2);
    std::string out;
    ASSERT_TRUE(session->run("tap-view img=menu_ok_button.png", &out)) << out;
    RunLoop::main().runFor(3);
    auto* v = dynamic_cast<MetronomeView*>(app()->toolView(kToolMetronome));
    ASSERT_NE(v, nullptr);
    const Rect screen = app()->getMainWindow()->bounds();
    EXPECT_EQ(testsupport::expectReadableHelp(v, screen, nullptr, GetParam().hidingReadings, true, kSaveLeftOut), 9u);
    // Shown again (help off and on), the same placement holds.
    v->hideHelp();
    v->showHelp();
    EXPECT_EQ(testsupport::expectReadableHelp(v, screen, nullptr, GetParam().hidingReadings, true, kSaveLeftOut), 9u);
    EXPECT_NE(v->volumeTooltip(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Phones, MetronomeHelp, ::testing::Values(Phone{"iphone", 5}, Phone{"iphone5", 2}, Phone{"iphone6", 2}),
                         testsupport::nameFrom(&Phone::device));

}  // namespace

// ---- The running metronome ----

namespace {

// The metronome beating with help on, on every class, upright and turned half round: each beat
// light is read by its middle, which no bubble hides, the lit third one included; every bubble
// is read whole as on the face at rest; and the frames composed along the beats are the screen
// drawn afresh.
struct RunningCase {
    const char* device;
    int orientation;
    const char* meter;  // beats in a bar
    std::vector<std::string> leftOut;  // the hints that find no room off the lights
};

std::string runningName(const ::testing::TestParamInfo<RunningCase>& info) {
    return testsupport::testName(std::string(info.param.device) + " " + testsupport::orientationName(info.param.orientation) + " " +
                                 info.param.meter + " beats");
}

void PrintTo(const RunningCase& c, std::ostream* os) { *os << c.device << " " << c.orientation << " " << c.meter; }

// How many bubbles may hide the middle of a reading on each class, as on the face at rest: the
// top row's over the time signature hint, and those round the dial over some of its numbers.
size_t hidingAtRest(const std::string& device) {
    const char* const devices[] = {"iphone", "iphone5", "iphone6", "iphone6plus", "ipad"};
    const size_t allowed[] = {5, 2, 2, 2, 2};
    for (size_t i = 0; i < std::size(devices); ++i)
        if (device == devices[i]) return allowed[i];
    return 0;
}

class MetronomeRunningHelp : public ::testing::TestWithParam<RunningCase> {
protected:
    testsupport::ToolOnDevice tool;
};

TEST_P(MetronomeRunningHelp, TheBeatLightsStayInSight) {
    const RunningCase& c = GetParam();
    ASSERT_TRUE(tool.open(kToolMetronome, c.device,
                          std::string("<key>kGeneralShowHelp</key><true/><key>kSettingMetronomeMeter</key><string>") + c.meter +
                              "</string>"));
    auto* v = tool.as<MetronomeView>();
    ASSERT_NE(v, nullptr);
    Window* w = tool.session->window();
    FramePump pump(w);
    // The bubbles as placed, in the instrument's own coordinates: turned, the face and its help
    // turn whole.
    auto placed = [&] {
        std::vector<std::pair<std::string, Rect>> out;
        for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag)
            if (auto* t = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(tag)); t && !t->isHidden())
                out.push_back({t->debugText(), v->helpContainer()->convertRectFrom(t->bounds(), t)});
        return out;
    };
    const auto upright = placed();
    if (c.orientation != 1) ASSERT_TRUE(tool.turn(c.orientation));
    // Started at 120 a minute: the first beat at once, the third a second later; a frame every
    // tenth of a second, as the window makes them.
    ASSERT_TRUE(tool.run("tap-view img=metronome_button_start.png"));
    ASSERT_TRUE(v->isPlaying());
    for (int i = 0; i < 11; ++i) tool.wait(0.1);
    ASSERT_TRUE(v->beatNode(2)->isHighlighted());
    const Rect screen = tool.screen();
    // Every bubble read whole as on the face at rest (the check reads the sides of the arrows on
    // the window: upright); turned, the same bubbles stand in the same places of the face.
    if (c.orientation == 1)
        EXPECT_EQ(testsupport::expectReadableHelp(v, screen, nullptr, hidingAtRest(c.device), true, c.leftOut), 10u - c.leftOut.size());
    else {
        const auto turned = placed();
        ASSERT_EQ(turned.size(), upright.size());
        for (size_t i = 0; i < turned.size(); ++i) {
            EXPECT_EQ(turned[i].first, upright[i].first);
            const Rect a = turned[i].second, b = upright[i].second;
            EXPECT_TRUE(std::fabs(a.x() - b.x()) < 1e-6 && std::fabs(a.y() - b.y()) < 1e-6 && std::fabs(a.width() - b.width()) < 1e-6 &&
                        std::fabs(a.height() - b.height()) < 1e-6)
                << turned[i].first << " at " << testsupport::rectText(a) << ", upright at " << testsupport::rectText(b);
        }
    }
    // Each light shown, by its middle, off every bubble's body and arrow.
    const int beats = std::stoi(c.meter);
    for (int i = 0; i < MetronomeView::kBeatNodes; ++i) {
        ImageView* node = v->beatNode(i);
        ASSERT_EQ(node->isHidden(), i >= beats) << "light " << i + 1;
        if (node->isHidden()) continue;
        const Rect middle = testsupport::middleOf(node->convertRect(node->bounds(), nullptr));
        for (int tag = kHelpTooltipFirstTag; tag <= kHelpTooltipLastTag; ++tag) {
            auto* t = dynamic_cast<TooltipView*>(v->helpContainer()->viewWithTag(tag));
            if (!t || t->isHidden()) continue;
            const Rect arrow = t->convertRect(testsupport::helpArrowOf(*t), nullptr).insetBy(0.01, 0.01);
            EXPECT_FALSE(testsupport::body0(t).intersects(middle) || arrow.intersects(middle))
                << "\"" << t->debugText() << "\" hides light " << i + 1 << " " << testsupport::rectText(middle);
        }
    }
    // What the frames composed along the way show is the screen drawn afresh.
    w->render();
    EXPECT_EQ(testsupport::differenceFromAfresh(*w, std::string(TALLYRIG_BINARY_DIR) + "/metronome-running-help-" + c.device), "");
}

// The top row's bubbles that find no room off the lights and the time signature: one or two on
// the phones with three lights; with twelve across the screen the rest stand on one line above
// them, and on the phones the info bubble too finds no room, on the 5.5-inch one the lock's too,
// on the 3.5- and 4-inch ones and the tablet the tempo screen's (beside the "12").
std::vector<std::string> leftOutBeating(const std::string& device, const std::string& meter) {
    const char *lock = "Metronome: Tap to lock or unlock the tool", *save = "Tap to save setlist", *info = "Tap for info & settings";
    const char *keypad = "Tap to show keyboard for manual input", *phoneKeypad = "Metronome_iPhone: Tap to show keyboard for manual input";
    if (device == "ipad") return meter == "3" ? std::vector<std::string>{} : std::vector<std::string>{save, keypad};
    if (meter == "3") return device == "iphone6plus" ? std::vector<std::string>{lock, save} : std::vector<std::string>{save};
    if (device == "iphone6") return {save, info};
    return device == "iphone6plus" ? std::vector<std::string>{lock, save, info} : std::vector<std::string>{save, info, phoneKeypad};
}

// A time signature of more beats chosen from its list: the bubbles are placed again off the
// lights that came.
TEST(MetronomeMeterHelp, TheBubblesMakeWayForTheLightsOfANewTimeSignature) {
    testsupport::ToolOnDevice tool;
    ASSERT_TRUE(tool.open(kToolMetronome, "iphone6", "<key>kGeneralShowHelp</key><true/>"));
    auto* v = tool.as<MetronomeView>();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(tool.run("tap-view DotHoleScreenView"));
    tool.wait(1);
    MeterListView* list = v->meterList();
    ASSERT_NE(list, nullptr);
    list->didSelectRowAtIndexPath(*list->tableView(), IndexPath(0, 29));  // "12/8"
    tool.wait(1);
    ASSERT_EQ(v->meterList(), nullptr);
    ASSERT_FALSE(v->beatNode(11)->isHidden());
    EXPECT_EQ(testsupport::expectReadableHelp(v, tool.screen(), nullptr, hidingAtRest("iphone6"), true, leftOutBeating("iphone6", "12")), 8u);
}

std::vector<RunningCase> runningCases() {
    std::vector<RunningCase> out;
    for (const char* device : testsupport::kDeviceClasses)
        for (const int orientation : testsupport::orientationsOf(kToolMetronome))
            for (const char* meter : {"3", "12"}) out.push_back({device, orientation, meter, leftOutBeating(device, meter)});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Classes, MetronomeRunningHelp, ::testing::ValuesIn(runningCases()), runningName);

}  // namespace
