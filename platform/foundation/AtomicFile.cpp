#include "platform/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/Paths.h"

namespace Files {

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open(const std::string& path) {
    abandon();
    mError = 0;
    mPath = path;
    if (path.empty()) {
        failWith(EINVAL);
        errno = EINVAL;
        return false;
    }
    const std::string dir = deletingLastPathComponent(path);
    std::string temporary;
    int fd = createUnnamed(dir.empty() ? "." : dir);
    if (fd < 0) {
        temporary = temporaryTemplate();
        fd = createTemporary(temporary);
    }
    if (fd < 0) {
        const int err = errno;
        failWith(err);
        errno = err;
        return false;
    }
    // A replaced file keeps its mode; a new one has the umask's (given at its creation). A link
    // lends none: it is set aside at the commit, not followed.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
    mFd = fd;
    mTemporary = std::move(temporary);
    return true;
}

std::string AtomicFile::temporaryTemplate() const {
    const std::string dir = deletingLastPathComponent(mPath);
    return appendingPathComponent(dir.empty() ? "." : dir, "." + lastPathComponent(mPath) + ".tmp-XXXXXX");
}

bool AtomicFile::write(const std::string& bytes) {
    if (mFd < 0) {
        failWith(EBADF);
        return false;
    }
    if (writeAll(mFd, bytes)) return true;
    failWith(errno);
    return false;
}

void AtomicFile::fail(int error) { failWith(error != 0 ? error : EIO); }

bool AtomicFile::commit() { return place(true); }

bool AtomicFile::commitNew() { return place(false); }

bool AtomicFile::place(bool replace) {
    if (mFd < 0) {
        if (mError == 0) mError = EBADF;
        errno = mError;
        return false;
    }
    int err = ::fsync(mFd) == 0 ? 0 : errno;
    // Only a file of the program's own is replaced: a link (dangling or not), a FIFO or a device
    // at the name is set aside whole, so nothing is written through it or lost. A folder stays,
    // and the rename fails on it.
    struct stat st;
    if (err == 0 && replace && ::lstat(mPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
        !setAsideUnlessFile(mPath))
        err = errno != 0 ? errno : EEXIST;
    bool inPlace = false;
    if (err == 0 && mTemporary.empty()) {
        // Unnamed: linked in where nothing stands; else given a free temporary name (a link
        // never replaces) and renamed over the file below.
        std::string name = mPath;
        if (linkUnnamed(mFd, name)) {
            inPlace = true;
        } else if (errno != EEXIST || !replace) {
            err = errno;
        } else if (name = temporaryTemplate(); linkUnnamed(mFd, name, true)) {
            mTemporary = std::move(name);
        } else {
            err = errno;
        }
    } else if (err == 0 && !replace) {
        // A named temporary gets its name by a second link, which never replaces either.
        if (::link(mTemporary.c_str(), mPath.c_str()) == 0) {
            inPlace = true;
            ::unlink(mTemporary.c_str());
        } else {
            err = errno;
        }
    }
    if (::close(mFd) != 0 && err == 0) err = errno;
    mFd = -1;
    if (err == 0 && !inPlace && ::rename(mTemporary.c_str(), mPath.c_str()) != 0) err = errno;
    if (err != 0) {
        failWith(err);
        errno = err;
        return false;
    }
    mTemporary.clear();
    // Makes the rename itself durable.
    const std::string dir = deletingLastPathComponent(mPath);
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicFile::abandon() {
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    if (!mTemporary.empty()) {
        ::unlink(mTemporary.c_str());
        mTemporary.clear();
    }
}

void AtomicFile::failWith(int error) {
    if (mError == 0) mError = error;
    abandon();
}

std::string AtomicFile::errorText() const { return mError == 0 ? std::string() : std::strerror(mError); }

}  // namespace Files
