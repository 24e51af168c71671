// What the start opens: the program launched headless with the machine's devices (as the
// window chooses them) brings up the menu without any camera, microphone or location backend
// of the machine, and without the media module or the libraries behind it in the process, until
// an instrument asks for one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/TallyrigAppDelegate.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/MediaModule.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "support/TestSupport.h"

namespace {

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

std::vector<std::string> logLinesAbout(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : Log::lines())
        for (const std::string& p : prefixes)
            if (line.rfind(p, 0) == 0) out.push_back(line);
    return out;
}

TEST(Startup, TheMenuOpensNoCameraMicrophoneOrLocationUntilAnInstrumentAsks) {
    Log::setQuiet(true);
    Log::clear();
    testsupport::TempDir home;
    // The sound-level meter is the remembered instrument: the menu's OK key opens it.
    std::filesystem::create_directories(home.file("Documents"));
    testsupport::writeFile(home.file("Documents/settings_1.3.0.dat"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                           "<key>kGeneralLastUsedTool</key><integer>9</integer></dict></plist>");
    HostConfig config;
    config.headless = true;
    config.machineDevices = true;
    config.home = home.path();
    config.bundle = testsupport::bundleDir();
    std::string error;
    auto session = launch(config, makeTallyrigAppDelegate, &error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->run("wait 3"));  // the menu has opened and settled

    EXPECT_FALSE(MediaModule::loaded());
    for (const char* library : {MediaModule::kFileName, "libQt6Multimedia", "libQt6Positioning", "libpulse"})
        EXPECT_FALSE(mapped(library)) << library << " is in the process at the menu";
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("mic start").empty());
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("camera start").empty());
    EXPECT_EQ(logLinesAbout({"Media:", "Audio:", "Microphone:", "Camera:", "Location:"}), std::vector<std::string>{});

    // The meter asks for the microphone: the machine's input is looked for now (through the
    // module; without an input the simulated one stands in).
    ASSERT_TRUE(session->run("tap-view img=menu_ok_button.png"));
    ASSERT_TRUE(session->run("wait 3"));
    EXPECT_EQ(EventLog::shared().textsWithPrefix("mic start").size(), 1u);
    EXPECT_TRUE(MediaModule::loaded()) << "looked in: " << [] {
        std::ostringstream dirs;
        for (const std::string& d : MediaModule::searchDirectories()) dirs << d << " ";
        return dirs.str();
    }();
    EXPECT_TRUE(mapped(MediaModule::kFileName));
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("camera start").empty());
}

}  // namespace
