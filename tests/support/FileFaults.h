#pragma once
// Fixtures for damaged homes: a FIFO or a link to /dev/zero in place of a file, a full disk
// (a file-size limit, or a write failure the file helpers report as the file system would), a
// read-only folder where the test user can have one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Paths.h"

namespace testsupport {

// Writes that fail part-way: the process may not grow any file beyond `limit` bytes (write()
// fails with EFBIG, as it fails with ENOSPC on a full disk).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit r = mOld;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit mOld {};
    void (*mOldHandler)(int) = nullptr;
};

// Every write under `prefix` fails with `error` (EROFS, ENOSPC) while this lives.
class WriteFailure {
public:
    WriteFailure(const std::string& prefix, int error) { Files::simulateWriteFailure(prefix, error); }
    ~WriteFailure() { Files::simulateWriteFailure("", 0); }
    WriteFailure(const WriteFailure&) = delete;
    WriteFailure& operator=(const WriteFailure&) = delete;
};

// The process's umask while this lives (set before, and restored after, anything that starts
// other threads; the kernel applies it to every file created meanwhile).
class Umask {
public:
    explicit Umask(mode_t mask) : mOld(::umask(mask)) {}
    ~Umask() { ::umask(mOld); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t mOld;
};

// The permission bits of a file itself (not through a link); -1 when there is none.
inline int fileMode(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What stands in place of a data file.
enum class FileStandIn { Fifo, LinkToDevZero };

inline const char* standInName(FileStandIn s) { return s == FileStandIn::Fifo ? "fifo" : "link_to_dev_zero"; }

// Replaces whatever is at `path` by the stand-in.
inline void putStandIn(const std::string& path, FileStandIn s) {
    ::unlink(path.c_str());
    if (s == FileStandIn::Fifo)
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
    else
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
}

// Why a read-only folder cannot be made here ("" when it can): root writes into any folder,
// unless it runs without the capabilities that pass over permissions (as-unprivileged.sh).
inline std::string readOnlyFolderUnavailable() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyrig-read-only-XXXXXX";
    if (!::mkdtemp(dir.data())) return "no temporary folder to try a read-only one in";
    ::chmod(dir.c_str(), 0555);
    const std::string inside = dir + "/x";
    const bool writes = ::mkdir(inside.c_str(), 0700) == 0;
    if (writes) ::rmdir(inside.c_str());
    ::rmdir(dir.c_str());
    return writes ? "running as root, which writes into read-only folders" : "";
}

}  // namespace testsupport
