#pragma once
// The program launched headless on one device class, in a temporary home, showing one instrument
// as a person opens it: confirmed on the menu (the flashlight by its own menu button). For the
// faces' geometry on each class: where their parts stand, in window points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/Globals.h"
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
#include "support/TestSupport.h"

namespace testsupport {

// The five device classes a face is drawn for.
inline const char* const kDeviceClasses[] = {"iphone", "iphone5", "iphone6", "iphone6plus", "ipad"};

// The device orientations an instrument follows, the one it opens in first (the others leave it as
// it is): 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
inline std::vector<int> orientationsOf(int tool) {
    switch (tool) {
    case kToolMetronome:
    case kToolStopWatch:
    case kToolTimers:
    case kToolTeslameter:
        return {1, 2};
    case kToolProtractor:
    case kToolRuler:
    case kToolSpiritLevel:
    case kToolSurfaceLevel:
        return {3, 4};
    default:
        return {1};
    }
}

inline const char* orientationName(int orientation) {
    static const char* const names[] = {"", "portrait", "upside down", "landscape left", "landscape right"};
    return orientation >= 1 && orientation <= 4 ? names[orientation] : "";
}

class ToolOnDevice {
public:
    ~ToolOnDevice() { close(); }

    // Launches on `device` with `settings` (keys of the settings file, XML) and opens `tool`.
    // False (with a failure) when the program did not start or the tool did not open.
    bool open(int tool, const std::string& device, const std::string& settings = "", bool ads = false) {
        Log::setQuiet(true);
        Paths::setHome(home.path());
        Files::makeDirectories(home.path() + "/Documents");
        const int remembered = tool == kToolFlashlight ? kToolProtractor : tool;
        writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                  "<key>kGeneralLastUsedTool</key><integer>" + std::to_string(remembered) + "</integer>" + settings +
                      "</dict></plist>");
        HostConfig config;
        config.headless = true;
        config.ads = ads;
        config.device = device;
        config.home = home.path();
        config.bundle = bundleDir();
        std::string error;
        session = launch(config, makeTallyrigAppDelegate, &error);
        EXPECT_TRUE(session) << error;
        if (!session) return false;
        wait(2);
        std::string out;
        if (!session->run(tool == kToolFlashlight ? "tap-view img=button_flashlight.png" : "tap-view img=menu_ok_button.png", &out)) {
            // A test program linked without the menu's pictures and wheel (a stand-in menu):
            // the shell opens the tool as the menu would.
            app()->precreateTool(Value(tool));
            RunLoop::main().runPending();
            if (auto menu = app()->menuView()) menu->removeFromSuperview();
            app()->resume();
        }
        wait(3);
        mTool = tool;
        EXPECT_NE(view(), nullptr) << "tool " << tool << " on " << device;
        return view() != nullptr;
    }
    void close() {
        if (!session) return;
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session && session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    void wait(double seconds) { RunLoop::main().runFor(seconds); }
    // The device turned to `orientation` as a person turns it, the instrument's turn let finish.
    // False (with a failure) when the instrument did not follow.
    bool turn(int orientation) {
        if (!run("orientation " + std::to_string(orientation))) return false;
        wait(1);
        const int shows = view() ? view()->orientation() : 0;
        EXPECT_EQ(shows, orientation) << "tool " << mTool << " does not turn " << orientationName(orientation);
        return shows == orientation;
    }
    TallyrigAppDelegate* app() const { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    BaseView* view() const { return app() ? dynamic_cast<BaseView*>(app()->toolView(mTool)) : nullptr; }
    template <class T>
    T* as() const { return dynamic_cast<T*>(view()); }
    Rect screen() const { return app()->getMainWindow()->bounds(); }
    // A view's frame in window points.
    static Rect inWindow(const View* v) { return v->superview()->convertRect(v->frame(), nullptr); }

    TempDir home;
    std::unique_ptr<HostSession> session;

private:
    int mTool = -1;
};

}  // namespace testsupport
