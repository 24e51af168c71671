#include "platform/host/HomeLock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {

constexpr const char* kLockName = ".tallyrig.lock";

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// 0, or why the lock was not taken (EWOULDBLOCK: someone holds it).
int lockNow(int fd) {
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

long pidIn(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    return pid > 0 && end != buf ? pid : 0;
}

// The process id named in the lock file of a home in use: read only from a regular file, and
// without waiting.
long holderIn(int home) {
    const int fd = ::openat(home, kLockName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return 0;
    struct stat st;
    const long pid = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? pidIn(fd) : 0;
    ::close(fd);
    return pid;
}

// A lock file of the program's own: a regular file with no other name.
bool isLockFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

// The lock file, opened without following a link, without waiting and without emptying it.
// Anything else in its place is set aside untouched first: a link (the process id would
// overwrite its target), a FIFO, a folder, or a second name of a file of the user's (emptying it
// would wipe that file); then a fresh one is made.
int openLockFile(int home, const std::string& path) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat st;
        int fd;
        if (::fstatat(home, kLockName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!isLockFile(st)) {
                const std::string to = Files::moveAsideAt(home, kLockName);
                if (to.empty()) return -1;
                Log::write("Home lock: " + path +
                           " is not a lock file (a link, a FIFO, a folder, a second name of another file); it is kept as " +
                           Files::appendingPathComponent(Files::deletingLastPathComponent(path), to));
                continue;
            }
            fd = ::openat(home, kLockName, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        } else if (errno == ENOENT) {
            fd = ::openat(home, kLockName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
        } else {
            return -1;
        }
        if (fd < 0) {
            // Changed between the look and the open: look again.
            if (errno == ENOENT || errno == EEXIST || errno == ELOOP || errno == ENXIO || errno == EISDIR) continue;
            return -1;
        }
        if (::fstat(fd, &st) == 0 && isLockFile(st)) return fd;
        ::close(fd);
    }
    errno = ELOOP;
    return -1;
}

// Whether `fd` is still the file at the lock's name.
bool atItsName(int fd, int home) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::fstatat(home, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::string unusableReason(const std::string& home, int err) {
    struct stat st;
    if (::stat(home.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return "it is a file, not a folder";
    return std::strerror(err);
}

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

namespace HomeLock {

std::string lockPath(const std::string& home) { return Files::appendingPathComponent(home, kLockName); }

Result Claim::take(const std::string& home, long* holder, std::string* why) {
    if (holder) *holder = 0;
    int madeError = 0;
    const bool made = Files::makeDirectories(home, &madeError);
    const std::string real = resolved(home);
    if (mHeld || mOpen) {
        if (mReal == real) return mHeld ? Result::Taken : Result::Open;
        release();
    }
    // The home as named (a link the user gave is followed); what is inside it, never.
    const int folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        // A home that could not be made is missing for that reason, not for its absence.
        if (why) *why = unusableReason(home, made ? errno : madeError);
        return Result::Unusable;
    }
    const std::string path = lockPath(home);
    // The folder's own lock: no change to the files in it can take it away.
    const int folderError = lockNow(folder);
    if (folderError == EWOULDBLOCK) {
        if (holder) *holder = holderIn(folder);
        ::close(folder);
        return Result::InUse;
    }
    if (folderError != 0)
        Log::info("Home lock: the folder " + home + " cannot be locked (" + std::strerror(folderError) + "); its lock file alone is");
    int file = -1;
    int fileError = 0;
    for (int attempt = 0; attempt < 4 && file < 0; ++attempt) {
        file = openLockFile(folder, path);
        if (file < 0) {
            fileError = errno;
            break;
        }
        fileError = lockNow(file);
        if (fileError == EWOULDBLOCK) {
            if (holder) *holder = pidIn(file);
            ::close(file);
            ::close(folder);
            return Result::InUse;
        }
        // Alone, the file's lock is only good while the file keeps its name: one swapped between
        // the open and the lock is opened and locked again.
        if (fileError != 0 || (folderError != 0 && !atItsName(file, folder))) {
            ::close(file);
            file = -1;
            if (fileError != 0) break;
            fileError = ELOOP;
        }
    }
    if (file < 0 && folderError != 0) {
        Log::write("Home lock: cannot make " + path + " (" + std::strerror(fileError) +
                   "); another program started on this home would not be noticed");
        ::close(folder);
        mOpen = true;
        mReal = real;
        return Result::Open;
    }
    mNote.clear();
    if (file >= 0) {
        // A program that ended in order left the file empty; a process id means it was killed.
        if (const long before = pidIn(file); before > 0 && before != static_cast<long>(::getpid()))
            mNote = "Home lock: the lock left by process " + std::to_string(before) + ", which ended without letting go, is taken over";
        const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
        if (::ftruncate(file, 0) != 0 || ::pwrite(file, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            Log::info("Home lock: the process id could not be written into " + path);
    } else {
        Log::info("Home lock: no lock file " + path + " (" + std::strerror(fileError) + "); the home is locked without it");
    }
    mHeld = true;
    mFolder = folder;
    mFile = file;
    mReal = real;
    return Result::Taken;
}

void Claim::release() {
    if (mFile >= 0) {
        // Emptied, never removed: a start that opened the file just now must lock the same one.
        // Only while it is the lock file alone, never a name someone has given it since.
        struct stat st;
        if (::fstat(mFile, &st) == 0 && isLockFile(st) && ::ftruncate(mFile, 0) != 0)
            Log::info("Home lock: the lock file of " + mReal + " could not be emptied");
        ::close(mFile);
    }
    if (mFolder >= 0) ::close(mFolder);
    mHeld = mOpen = false;
    mFolder = mFile = -1;
    mReal.clear();
    mNote.clear();
}

void Claim::logTakeOver() {
    if (mNote.empty()) return;
    Log::info(mNote);
    mNote.clear();
}

bool heldElsewhere(const std::string& home, long* holder) {
    if (holder) *holder = 0;
    const int folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    bool held = false;
    const int err = lockNow(folder);
    if (err == EWOULDBLOCK) {
        held = true;
        if (holder) *holder = holderIn(folder);
    } else if (err != 0) {
        // Where the folder cannot be locked, its lock file alone is: tried without making it.
        const int file = ::openat(folder, kLockName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        struct stat st;
        if (file >= 0 && ::fstat(file, &st) == 0 && isLockFile(st) && lockNow(file) == EWOULDBLOCK) {
            held = true;
            if (holder) *holder = pidIn(file);
        }
        if (file >= 0) ::close(file);
    }
    // Closing lets go of a lock this look took.
    ::close(folder);
    return held;
}

namespace {
// Never destroyed: an exit lets the kernel end the hold, as a kill does.
Claim& programClaim() {
    static Claim* claim = new Claim;
    return *claim;
}
}  // namespace

Result take(const std::string& home, long* holder, std::string* why) { return programClaim().take(home, holder, why); }
void release() { programClaim().release(); }
bool held() { return programClaim().held(); }
void logTakeOver() { programClaim().logTakeOver(); }

std::string inUseMessage(const std::string& home, long holder, bool broughtToFront) {
    std::string s = "the home " + home + " is in use by another running Tallyrig";
    if (holder > 0) s += " (process " + std::to_string(holder) + ")";
    s += broughtToFront ? "; its window is brought to the front" : "; close it first, or choose another home with --home DIR";
    return Log::escaped(s);
}

std::string unusableMessage(const std::string& home, const std::string& why) {
    return Log::escaped("cannot use the home folder " + home + ": " + why);
}

}  // namespace HomeLock

// ---- FrontRequests ----

std::string FrontRequests::socketPath(const std::string& home) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return "";
    // The user's own private folder only.
    struct stat st;
    if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return "";
    char name[64];
    std::snprintf(name, sizeof name, "tallyrig-%016llx.sock", static_cast<unsigned long long>(fnv1a(resolved(home))));
    const std::string path = Files::appendingPathComponent(runtime, name);
    return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : "";
}

bool FrontRequests::listen(const std::string& home) {
    const std::string path = socketPath(home);
    if (path.empty()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // One left by a killed program on this home (whose lock this process now holds).
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        Log::info("Home lock: no front requests (" + path + ": " + std::strerror(errno) + ")");
        ::close(fd);
        return false;
    }
    mFd = fd;
    mPath = path;
    if (::lstat(path.c_str(), &st) == 0) mInode = st.st_ino;
    return true;
}

int FrontRequests::take() {
    int n = 0;
    for (;;) {
        const int c = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR) continue;
            break;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid()) ++n;
        ::close(c);
    }
    return n;
}

FrontRequests::~FrontRequests() { close(); }

void FrontRequests::close() {
    if (mFd < 0) return;
    ::close(mFd);
    mFd = -1;
    // Only our own: a program started on this home since may have made its socket there.
    struct stat st;
    if (::lstat(mPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == mInode) ::unlink(mPath.c_str());
}

bool FrontRequests::send(const std::string& home) {
    const std::string path = socketPath(home);
    if (path.empty()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}
