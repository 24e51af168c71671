// An instrument opened as a person opens it, in the program launched headless on the 4.7-inch
// phone at scale 2: a home of its own whose settings name the instrument, the menu's OK, then
// time for the menu to open it. The home goes with the object.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/TallyrigAppDelegate.h"
#include "platform/foundation/Paths.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

struct OpenInstrument {
    std::string home;
    std::unique_ptr<HostSession> session;
    TallyrigAppDelegate* app = nullptr;
    Window* window = nullptr;

    OpenInstrument(const std::string& name, int tool, double openSeconds = 3) {
        home = (std::filesystem::temp_directory_path() / ("tallyrig-" + name + "-bench-" + std::to_string(tool))).string();
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/Documents");
        Files::writeAtomically(home + "/Documents/settings_1.3.0.dat",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                               "<key>kGeneralLastUsedTool</key><integer>" + std::to_string(tool) +
                                   "</integer></dict></plist>");
        HostConfig config;
        config.headless = true;
        config.home = home;
        config.bundle = TALLYRIG_BUNDLE_DIR;
        config.device = "iphone6";
        session = launch(config, makeTallyrigAppDelegate);
        if (!session) std::abort();
        session->run("wait 2");
        session->run("tap-view img=menu_ok_button.png");
        session->run("wait " + std::to_string(openSeconds));
        app = dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get());
        window = app ? app->getMainWindow() : nullptr;
        if (!window || !app->toolView(tool)) std::abort();
    }
    ~OpenInstrument() {
        session.reset();
        std::filesystem::remove_all(home);
    }
    OpenInstrument(const OpenInstrument&) = delete;
    OpenInstrument& operator=(const OpenInstrument&) = delete;
};
