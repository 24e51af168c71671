/*
 * Saves images as JPEG files into a process-wide library folder without replacing any existing
 * file, and runs a single process-wide image picker. writeImage does the work synchronously: it
 * makes the folder, encodes the image, writes the bytes into an unnamed or temporary file, syncs
 * it, then links it under the first free name from fileName. saveImage reads the date on the main
 * loop, runs writeImage through BackgroundWork and passes the path and errno to the completion.
 * The picker keeps its callbacks in one static PickerState: present() stores them and calls the
 * presenter if one is set, and answer() consumes one of them and closes the picker.
 */
#include "platform/devices/PhotoLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/devices/Camera.h"
#include "platform/devices/EventLog.h"
#include "platform/foundation/BackgroundWork.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

namespace {
// Empty until setFolder is called; writeImage refuses to save while it is empty.
std::string gFolder;
// A photo being written, where unnamed files cannot be made; in the registry of the program's
// own files (a photo library outside the home is swept by the home's photo folder's entries).
const OwnFiles::File kSavingPhoto(OwnFiles::kPhotoFolder, ".saving-XXXXXX", OwnFiles::Kind::Temporary);

// Only one pair of callbacks is held. open is true from present() until a cancel or a readable
// file answers it.
struct PickerState {
    ImagePicker::Picked picked;
    ImagePicker::Cancelled cancelled;
    bool open = false;
    std::function<void(const std::string&)> presenter;
};
// Function-local static, built on first use.
PickerState& picker() {
    static PickerState s;
    return s;
}

// Loops because write may store fewer bytes than asked. An interrupted write is retried; any other
// error returns false with errno still set for the caller.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

namespace PhotoLibrary {

const std::string& folder() { return gFolder; }
void setFolder(const std::string& dir) { gFolder = dir; }

// The cast drops fractions of a second, so two saves within one second differ only by n. For
// example, prefix "photo" with n 2 gives photo-<yyyymmdd-hhmmss>-2.jpg, and n 0 gives no suffix.
std::string fileName(const std::string& prefix, double date, int n) {
    const time_t t = static_cast<time_t>(date);
    struct tm local {};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = prefix + "-" + stamp;
    if (n > 0) name += "-" + std::to_string(n);
    return name + ".jpg";
}

std::string writeImage(const ImagePtr& image, const std::string& prefix, double date, int* error) {
    // Holds the errno of the step that failed. The lambda returns "" on every failure, so the
    // error is mapped once, after it.
    int failure = 0;
    const std::string saved = [&]() -> std::string {
        if (!image || gFolder.empty()) {
            Log::printf("PhotoLibrary: nothing to save or no library folder");
            failure = ENOENT;
            return "";
        }
        // makeDirectories stores its own errno in failure when it fails.
        if (!Files::makeDirectories(gFolder, &failure)) {
            Log::printf("PhotoLibrary: cannot make %s", gFolder.c_str());
            return "";
        }
        const std::vector<uint8_t> jpeg = image->encodeJPEG(0.8);
        if (jpeg.empty()) {
            Log::printf("PhotoLibrary: the image could not be encoded");
            failure = EIO;
            return "";
        }
        // Written whole with no name yet, then linked to the first free name: a link never replaces
        // an existing file, so no photo is ever overwritten, and a save killed midway leaves nothing.
        // Where the file system makes no unnamed files, a temporary stands in: new, with the
        // umask's mode, and locked while it is written, so a program starting on another home
        // leaves it alone when it sweeps the folder.
        std::string tmp;
        // Any failure to make an unnamed file falls back to a named temporary built from
        // kSavingPhoto's pattern.
        int fd = Files::createUnnamed(gFolder);
        if (fd < 0) {
            tmp = Files::appendingPathComponent(gFolder, kSavingPhoto.name());
            fd = Files::createTemporary(tmp);
        }
        // errno here comes from whichever creation call ran last.
        if (fd < 0) {
            failure = errno;
            Log::printf("PhotoLibrary: cannot write into %s", gFolder.c_str());
            return "";
        }
        // Syncing before linking means a name appears only after the bytes were flushed. On a
        // write or sync failure the link loop below does not run.
        const bool ok = writeAll(fd, jpeg) && ::fsync(fd) == 0;
        if (!ok) failure = errno;
        std::string path;
        // Tries n = 0 up to 999. A taken name (EEXIST) moves on to the next n, and any other link
        // error stops the loop: if photo-<stamp>.jpg exists, n = 1 tries photo-<stamp>-1.jpg.
        for (int n = 0; ok && n < 1000 && path.empty(); ++n) {
            std::string candidate = gFolder + "/" + fileName(prefix, date, n);
            if (tmp.empty() ? Files::linkUnnamed(fd, candidate) : ::link(tmp.c_str(), candidate.c_str()) == 0) path = candidate;
            else failure = errno;
            if (path.empty() && failure != EEXIST) break;
        }
        // The temporary name is removed whether or not a link succeeded; a linked name keeps the
        // data.
        if (!tmp.empty()) ::unlink(tmp.c_str());
        ::close(fd);
        if (path.empty()) Log::printf("PhotoLibrary: the photo could not be saved in %s", gFolder.c_str());
        return path;
    }();
    // A failure with no errno recorded is reported as EIO, so a caller never sees 0 together with
    // an empty path; success reports 0.
    if (error) *error = saved.empty() ? (failure != 0 ? failure : EIO) : 0;
    return saved;
}

void saveImage(const ImagePtr& image, const std::string& prefix, std::function<void(const std::string&, int)> done) {
    // The date is taken before the work is queued, so the file name reflects when the save was
    // asked for.
    const double date = RunLoop::main().now();
    struct Result {
        std::string path;
        int error = 0;
    };
    // Carries the worker's path and errno to the completion closure, which reads them after the
    // work has run.
    auto result = std::make_shared<Result>();
    BackgroundWork::run([image, prefix, date, result] { result->path = writeImage(image, prefix, date, &result->error); },
                        [done = std::move(done), result] {
                            // Only successful saves reach the event log. done still runs on
                            // failure, with an empty path and the errno.
                            if (!result->path.empty()) EventLog::shared().record("photo saved %s", result->path.c_str());
                            if (done) done(result->path, result->error);
                        });
}

}  // namespace PhotoLibrary

void ImagePicker::present(Picked picked, Cancelled cancelled) {
    PickerState& s = picker();
    // Presenting again while open replaces both callbacks; the earlier caller's callbacks are
    // dropped without being called.
    s.picked = std::move(picked);
    s.cancelled = std::move(cancelled);
    s.open = true;
    EventLog::shared().record("image picker open %s", PhotoLibrary::folder().c_str());
    // Without a presenter, the picker just stays open until answer() is called, for example by the
    // script.
    if (s.presenter) s.presenter(PhotoLibrary::folder());
}

bool ImagePicker::isOpen() { return picker().open; }

bool ImagePicker::answer(const std::string& fileOrCancel, std::string* error) {
    PickerState& s = picker();
    if (!s.open) {
        if (error) *error = "no image picker is open";
        return false;
    }
    // An empty string cancels too.
    if (fileOrCancel == "cancel" || fileOrCancel.empty()) {
        s.open = false;
        // Callbacks are moved out and the state is cleared before the call, so a callback may
        // present the picker again without its new callbacks being wiped.
        auto cancelled = std::move(s.cancelled);
        s.picked = nullptr;
        if (cancelled) cancelled();
        return true;
    }
    std::string why;
    ImagePtr image = Image::fromPictureFile(fileOrCancel, &why);
    // An unreadable file leaves the picker open with its callbacks intact, so another file or a
    // cancel can still answer it.
    if (!image) {
        if (error) *error = "cannot read the picture " + fileOrCancel + ": " + why;
        return false;
    }
    s.open = false;
    auto picked = std::move(s.picked);
    s.cancelled = nullptr;
    if (picked) picked(image);
    return true;
}

void ImagePicker::setPresenter(std::function<void(const std::string&)> fn) { picker().presenter = std::move(fn); }
