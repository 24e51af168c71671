#pragma once
// Fixtures for damaged homes: a FIFO or a link to /dev/zero in place of a file, a full disk
// (a file-size limit, or a write failure the file helpers report as the file system would), a
// read-only folder where the test user can have one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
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
enum class FileStandIn { Fifo, LinkToDevZero, DanglingLink, LinkToAFile, Folder };

inline const char* standInName(FileStandIn s) {
    switch (s) {
    case FileStandIn::Fifo: return "fifo";
    case FileStandIn::LinkToDevZero: return "link_to_dev_zero";
    case FileStandIn::DanglingLink: return "dangling_link";
    case FileStandIn::LinkToAFile: return "link_to_a_users_file";
    case FileStandIn::Folder: return "folder";
    }
    return "";
}

// The user's file that a LinkToAFile stand-in at `path` points to (beside it), and what it holds.
inline std::string usersFileFor(const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "users-file-" + path.substr(slash + 1);
}
inline constexpr char kUsersFileBytes[] = "the user's own file";

// Replaces whatever is at `path` by the stand-in.
inline void putStandIn(const std::string& path, FileStandIn s) {
    ::unlink(path.c_str());
    switch (s) {
    case FileStandIn::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; break;
    case FileStandIn::LinkToDevZero: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path; break;
    case FileStandIn::DanglingLink: ASSERT_EQ(::symlink((path + ".nowhere").c_str(), path.c_str()), 0) << path; break;
    case FileStandIn::LinkToAFile: {
        const std::string users = usersFileFor(path);
        FILE* f = std::fopen(users.c_str(), "wb");
        ASSERT_NE(f, nullptr) << users;
        std::fputs(kUsersFileBytes, f);
        std::fclose(f);
        ASSERT_EQ(::symlink(users.c_str(), path.c_str()), 0) << path;
        break;
    }
    case FileStandIn::Folder: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; break;
    }
}

// The stand-in put at some path stands, untouched, at `at`: the same node (`before`, taken by
// lstat when it was put), of its kind; a link still says where it pointed, the user's file
// behind it holds what it held, and a dangling link's target was never made.
inline void expectStandInAt(const std::string& at, FileStandIn s, const struct stat& before, const std::string& putAt) {
    struct stat st {};
    ASSERT_EQ(::lstat(at.c_str(), &st), 0) << at;
    EXPECT_EQ(st.st_ino, before.st_ino) << at;
    EXPECT_EQ(st.st_mode & S_IFMT, before.st_mode & S_IFMT) << at;
    if (s == FileStandIn::LinkToAFile) {
        FILE* f = std::fopen(usersFileFor(putAt).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[64] = {};
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buf, n), kUsersFileBytes);
    }
    if (s == FileStandIn::DanglingLink) EXPECT_NE(::access((putAt + ".nowhere").c_str(), F_OK), 0);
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
