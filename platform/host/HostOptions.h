#pragma once
// Command-line options of the program and the table of device classes it can pretend to be.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

struct DeviceProfile {
    std::string name;             // the --device value
    Size screenPoints;            // portrait screen in points
    double scale = 2;             // pixels a point
    std::string modelIdentifier;  // hardware model identifier
    std::string model;            // the device's model string ("iPhone", "iPad")
    std::string dimensFile;       // layout-constant file the shell loads
};

// Every device class, in the order --help lists them.
const std::vector<DeviceProfile>& deviceProfiles();
// nullptr when `name` is not a device class.
const DeviceProfile* findDeviceProfile(const std::string& name);
const DeviceProfile& defaultDeviceProfile();  // iphone6

struct HostConfig {
    std::string device = "iphone6";
    std::string home;        // "" = the default home
    std::string bundle;      // "" = "bundle" next to the executable
    double zoom = 1.0;
    // Dots per inch of the display the window is on, given by hand (0: ask the display;
    // headless: none, the device class's figure).
    double screenDpi = 0;
    bool ads = false;        // house ads load instead of failing
    bool headless = false;
    std::string script;      // FILE or "-" (standard input); headless only
    // Where the manual clock starts, in seconds since 1970 (headless only): a script can
    // relaunch on the same home "later".
    double clockStart = 1767268800.0;
    bool help = false;
    // The program as it was started (argv[0]), for the hints it prints.
    std::string program = "tallyrig";
    // The machine's devices (sensors, microphone, cameras, location, torch) or the simulator's;
    // unset: the machine's in the window, the simulator's headless.
    std::optional<bool> machineDevices;
    // The local notification the application is launched from (null: an ordinary launch).
    Value launchNotification;

    const DeviceProfile& deviceProfile() const;  // the default class when `device` is unknown
};

struct ParsedOptions {
    HostConfig config;
    bool ok = true;
    std::string error;  // why parsing failed (for the message before exit status 2)
};

// Parses argv[1..]. Accepts "--opt value" and "--opt=value".
ParsedOptions parseHostOptions(const std::vector<std::string>& args);
ParsedOptions parseHostOptions(int argc, char** argv);

// The --help text.
std::string hostHelpText();

// $XDG_DATA_HOME/tallyrig, else ~/.local/share/tallyrig.
std::string defaultHomeDir();
// The bundle of the running program (see bundleDirForProgram).
std::string defaultBundleDir();
// The bundle of the program at `programPath`: the "bundle" folder beside it (a build tree), else
// `installedRelative` from its folder ("../share/tallyrig" when installed), else the "bundle"
// folder beside it all the same (missing; the launch says so).
std::string bundleDirForProgram(const std::string& programPath, const std::string& installedRelative);
// Why `dir` cannot be the bundle, on one line naming it ("no bundle at DIR: no such folder"), or
// "" when it can: a bundle is a folder holding its Info.plist. Anything else would start a blank
// program that logs every image and sound it lacks.
std::string bundleProblem(const std::string& dir);
