// The ruler's help bubbles on each phone and in both landscapes, in the launched program: all
// inside the screen, none over another or over the readouts, each arrow still on its control.
#include <gtest/gtest.h>

#include <string>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Device.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/HelpBubbleChecks.h"
#include "support/TestSupport.h"
#include "touch/Ruler/RulerView.h"

namespace {

// The name becomes the test-name suffix, the device goes to HostConfig, and the orientation is
// compared with the ruler's orientation().
struct HelpCase {
    const char* name;
    const char* device;
    int orientation;
};

class RulerHelp : public ::testing::TestWithParam<HelpCase> {
protected:
    // The device is taken from the parameter before launch, so each case starts on its own phone.
    void SetUp() override {
        Log::setQuiet(true);
        HostConfig config;
        config.device = GetParam().device;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    // The simulator is reset after the session, so an orientation set by one case does not carry
    // into the next.
    void TearDown() override {
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

TEST_P(RulerHelp, EveryBubbleInsideTheScreenAndReadable) {
    gSettings.set(kGeneralShowHelp, Value(true));
    // Creates the ruler, removes the menu if there is one, and resumes, then waits a second so the
    // view and its help are in place.
    app()->precreateTool(Value(int(kToolRuler)));
    RunLoop::main().runPending();
    if (auto menu = app()->menuView()) menu->removeFromSuperview();
    app()->resume();
    RunLoop::main().runFor(1);
    auto* r = dynamic_cast<RulerView*>(app()->toolView(kToolRuler));
    ASSERT_NE(r, nullptr);
    // Orientation 3 cases keep the orientation the ruler opens in. The others turn the device and
    // wait for the ruler to follow.
    if (GetParam().orientation != 3) {
        Device::current().beginGeneratingDeviceOrientationNotifications();
        Simulator::shared().setDeviceOrientation(GetParam().orientation);
        RunLoop::main().runFor(1);
    }
    ASSERT_EQ(r->orientation(), GetParam().orientation);
    const Rect screen = app()->getMainWindow()->bounds();
    {
        SCOPED_TRACE("opened");
        // expectReadableHelp returns the number of bubbles it checked, and eight are expected each
        // time.
        EXPECT_EQ(testsupport::expectReadableHelp(r, screen), 8u);
    }
    // The hand dragged to the far half: its bubble turns to the other side, placed with the rest.
    Window* window = app()->getMainWindow();
    View* hand = r->handView();
    const Point from = hand->convertPoint(Point(hand->bounds().midX(), hand->bounds().midY()), nullptr);
    const double W = r->layoutView()->bounds().width();
    // The target is 60 points from the layout's right edge, at the hand's current height.
    const Point to = r->layoutView()->convertPoint(Point(W - 60, r->currentPoint().y), nullptr);
    window->sendTouch(TouchPhase::Began, from, RunLoop::main().now(), 1);
    // Ten moves 0.05 s apart; for example, i = 5 places the finger halfway between from and to.
    for (int i = 1; i <= 10; ++i) {
        RunLoop::main().runFor(0.05);
        window->sendTouch(TouchPhase::Moved, Point(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10),
                          RunLoop::main().now(), 1);
    }
    RunLoop::main().runFor(0.3);
    window->sendTouch(TouchPhase::Ended, to, RunLoop::main().now(), 1);
    RunLoop::main().runFor(0.5);
    // Confirms the drag really reached the far half before the bubbles are checked again.
    ASSERT_GT(r->currentPoint().x, W / 2);
    SCOPED_TRACE("hand on the far half");
    EXPECT_EQ(testsupport::expectReadableHelp(r, screen), 8u);
}

// Only the iphone and iphone5 get a turned case. The lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(Phones, RulerHelp,
                         ::testing::Values(HelpCase{"iphone", "iphone", 3}, HelpCase{"iphone_turned", "iphone", 4},
                                           HelpCase{"iphone5", "iphone5", 3}, HelpCase{"iphone5_turned", "iphone5", 4},
                                           HelpCase{"iphone6", "iphone6", 3}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

}  // namespace
