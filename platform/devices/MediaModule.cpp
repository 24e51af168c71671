/*
 * Finds and loads the media module once per process, on the first call made after the Qt
 * application object exists. backends() walks searchDirectories() in order, loads the first file
 * that exists through open(), and stops at the first one whose entry point returns backends. The
 * failures of the other files go into a single log line. State keeps the extra folders, whether a
 * search was made, the backends and the loaded path. After one search, whether it succeeded or
 * not, the same result is returned without looking again.
 */
#include "platform/devices/MediaModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>

#include <climits>

#include "platform/devices/LocationSource.h"
#include "platform/foundation/BackgroundWork.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/QtBridge.h"

// Where an installed program finds the module, relative to its own folder (bin -> lib/tallyrig).
#ifndef TALLYRIG_INSTALLED_MODULES
#define TALLYRIG_INSTALLED_MODULES "../lib/tallyrig"
#endif

namespace MediaModule {
namespace {

// Process-wide load state; `tried` turns true when a search begins, so a search that found nothing
// is not repeated.
struct State {
    std::vector<std::string> extraDirs;
    bool tried = false;
    MediaBackends* backends = nullptr;
    std::string path;
};

// A function-local static, built on first use, so a call from another file's static initialisation
// still sees a constructed State.
State& state() {
    static State s;
    return s;
}

// readlink does not add a terminator, so the string is built from the returned length, with one
// byte of the buffer kept spare. Example: "/opt/t/bin/tallyrig" gives "/opt/t/bin". An unreadable
// link gives "", and then no program-relative folder is searched.
std::string programDirectory() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    const std::string exe(buf, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

// A static table, so the pointer handed to the module stays valid for the whole process; each
// entry forwards to the program's log, main run loop, background-work count, Qt image bridge and
// location authorisation.
const MediaHost& host() {
    static const MediaHost h{
        [](const std::string& line) { Log::write(line); },
        [](std::function<void()> fn) { RunLoop::main().post(std::move(fn)); },
        [](std::function<void()> fn) { RunLoop::main().performLater(std::move(fn)); },
        [] { return RunLoop::main().now(); },
        [] { BackgroundWork::begin(); },
        [] { BackgroundWork::finished(); },
        [](const QImage& image, double scale) { return qtbridge::imageFromQt(image, scale); },
        [] { return LocationSources::geoClueAvailable(); },
        [] { return LocationSources::realAuthorization(); },
        [](int status) { LocationSources::setRealAuthorization(status); },
        [](const std::string& line) { Log::info(line); },
    };
    return h;
}

// Loads the module at `path`; null (and why) when it will not load.
MediaBackends* open(const std::string& path, std::string* why) {
    // RTLD_NOW resolves every symbol at load, so a module with an unresolved symbol fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        *why = e ? e : "cannot be loaded";
        return nullptr;
    }
    auto entry = reinterpret_cast<TallyrigMediaEntry>(dlsym(handle, kEntryName));
    // A missing symbol and an entry that returns null are told apart below: the first is not a
    // media module, the second rejected kInterfaceVersion.
    MediaBackends* backends = entry ? entry(kInterfaceVersion, &host()) : nullptr;
    if (!backends) {
        *why = entry ? "built for another version of the program" : "not a media module";
        dlclose(handle);
        return nullptr;
    }
    return backends;  // stays loaded: its objects live as long as the program
}

}  // namespace

std::vector<std::string> searchDirectories() {
    std::vector<std::string> dirs;
    const std::string program = programDirectory();
    if (!program.empty()) {
        dirs.push_back(program);
        dirs.push_back(Files::appendingPathComponent(program, TALLYRIG_INSTALLED_MODULES));
    }
    for (const std::string& d : state().extraDirs) dirs.push_back(d);
#ifdef TALLYRIG_MEDIA_MODULE_BUILD_DIR
    dirs.push_back(TALLYRIG_MEDIA_MODULE_BUILD_DIR);
#endif
    return dirs;
}

void addSearchDirectory(const std::string& dir) {
    if (!dir.empty()) state().extraDirs.push_back(dir);
}

MediaBackends* backends() {
    State& s = state();
    // Once a search has been made, a null result stays null for the rest of the process.
    if (s.backends || s.tried) return s.backends;
    // The backends are Qt objects: they need the application object (the next call may have it).
    if (!QCoreApplication::instance()) return nullptr;
    s.tried = true;
    std::string failures;
    for (const std::string& dir : searchDirectories()) {
        const std::string path = Files::appendingPathComponent(dir, kFileName);
        if (!Files::exists(path)) continue;
        std::string why;
        s.backends = open(path, &why);
        if (s.backends) {
            s.path = path;
            Log::info("Media: backends loaded from " + path);
            return s.backends;
        }
        // Each failure starts with "; ", so the joined string appends straight onto the message
        // below; empty means no folder held the file.
        failures += "; " + path + ": " + why;
    }
    Log::write(std::string("Media: no ") + kFileName + " could be loaded" +
               (failures.empty() ? " (none found beside the program or in its lib/tallyrig)" : failures) +
               "; the machine's audio, cameras and location count as absent");
    return nullptr;
}

bool loaded() { return state().backends != nullptr; }

std::string loadedPath() { return state().path; }

}  // namespace MediaModule
