/*
 * Binds the libsndfile functions into one table on the first call to api(). A once flag means
 * concurrent first calls load it only once, and every later call just reads gLoaded.
 */
#include "platform/devices/Sndfile.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/SystemLibrary.h"

namespace Sndfile {
namespace {

const char* const kLibrary = "libsndfile.so.1";

Api gApi{};
std::atomic<bool> gLoaded{false};

// Kept loaded to the end: decoded sounds and open files may still use it.
bool load() {
    Api a{};
    SystemLibrary lib(kLibrary, "Sound", "sounds stay silent");
    lib.bind(a.openFd, "sf_open_fd")
        .bind(a.openVirtual, "sf_open_virtual")
        .bind(a.close, "sf_close")
        .bind(a.readfFloat, "sf_readf_float")
        .bind(a.writefShort, "sf_writef_short")
        .bind(a.command, "sf_command")
        .bind(a.strerror, "sf_strerror")
        .bind(a.error, "sf_error")
        .bind(a.errorNumber, "sf_error_number");
    if (!lib.complete()) return false;
    // The table is filled only after complete() reports success, so callers never see a partly
    // filled Api.
    gApi = a;
    return true;
}

}  // namespace

const Api* api() {
    static std::once_flag once;
    std::call_once(once, [] { gLoaded = load(); });
    return gLoaded ? &gApi : nullptr;
}

bool loaded() { return gLoaded; }

}  // namespace Sndfile
