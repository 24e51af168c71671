// The metronome's ten help bubbles on each phone, in the launched program: all readable, none
// over another, off the LED screens, each arrow still on its control.
#include <gtest/gtest.h>

#include <string>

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
#include "support/HelpBubbleChecks.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

struct Phone {
    const char* device;
    // How many bubbles hide the middle of a reading: the top row's three over the time signature
    // hint, and those of the keys round the dial over some of its tempo numbers.
    size_t hidingReadings;
};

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
    EXPECT_EQ(testsupport::expectReadableHelp(v, screen, nullptr, GetParam().hidingReadings), 10u);
    // Shown again (help off and on), the same placement holds.
    v->hideHelp();
    v->showHelp();
    EXPECT_EQ(testsupport::expectReadableHelp(v, screen, nullptr, GetParam().hidingReadings), 10u);
    EXPECT_NE(v->volumeTooltip(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Phones, MetronomeHelp, ::testing::Values(Phone{"iphone", 6}, Phone{"iphone5", 3}, Phone{"iphone6", 3}),
                         testsupport::nameFrom(&Phone::device));

}  // namespace
