// Every instrument opened as a person opens it prints nothing on the terminal: what it does in
// the ordinary way (the ruler's density, a machine with one camera) goes to the log file only.
#include <gtest/gtest.h>

#include <string>

#include "Common/Globals.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/devices/Device.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

struct QuietCase {
    const char* name;
    int tool;
    const char* camera;       // what the simulated cameras show; the photo mode is opened when set
    const char* routineLine;  // a line the log must hold, off the terminal ("" for none)
};

class QuietInstrument : public ::testing::TestWithParam<QuietCase> {
protected:
    void TearDown() override {
        Log::setQuiet(true);
        session.reset();
        Simulator::shared().reset();
        resetGlobals();
    }
    TallyrigAppDelegate* app() { return dynamic_cast<TallyrigAppDelegate*>(Application::shared().delegate().get()); }
    bool run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        EXPECT_TRUE(ok) << line << ": " << out;
        return ok;
    }
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
};

bool logged(const std::string& fragment) {
    for (const std::string& l : Log::lines())
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

TEST_P(QuietInstrument, OpeningItPrintsNothing) {
    const QuietCase& c = GetParam();
    // The menu opens on the instrument (the flashlight, never remembered, is chosen directly).
    Files::makeDirectories(home.path() + "/Documents");
    testsupport::writeFile(home.path() + "/Documents/settings_1.3.0.dat",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                           "<key>kGeneralLastUsedTool</key><integer>" +
                               std::to_string(c.tool == kToolFlashlight ? kToolCompass : c.tool) +
                               "</integer></dict></plist>");
    HostConfig config;
    config.headless = true;
    config.home = home.path();
    config.bundle = testsupport::bundleDir();
    std::string error;
    session = launch(config, makeTallyrigAppDelegate, &error);
    ASSERT_TRUE(session) << error;
    if (*c.camera) Simulator::shared().camera = c.camera;
    Log::clear();
    Log::setQuiet(false);
    ::testing::internal::CaptureStderr();
    run("wait 2");
    if (c.tool == kToolFlashlight) {
        app()->precreateTool(Value(c.tool));
        RunLoop::main().runPending();
    } else {
        run("tap-view img=menu_ok_button.png");
    }
    run("wait 3");
    if (*c.camera) {
        run("tap-view img=decibel_button_camera.png");
        run("wait 2");
    }
    // The display's density changing under an open instrument (the window moved to another screen).
    Device::current().setDensityOverride(141.7);
    run("wait 1");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    Log::setQuiet(true);
    EXPECT_EQ(printed, "");
    if (*c.routineLine) EXPECT_TRUE(logged(c.routineLine)) << c.routineLine;
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, QuietInstrument,
    ::testing::Values(QuietCase{"protractor", kToolProtractor, "", ""},
                      QuietCase{"ruler", kToolRuler, "", "Ruler: now 141.700 points per inch"},
                      QuietCase{"spirit_level", kToolSpiritLevel, "", ""},
                      QuietCase{"surface_level", kToolSurfaceLevel, "", ""}, QuietCase{"plumb_bob", kToolPlumbBob, "", ""},
                      QuietCase{"seismometer", kToolSeismometer, "", ""}, QuietCase{"stopwatch", kToolStopWatch, "", ""},
                      QuietCase{"timers", kToolTimers, "", ""}, QuietCase{"metronome", kToolMetronome, "", ""},
                      QuietCase{"sound_level_meter", kToolDecibel, "", ""},
                      QuietCase{"photo_mode_without_a_camera", kToolDecibel, "none", "Phonoshot: no back camera"},
                      QuietCase{"teslameter", kToolTeslameter, "", ""}, QuietCase{"compass", kToolCompass, "", ""},
                      QuietCase{"altimeter", kToolAltimeter, "", ""}, QuietCase{"barometer", kToolBarometer, "", ""},
                      QuietCase{"flashlight", kToolFlashlight, "", ""}),
    testsupport::nameFrom(&QuietCase::name));

}  // namespace
