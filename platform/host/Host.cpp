#include "platform/host/Host.h"
#include "platform/host/ScreenDensityProbe.h"
#include "platform/host/ExitSignals.h"
#include "platform/host/HomeLock.h"
#include "platform/host/QtMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/devices/Camera.h"
#include "platform/devices/PhotoLibrary.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/LocationSource.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/Torch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/services/Advertising.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/NotificationHandoff.h"
#include "platform/services/Services.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {
// The desktop's pictures folder (XDG), with a folder of our own in it.
std::string desktopPicturesFolder() {
    std::string pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
    if (pictures.empty()) pictures = Files::appendingPathComponent(Paths::home(), "Pictures");
    return Files::appendingPathComponent(pictures, "Tallyrig");
}

// A start allocates tens of megabytes of pixels (the decoded pictures, the layers' caches), and
// every fresh 4 KiB page costs a fault at its first touch: on some machines more than drawing
// them. So large blocks come from the heap instead of a mapping each, the heap grows once by a
// large step, and the kernel is asked to back that step with huge pages (one fault for 2 MiB).
// Where it gives none this is ordinary memory; nothing is touched before it is used.
void prepareHeapForStart() {
    constexpr size_t kStep = size_t(96) << 20;
    constexpr size_t kHuge = size_t(2) << 20;
    // One heap for every thread: the painting threads' own heaps kept what each had freed, so
    // every visit to an instrument left the program larger.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);   // the largest glibc takes
    mallopt(M_TRIM_THRESHOLD, int(2 * kStep));
    mallopt(M_TOP_PAD, int(kStep));
    void* grow = malloc(size_t(16) << 20);  // below the threshold: the heap grows by it and the pad
    mallopt(M_TOP_PAD, 128 << 10);          // back to glibc's usual step
    if (!grow) return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(grow) + kHuge - 1) & ~uintptr_t(kHuge - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~uintptr_t(kHuge - 1);
    free(grow);
#ifdef MADV_HUGEPAGE
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

constexpr const char* kHeadlessPhotos = "Pictures/Tallyrig";

const DeviceProfile* gProfile = nullptr;
bool gSessionActive = false;

}  // namespace

std::string homeProblem(const std::string& home, bool headless) {
    // Headless the photos go into the home; the window's into the desktop's pictures folder.
    return Paths::homeProblem(home, headless ? std::vector<std::string>{kHeadlessPhotos} : std::vector<std::string>{});
}

const DeviceProfile& currentDeviceProfile() { return gProfile ? *gProfile : defaultDeviceProfile(); }

Window* HostSession::window() const { return ScriptDriver::window(); }

std::unique_ptr<HostSession> launch(const HostConfig& config, DelegateFactory factory, std::string* error, int* status) {
    auto fail = [&](std::string why, int code = kExitSetupFailed) -> std::unique_ptr<HostSession> {
        if (error) *error = std::move(why);
        if (status) *status = code;
        return nullptr;
    };
    if (gSessionActive) return fail("a session is already running");

    std::string home = config.home.empty() ? defaultHomeDir() : config.home;
    // A home whose folders cannot be made or written in would keep nothing: refused, as one that
    // cannot be made, before anything is made.
    if (const std::string why = homeProblem(home, config.headless); !why.empty())
        return fail(HomeLock::unusableMessage(home, why));
    // The home is this program's alone before anything in it is read, swept or written.
    long holder = 0;
    std::string why;
    switch (HomeLock::take(home, &holder, &why)) {
    case HomeLock::Result::InUse: return fail(HomeLock::inUseMessage(home, holder, false), kExitHomeInUse);
    case HomeLock::Result::Unusable: return fail(HomeLock::unusableMessage(home, why));
    default: break;
    }
    const std::string photos =
        config.headless ? Files::appendingPathComponent(home, kHeadlessPhotos) : desktopPicturesFolder();
    if (!Paths::setHome(home, {photos}, &why)) {
        HomeLock::release();
        return fail(HomeLock::unusableMessage(home, why));
    }
    HomeLock::logTakeOver();
    std::string bundle = config.bundle.empty() ? defaultBundleDir() : config.bundle;
    if (!Files::isDirectory(bundle)) Log::write("Host: no bundle folder at " + bundle);
    Paths::setBundle(bundle);
    if (std::string fonts = Files::appendingPathComponent(bundle, "fonts"); Files::isDirectory(fonts))
        Font::registerFontsIn(fonts);

    // Time: a manual clock headless (scripts decide when time passes), else the system's.
    if (config.headless)
        RunLoop::main().setClock(std::make_shared<ManualClock>(config.clockStart));
    else
        RunLoop::main().setClock(std::make_shared<SystemClock>());

    const DeviceProfile& profile = config.deviceProfile();
    gProfile = &profile;
    Device::current().configure(profile.modelIdentifier);
    Device::current().setScreenSize(profile.screenPoints.width, profile.screenPoints.height);
    Device::current().setScreenScale(profile.scale);
    Device::current().setModel(profile.model);
    // The density: one point is `zoom` dots of the display; headless there is no display
    // unless one is given by hand.
    Device::current().setDensityZoom(config.zoom);
    Device::current().setDensityOverride(config.screenDpi);
    if (config.headless) logScreenDensity("launch");
    Screen::main().setBounds(profile.screenPoints);
    Screen::main().setScale(profile.scale);

    // The machine's devices in the window, the simulator's headless; chosen here, opened only
    // when an instrument asks for one.
    const bool machine = config.machineDevices.value_or(!config.headless);
    MotionManager::setBackendChoice(machine ? MotionBackendChoice::Automatic : MotionBackendChoice::Simulated);
    Microphone::setBackendChoice(machine ? MicrophoneBackendChoice::Automatic : MicrophoneBackendChoice::Simulated);
    // The window asks GeoClue2 when the system bus offers it; headless runs stay simulated.
    LocationSources::setChoice(machine ? LocationSourceChoice::Automatic : LocationSourceChoice::Simulated);
    CaptureSession::setBackendChoice(machine ? CameraBackendChoice::Automatic : CameraBackendChoice::Simulated);
    PhotoLibrary::setFolder(photos);
    Torch::setBackendChoice(machine ? TorchBackendChoice::Automatic : TorchBackendChoice::Simulated);
    // Headless, sounds render on the clock. The window opens the audio device once its first
    // frame is on screen (runWindow); sounds played before then wait for it.
    if (config.headless) Mixer::shared().start(false);
    Advertising::setHouseAdsEnabled(config.ads);
    Services::setDesktopIntegration(!config.headless);
    Services::install();
    Application::shared().setChangeHandler([](const std::string& what) { Services::applicationChanged(what); });
    EventLog::shared().setOrigin(RunLoop::main().now());

    std::unique_ptr<HostSession> session(new HostSession);
    session->mConfig = config;
    gSessionActive = true;

    Application& app = Application::shared();
    app.setDelegate(factory ? factory() : nullptr);
    Value options;
    if (!config.launchNotification.isNull())
        options.set(kApplicationLaunchOptionsLocalNotificationKey, config.launchNotification);
    session->mLaunchOk = app.launch(options);
    RunLoop::main().runPending();
    return session;
}

HostSession::~HostSession() {
    Application& app = Application::shared();
    app.terminate();
    RunLoop::main().runPending();
    app.reset();  // releases the delegate and with it the window and screens
    NotificationHandoff::handOffPending(Services::desktopIntegration());
    LocalNotificationCenter::shared().reset();
    Mixer::shared().stopOutput();
    Mixer::shared().reset();
    AudioSession::shared().reset();
    Microphone::reset();
    Torch::shared().reset();
    Advertising::reset();
    Services::setDesktopIntegration(false);
    Simulator::shared().reset();
    Device::current().reset();
    RunLoop::main().reset();
    EventLog::shared().clear();
    gProfile = nullptr;
    gSessionActive = false;
    // Last: everything this session saves is on disk.
    HomeLock::release();
}

std::string scriptProblem(const std::string& script, int* status) {
    if (script == "-") return "";
    // A script is a file or a FIFO someone writes into: a folder would run nothing, and a device
    // such as /dev/zero would never end. Neither is opened here: a FIFO's writer waits for the one
    // open that reads it.
    struct stat st;
    if (::stat(script.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        if (status) *status = kExitSetupFailed;
        return "the script " + Log::escaped(script) + " is not a file: give a regular file, a FIFO, or - for standard input";
    }
    if (::access(script.c_str(), R_OK) != 0) {
        if (status) *status = kExitSetupFailed;
        return "cannot read the script " + Log::escaped(script) + ": " + std::strerror(errno);
    }
    return "";
}

int runHeadless(const HostConfig& config, DelegateFactory factory, std::istream& in, std::ostream& out,
                std::ostream& err) {
    std::ifstream file;
    std::istream* script = &in;
    std::string name = "stdin";
    if (config.script != "-") {
        int status = kExitSetupFailed;
        if (const std::string why = scriptProblem(config.script, &status); !why.empty()) {
            err << "tallyrig: " << why << "\n";
            return status;
        }
        file.open(config.script);
        if (!file) {
            err << "tallyrig: cannot read the script " << Log::escaped(config.script) << "\n";
            return kExitSetupFailed;
        }
        script = &file;
        name = config.script;
    }
    std::string error;
    int status = kExitSetupFailed;
    auto session = launch(config, std::move(factory), &error, &status);
    if (!session) {
        err << "tallyrig: " << error << "\n";
        return status;
    }
    const int result = session->driver().runScript(*script, out, err, name);
    out.flush();
    return result;
}

std::string shellWord(const std::string& program) {
    // The name as a shell would need it typed: as it is when nothing in it is special, else quoted.
    std::string word = Log::escaped(program.empty() ? std::string("tallyrig") : program);
    if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+,:@%=-") ==
        std::string::npos)
        return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string noDisplayMessage(const std::string& program) {
    return "tallyrig: no display found; without one, run it headless (--headless --script FILE) or on a virtual "
           "display (xvfb-run -a " +
           shellWord(program) + ")";
}

std::string badOptionsMessage(const std::string& program, const std::string& error) {
    const std::string help = shellWord(program) + " --help";
    // In quotes, as such hints are, unless the command has quotes of its own.
    return "tallyrig: " + Log::escaped(error) + "\n" +
           (help.find('\'') == std::string::npos ? "Try '" + help + "'." : "Try: " + help);
}

bool displayAvailable(const std::string& platform, const std::string& x11, const std::string& wayland) {
    if (platform.empty()) return !x11.empty() || !wayland.empty();
    size_t start = 0;
    while (start <= platform.size()) {
        size_t end = platform.find(';', start);
        if (end == std::string::npos) end = platform.size();
        const std::string entry = platform.substr(start, end - start);
        const std::string name = entry.substr(0, entry.find(':'));  // "xcb:option" keeps its options apart
        if (name == "xcb") {
            if (!x11.empty()) return true;
        } else if (name.rfind("wayland", 0) == 0) {
            if (!wayland.empty()) return true;
        } else if (!name.empty()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

void keepSystemMessagesEnglish() { std::setlocale(LC_MESSAGES, "C"); }

int ApplicationMain(int argc, char** argv, std::function<std::shared_ptr<ApplicationDelegate>()> makeDelegate) {
    ParsedOptions parsed = parseHostOptions(argc, argv);
    if (!parsed.ok) {
        std::cerr << badOptionsMessage(parsed.config.program, parsed.error) << "\n";
        return kExitSetupFailed;
    }
    const HostConfig& config = parsed.config;
    if (config.help) {
        std::cout << hostHelpText();
        return 0;
    }
    // Qt complains without a runtime folder; a private one is enough. Named before a second start
    // looks for a running program's socket in it, made only once the start goes on.
    std::string runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        runtime = "/tmp/tallyrig-runtime-" + std::to_string(getuid());
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // A bundle that is missing or no bundle would start a blank program: one line, nothing opened.
    if (const std::string why = bundleProblem(config.bundle.empty() ? defaultBundleDir() : config.bundle);
        !why.empty()) {
        std::cerr << "tallyrig: " << why << (config.bundle.empty() ? " (the default; --bundle DIR names another)" : "")
                  << "\n";
        return kExitSetupFailed;
    }
    // A start that cannot go on says so in one line before it opens anything, and leaves nothing
    // on disk: a second start on a home in use (asking the running program's window to come to
    // the front), a headless start without its script, a window without a display, a home this
    // user may not write in. Only then is the home made and locked.
    const std::string home = config.home.empty() ? defaultHomeDir() : config.home;
    long holder = 0;
    auto inUse = [&] {
        const bool front = !config.headless && FrontRequests::send(home);
        std::cerr << "tallyrig: " << HomeLock::inUseMessage(home, holder, front) << "\n";
        return kExitHomeInUse;
    };
    if (HomeLock::heldElsewhere(home, &holder)) return inUse();
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    if (config.headless) {
        int status = kExitSetupFailed;
        if (const std::string why = scriptProblem(config.script, &status); !why.empty()) {
            std::cerr << "tallyrig: " << why << "\n";
            return status;
        }
    } else if (!displayAvailable(env("QT_QPA_PLATFORM"), env("DISPLAY"), env("WAYLAND_DISPLAY"))) {
        std::cerr << noDisplayMessage(config.program) << "\n";
        return kExitSetupFailed;
    }
    // A home this user may not write in (another user's), or where a folder cannot be made,
    // would keep nothing the program saves.
    std::string why = homeProblem(home, config.headless);
    if (!why.empty()) {
        std::cerr << "tallyrig: " << HomeLock::unusableMessage(home, why) << "\n";
        return kExitSetupFailed;
    }
    const HomeLock::Result lock = HomeLock::take(home, &holder, &why);
    if (lock == HomeLock::Result::InUse) return inUse();
    if (lock == HomeLock::Result::Unusable) {
        std::cerr << "tallyrig: " << HomeLock::unusableMessage(home, why) << "\n";
        return kExitSetupFailed;
    }
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { HomeLock::release(); }
    } releaseAtEnd;
    if (!runtime.empty()) mkdir(runtime.c_str(), 0700);
    installQtMessageLog();
    prepareHeapForStart();
    if (config.headless) {
        // No display: draw offscreen, and never load sensor plugins that fake readings.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_SENSORS_LOAD_PLUGINS", "0", 0);
        QGuiApplication qapp(argc, argv);
        keepSystemMessagesEnglish();
        Log::setQuiet(false);
        ExitSignals exitSignals;  // the torch dark before the default action
        return runHeadless(config, std::move(makeDelegate), std::cin, std::cout, std::cerr);
    }
    return runWindow(config, std::move(makeDelegate));
}
