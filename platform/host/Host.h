#pragma once
// The program's host: sets up the platform for a device class, a home and a bundle, launches
// the application with its delegate, and runs it in a desktop window or headless from a script.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/host/HostOptions.h"
#include "platform/host/ScriptDriver.h"

class ApplicationDelegate;
class Window;

using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

// The device profile of the running host (the default profile before a launch). The shell reads
// its layout-constant file name (dimensFile) from here.
const DeviceProfile& currentDeviceProfile();

// One launched application. Tests make one with a TempDir home and drive it in-process through
// driver(); destroying it terminates the application (when not yet terminated) and resets the
// platform's shared state, so the next session starts clean.
class HostSession {
public:
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    const HostConfig& config() const { return mConfig; }
    const DeviceProfile& device() const { return mConfig.deviceProfile(); }
    Window* window() const;  // the key window, nullptr before the delegate made one
    ScriptDriver& driver() { return mDriver; }
    // Runs one script line (see ScriptDriver::run).
    bool run(const std::string& line, std::string* output = nullptr) { return mDriver.run(line, output); }
    bool launchSucceeded() const { return mLaunchOk; }

private:
    friend std::unique_ptr<HostSession> launch(const HostConfig&, DelegateFactory, std::string*, int*);
    HostSession() = default;
    HostConfig mConfig;
    ScriptDriver mDriver;
    bool mLaunchOk = false;
};

// The program's exit statuses besides 0: a failed script command, a start that cannot go on
// (bad options, a script that is missing or no file, no display, no bundle, no usable home), and
// a home another running program holds.
inline constexpr int kExitScriptFailed = 1;
inline constexpr int kExitSetupFailed = 2;
inline constexpr int kExitHomeInUse = 3;

// Sets up the platform for `config` and launches the application: home (created and locked for
// this process while the session lasts, see HomeLock.h), bundle and its fonts, device class and
// screen, a manual clock when headless (the system clock in a window), services, ads, and the
// delegate from `factory` (launched with the config's launch notification, if any). Returns
// nullptr with *error when the home cannot be made or another running program holds it
// (*status: kExitSetupFailed or kExitHomeInUse). Only one session may exist at a time.
std::unique_ptr<HostSession> launch(const HostConfig& config, DelegateFactory factory, std::string* error = nullptr,
                                    int* status = nullptr);

// Why the script of a headless start (a file, a FIFO, or "-") cannot be run, on one line, with the
// exit status that start ends with in *status (kExitSetupFailed, as every refused start); "" when
// it can. Nothing is opened.
std::string scriptProblem(const std::string& script, int* status = nullptr);

// Headless: launches, runs the script (config.script: a regular file, a FIFO, or "-" for `in`),
// terminates. Returns the exit status (0 success, 1 a failed command, 2 a start refused: a
// script missing or of another kind, such as a folder or a device, or a home that cannot be used,
// 3 the home in use).
int runHeadless(const HostConfig& config, DelegateFactory factory, std::istream& in, std::ostream& out,
                std::ostream& err);

// The desktop window (makes the QApplication); returns the exit status, 2 with noDisplayMessage
// when Qt finds no display after all.
int runWindow(const HostConfig& config, DelegateFactory factory);

// Whether a window can open: `platform` is QT_QPA_PLATFORM ("" lets Qt choose X11 or Wayland;
// a list "wayland;xcb" tries each), `x11` and `wayland` the DISPLAY and WAYLAND_DISPLAY names.
// Platforms that need no display (offscreen, vnc, eglfs, ...) always can.
bool displayAvailable(const std::string& platform, const std::string& x11, const std::string& wayland);

// What the program says, on one line, when it has no display (it then exits with status 2): run
// it headless, or on a virtual display, naming `program` as it was started (HostConfig::program:
// "tallyrig" from the PATH, "build/tallyrig" in a build tree), as a shell word.
std::string noDisplayMessage(const std::string& program);

// Called once Qt's application is made, which sets the C library's locale from the environment
// and with it the language of the system's reasons (strerror): the program's lines are English,
// and so stay the reasons they quote, as they are before the application is made.
void keepSystemMessagesEnglish();

// Why an existing home cannot be used, on one line without its name, or "" (Paths::homeProblem):
// a folder the start makes or the program saves in (Documents, Library, Library/Logs,
// Library/Preferences, tmp, Outbox, and headless Pictures/Tallyrig) cannot be made, as with a file
// in its place, or this user may not read or write in it, as in another user's home. Such a start
// is refused as a home that cannot be made is, before anything is made: nothing it saved would be
// kept.
std::string homeProblem(const std::string& home, bool headless);

// The one-word form of `program` a shell takes (quoted when it must be), for the hints.
std::string shellWord(const std::string& program);
// The two lines bad options end in: the reason, and the help command named as the program was
// started, so that it works from there.
std::string badOptionsMessage(const std::string& program, const std::string& error);

// The delegate factory of the program: the application's, once it is linked in, else the demo.
DelegateFactory programDelegateFactory();
