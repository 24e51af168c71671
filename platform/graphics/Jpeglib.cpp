#include "platform/graphics/Jpeglib.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "platform/foundation/Log.h"

namespace Jpeglib {
namespace {

// The library Qt's own JPEG reader uses, of the version these headers describe.
static_assert(JPEG_LIB_VERSION == 62, "the headers of another libjpeg than the one named here");
const char* const kLibrary = "libjpeg.so.62";

Api gApi{};
std::atomic<bool> gLoaded{false};

template <class F>
bool bindJpeg(void* handle, F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

bool loadJpeg() {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        Log::printf("Image: %s cannot be loaded (%s); JPEG pictures cannot be read", kLibrary, why ? why : "unknown error");
        return false;
    }
    Api a{};
    const bool all = bindJpeg(handle, a.stdError, "jpeg_std_error") &&
                     bindJpeg(handle, a.createDecompress, "jpeg_CreateDecompress") &&
                     bindJpeg(handle, a.destroyDecompress, "jpeg_destroy_decompress") &&
                     bindJpeg(handle, a.memSrc, "jpeg_mem_src") && bindJpeg(handle, a.saveMarkers, "jpeg_save_markers") &&
                     bindJpeg(handle, a.readHeader, "jpeg_read_header") &&
                     bindJpeg(handle, a.calcOutputDimensions, "jpeg_calc_output_dimensions") &&
                     bindJpeg(handle, a.startDecompress, "jpeg_start_decompress") &&
                     bindJpeg(handle, a.readScanlines, "jpeg_read_scanlines") &&
                     bindJpeg(handle, a.finishDecompress, "jpeg_finish_decompress");
    if (!all) {
        Log::printf("Image: %s lacks a function this program needs; JPEG pictures cannot be read", kLibrary);
        dlclose(handle);
        return false;
    }
    gApi = a;
    return true;  // kept loaded to the end, as Qt keeps its plugin
}

}  // namespace

const Api* api() {
    static std::once_flag once;
    std::call_once(once, [] { gLoaded = loadJpeg(); });
    return gLoaded ? &gApi : nullptr;
}

const char* libraryName() { return kLibrary; }

}  // namespace Jpeglib
