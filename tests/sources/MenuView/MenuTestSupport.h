/*
 * Launches the program headless, with a temporary home and the test bundle, through launch() and
 * the app delegate factory, then reaches its delegate, menu view, wheel, face and window through
 * dynamic_cast lookups. Every test calls start or startOpen first, because every accessor
 * dereferences the session or the delegate without a check. The touch helpers send window touches
 * under a running touch id and pump the run loop, so the handlers have run before the next
 * assertion. TearDown drops the session and then resets the globals.
 */
#pragma once
// The program launched headless in a temporary home, opened on the menu, for the menu's tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Common/Globals.h"
#include "MenuView/MenuView.h"
#include "MenuView/MenuWheel.h"
#include "MenuView/ShutterView.h"
#include "MenuView/WheelView.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

// Degrees to radians and back: deg(60) is M_PI / 3, and toDeg(M_PI) is 180.
inline double deg(double d) { return d * M_PI / 180; }
inline double toDeg(double r) { return r * 180 / M_PI; }

class MenuSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Logging is quieted and emptied before each test, so log checks see only what this test
        // produced.
        Log::setQuiet(true);
        Log::clear();
        // The instruments are the shell's stand-ins here, whatever else is linked.
        for (int i = 0; i < kToolCount; ++i) unregisterTool(i);
    }
    void TearDown() override {
        session.reset();
        resetGlobals();
    }
    // The device defaults to "iphone6". On failure launch fills `error`, which is streamed into
    // the assertion message. A failed ASSERT returns from start only, not from the calling test.
    void start(const std::string& device = "iphone6") {
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        config.device = device;
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        ASSERT_TRUE(session) << error;
        ASSERT_NE(app(), nullptr);
        ASSERT_NE(menu(), nullptr);
    }
    // Launches and lets the menu finish opening.
    void startOpen(const std::string& device = "iphone6") {
        start(device);
        // Two seconds of run loop let the opening animation end; the assertion below confirms that
        // the wheel has stopped.
        RunLoop::main().runFor(2);
        ASSERT_FALSE(wheel()->isAnimating());
    }
    // dynamic_cast yields nullptr if the delegate is of another type, and start asserts against
    // that; menu() and the rest dereference app() unchecked.
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    MenuView* menu() { return dynamic_cast<MenuView*>(app()->menuView().get()); }
    MenuWheel* wheel() { return menu()->menuWheel(); }
    WheelView* face() { return wheel()->wheelView(); }
    Window* window() { return session->window(); }
    bool menuOnStage() { return app()->menuView()->superview() == app()->stageView(); }
    double now() { return RunLoop::main().now(); }

    // A point on the wheel, in window points: `degrees` clockwise from straight up.
    Point onWheel(double degrees, double radius = 110) {
        Point c = wheel()->convertPoint(wheel()->origin(), nullptr);
        return Point(c.x + radius * std::sin(deg(degrees)), c.y - radius * std::cos(deg(degrees)));
    }
    // Began and the Moved touches after it share one id. The id is bumped after Ended or
    // Cancelled, so the next gesture is a new touch.
    void touch(TouchPhase phase, Point p) {
        window()->sendTouch(phase, p, now(), mTouchId);
        RunLoop::main().runPending();
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) ++mTouchId;
    }
    void tapAt(Point p) {
        touch(TouchPhase::Began, p);
        // The finger rests 0.05 s between Began and Ended.
        RunLoop::main().runFor(0.05);
        touch(TouchPhase::Ended, p);
    }
    std::vector<std::string> sounds(const std::string& file) {
        // One log entry per play of that sound file, so the size of the result counts the clicks.
        return EventLog::shared().textsWithPrefix("sound play soundfx/" + file);
    }
    bool run(const std::string& line) {
        std::string out;
        // A failure is non-fatal, and it reports the command with the session's output.
        bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }

    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    int mTouchId = 100;
};
