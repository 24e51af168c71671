// The program's image caches as a user visits every instrument in turn, headless on the manual
// clock with frames composed as the desktop host composes them: the menu, each instrument
// chosen on the wheel with OK and left with its menu button, back on the menu. What an
// instrument made goes with it, and the caches stay bounded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewPrivate.h"
#include "platform/ui/Window.h"
#include "support/FramePump.h"
#include "support/TestSupport.h"

namespace {

class CachedImages : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        HostConfig config;
        config.device = "iphone6";
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        pump = std::make_unique<FramePump>(window());
        wait(4);  // the menu has opened
    }
    void TearDown() override {
        pump.reset();
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    Window* window() { return app()->getMainWindow(); }
    void wait(double s) { RunLoop::main().runFor(s); }
    void tap(Point p, double after) {
        window()->sendTouch(TouchPhase::Began, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
        wait(0.05);
        window()->sendTouch(TouchPhase::Ended, p, RunLoop::main().now(), 1);
        RunLoop::main().runPending();
        wait(after);
    }
    // As a user: one slot on with the wheel's upper left, OK, then the instrument's menu button
    // (the four landscape instruments keep it at the bottom right of the portrait window, the
    // others at the top right); the flashlight from its own button on the menu.
    void visit(int tool) {
        if (tool == kToolFlashlight) {
            tap(Point(187.5, 238.5), 4);
        } else {
            tap(Point(93, 452), 1);
            tap(Point(188, 507), 4);
        }
        EXPECT_NE(app()->toolView(tool), nullptr) << "instrument " << tool << " did not open";
        tap(tool <= kToolSurfaceLevel ? Point(347, 641) : tool == kToolFlashlight ? Point(319, 639) : Point(349, 28), 8);
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    std::unique_ptr<FramePump> pump;
};

TEST_F(CachedImages, VisitingEveryInstrumentKeepsTheCachesBounded) {
    gSettings.set(kGeneralShowHelp, Value(false));
    const CachedImageBytes menu = cachedImageBytes();
    EXPECT_GT(menu.views, 0u) << "the menu's drawings are cached";
    EXPECT_GT(menu.bundle, 0u);
    size_t liveViews = 0;
    CachedImageBytes after;
    // Every wheel item in turn from the one after the barometer's, where the wheel starts, then
    // the flashlight.
    std::vector<int> tools;
    for (int k = 1; k <= kWheelItemCount; ++k)
        tools.push_back(kWheelTools[(wheelItemOfTool(kToolBarometer) + k) % kWheelItemCount]);
    tools.push_back(kToolFlashlight);
    for (int round = 0; round < 2; ++round) {
        for (int tool : tools) {
            visit(tool);
            const CachedImageBytes now = cachedImageBytes();
            EXPECT_LE(now.bundle, kBundleImageCacheBudget) << tool;
            EXPECT_LE(now.turned, uiinternal::TurnedCopies::kDefaultBudget) << tool;
        }
        after = cachedImageBytes();
        // Back on the menu only the last instrument (the flashlight, kept until another is
        // chosen) lives on beside it, out of sight: its drawings are let go.
        EXPECT_LE(after.total(), menu.total() * 3 / 2)
            << "round " << round << ": bundle " << after.bundle << ", views " << after.views << ", turned "
            << after.turned << " against the menu's " << menu.bundle << ", " << menu.views << ", " << menu.turned;
        // Nothing an instrument made outlives it: a second round leaves what the first left.
        if (round == 0) liveViews = Window::cacheBytes().liveViews;
        else EXPECT_EQ(Window::cacheBytes().liveViews, liveViews);
    }
}

}  // namespace
