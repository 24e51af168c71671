/*
 * Loads libjpeg at run time, at most once, and hands out a table of its decompression functions.
 * loadJpeg binds every symbol into a local table and copies it into gApi only when the binding is
 * complete. api() runs that under std::call_once, so callers racing on the first use wait for one
 * load, and every later call only reads gLoaded.
 */
#include "platform/graphics/Jpeglib.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/SystemLibrary.h"

namespace Jpeglib {
namespace {

// The library Qt's own JPEG reader uses, of the version these headers describe.
static_assert(JPEG_LIB_VERSION == 62, "the headers of another libjpeg than the one named here");
const char* const kLibrary = "libjpeg.so.62";

Api gApi{};
std::atomic<bool> gLoaded{false};

bool loadJpeg() {
    // Binding into a local table keeps gApi all null unless the whole table bound.
    Api a{};
    SystemLibrary lib(kLibrary, "Image", "JPEG pictures cannot be read");
    lib.bind(a.stdError, "jpeg_std_error")
        .bind(a.createDecompress, "jpeg_CreateDecompress")
        .bind(a.destroyDecompress, "jpeg_destroy_decompress")
        .bind(a.memSrc, "jpeg_mem_src")
        .bind(a.saveMarkers, "jpeg_save_markers")
        .bind(a.readHeader, "jpeg_read_header")
        .bind(a.calcOutputDimensions, "jpeg_calc_output_dimensions")
        .bind(a.startDecompress, "jpeg_start_decompress")
        .bind(a.readScanlines, "jpeg_read_scanlines")
        .bind(a.finishDecompress, "jpeg_finish_decompress");
    if (!lib.complete()) return false;
    gApi = a;
    return true;
}

}  // namespace

const Api* api() {
    static std::once_flag once;
    // A failed load is not retried: every later call also gets nullptr.
    std::call_once(once, [] { gLoaded = loadJpeg(); });
    return gLoaded ? &gApi : nullptr;
}

const char* libraryName() { return kLibrary; }

}  // namespace Jpeglib
