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

struct Held {
    int fd = -1;
    std::string home;  // as given, and resolved
    std::string real;
    std::string note;  // for the log, once it has its file
};
Held gHeld;

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

long pidIn(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    return pid > 0 && end != buf ? pid : 0;
}

// The lock file, opened without following a link and without waiting: anything else in its
// place (a link to a file of the user's, which the process id would overwrite; a FIFO) is set
// aside first.
int openLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            Log::write("Home lock: " + path + " is not a lock file (a link, a FIFO, a folder); it is set aside");
            if (Files::setAside(path).empty()) break;
        }
        // Never follows a link put there after the look, never waits.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENXIO || errno == EISDIR) continue;
            return -1;
        }
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
        ::close(fd);
    }
    errno = ELOOP;
    return -1;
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

Result take(const std::string& home, long* holder) {
    if (holder) *holder = 0;
    Files::makeDirectories(home);
    const std::string real = resolved(home);
    if (gHeld.fd >= 0) {
        if (gHeld.real == real) return Result::Taken;
        release();
    }
    const std::string path = lockPath(home);
    const int fd = openLockFile(path);
    if (fd < 0) {
        Log::write("Home lock: cannot make " + path + " (" + std::strerror(errno) +
                   "); another program started on this home would not be noticed");
        return Result::Open;
    }
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int err = errno;
        if (holder) *holder = pidIn(fd);
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::InUse;
        Log::write("Home lock: cannot lock " + path + " (" + std::strerror(err) +
                   "); another program started on this home would not be noticed");
        return Result::Open;
    }
    // A program that ended in order left the file empty; a process id means it was killed.
    std::string note;
    if (const long before = pidIn(fd); before > 0 && before != static_cast<long>(::getpid()))
        note = "Home lock: the lock left by process " + std::to_string(before) +
               ", which ended without letting go, is taken over";
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        Log::info("Home lock: the process id could not be written into " + path);
    gHeld = {fd, home, real, note};
    return Result::Taken;
}

void release() {
    if (gHeld.fd < 0) return;
    // Emptied, never removed: a start that opened the file just now must lock the same one.
    if (::ftruncate(gHeld.fd, 0) != 0) Log::info("Home lock: " + lockPath(gHeld.home) + " could not be emptied");
    ::close(gHeld.fd);
    gHeld = {};
}

bool held() { return gHeld.fd >= 0; }

void logTakeOver() {
    if (gHeld.note.empty()) return;
    Log::info(gHeld.note);
    gHeld.note.clear();
}

std::string inUseMessage(const std::string& home, long holder, bool broughtToFront) {
    std::string s = "the home " + home + " is in use by another running Tallyrig";
    if (holder > 0) s += " (process " + std::to_string(holder) + ")";
    s += broughtToFront ? "; its window is brought to the front" : "; close it first, or choose another home with --home DIR";
    return Log::escaped(s);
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
