#include "platform/devices/Sndfile.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "platform/foundation/Log.h"

namespace Sndfile {
namespace {

const char* const kLibrary = "libsndfile.so.1";

Api gApi{};
std::atomic<bool> gLoaded{false};

template <class F>
bool bind(void* handle, F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

bool load() {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        Log::printf("Sound: %s cannot be loaded (%s); sounds stay silent", kLibrary, why ? why : "unknown error");
        return false;
    }
    Api a{};
    const bool all = bind(handle, a.openFd, "sf_open_fd") &&
                     bind(handle, a.openVirtual, "sf_open_virtual") && bind(handle, a.close, "sf_close") &&
                     bind(handle, a.readfFloat, "sf_readf_float") && bind(handle, a.writefShort, "sf_writef_short") &&
                     bind(handle, a.command, "sf_command") && bind(handle, a.strerror, "sf_strerror") &&
                     bind(handle, a.error, "sf_error") && bind(handle, a.errorNumber, "sf_error_number");
    if (!all) {
        Log::printf("Sound: %s lacks a function this program needs; sounds stay silent", kLibrary);
        dlclose(handle);
        return false;
    }
    gApi = a;
    return true;  // kept loaded to the end: decoded sounds and open files may still use it
}

}  // namespace

const Api* api() {
    static std::once_flag once;
    std::call_once(once, [] { gLoaded = load(); });
    return gLoaded ? &gApi : nullptr;
}

bool loaded() { return gLoaded; }

}  // namespace Sndfile
