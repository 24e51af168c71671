#include "platform/foundation/Paths.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string gHome;
std::string gBundle;

// Tests' stand-in for a read-only or full file system.
std::string gFailPrefix;
int gFailError = 0;

bool simulatedFailure(const std::string& path) {
    if (gFailError == 0 || path.compare(0, gFailPrefix.size(), gFailPrefix) != 0) return false;
    errno = gFailError;
    return true;
}

std::string normalPath(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir), ec);
    if (ec) p = dir;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool isWithin(const std::string& path, const std::string& root) {
    return !root.empty() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/' || root == "/");
}

// Removes in the folder `dirFd` (shown as `shown`) what killed writes of the home's `folder`'s
// own files left; everything by name within the folder, so nothing is reached through a link.
int sweepLeftovers(int dirFd, const std::string& shown, const std::string& folder) {
    std::vector<std::string> names;
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return 0;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return 0;
    }
    ::rewinddir(dir);
    while (const struct dirent* e = ::readdir(dir))
        if (OwnFiles::isLeftover(folder, e->d_name)) names.push_back(e->d_name);
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A writer still alive holds its temporary locked (createTemporary): a program on
        // another home saving into a shared folder, say.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // unlinkat takes the name itself: a link put there since the look goes, never its target.
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++removed;
            Log::info("Removed the leftover temporary " + Files::appendingPathComponent(shown, name));
        }
        if (fd >= 0) ::close(fd);
    }
    return removed;
}

// The home's folders in the order setHome makes them. Library/Logs is opened step by step, so
// anything but a folder of its own at Library or Logs is set aside; the others are made as
// makeDirectories makes them, through a link to a folder.
struct HomeFolder {
    const char* path;
    bool setAsideUnlessFolder;
};
constexpr HomeFolder kHomeFolders[] = {
    {"Library/Logs", true}, {"Documents", false}, {"Library/Preferences", false}, {"tmp", false}, {"Outbox", false},
};

} // namespace

namespace Paths {

std::string homeProblem(const std::string& dir, const std::vector<std::string>& alsoMade) {
    struct stat st;
    const std::string home = dir.empty() ? dir : normalPath(dir);
    if (home.empty() || ::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    // A folder that is there is read (swept, listed) and written in.
    auto unusable = [](const std::string& path, const std::string& shown) -> std::string {
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            return shown.empty() ? std::strerror(errno) : "cannot write in " + shown + ": " + std::strerror(errno);
        if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
            return shown.empty() ? std::strerror(errno) : "cannot read " + shown + ": " + std::strerror(errno);
        return "";
    };
    if (std::string why = unusable(home, ""); !why.empty()) return why;
    std::vector<HomeFolder> folders(std::begin(kHomeFolders), std::end(kHomeFolders));
    for (const std::string& more : alsoMade) folders.push_back({more.c_str(), false});
    // Each step once, in order: one that will be made afresh (missing, or set aside) is a new
    // folder in a folder this user may write in, and so is all below it.
    std::vector<std::pair<std::string, bool>> steps;  // each step, and whether it is made afresh
    for (const HomeFolder& folder : folders) {
        const std::string target = folder.path;
        bool afresh = false;
        for (size_t end = 0; end != std::string::npos;) {
            end = target.find('/', end + 1);
            const std::string step = target.substr(0, end);
            auto seen = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.first == step; });
            if (seen != steps.end()) {
                afresh = seen->second;
                continue;
            }
            const std::string path = home + "/" + step;
            if (!afresh) {
                if (::lstat(path.c_str(), &st) != 0) {
                    if (errno != ENOENT) return "cannot make " + target + " in it: " + std::strerror(errno);
                    afresh = true;
                } else if (folder.setAsideUnlessFolder) {
                    afresh = !S_ISDIR(st.st_mode);
                } else if (::stat(path.c_str(), &st) != 0) {
                    // A link to nothing: makeDirectories finds the name taken.
                    return "cannot make " + target + " in it: " + std::strerror(errno == ENOENT ? EEXIST : errno);
                } else if (!S_ISDIR(st.st_mode)) {
                    return "cannot make " + target + " in it: " + std::strerror(ENOTDIR);
                }
                if (!afresh)
                    if (std::string why = unusable(path, step); !why.empty()) return why;
            }
            steps.emplace_back(step, afresh);
        }
    }
    return "";
}

bool setHome(const std::string& dir, const std::vector<std::string>& sharedFolders, std::string* why) {
    if (dir.empty()) return false;
    const std::string home = normalPath(dir);
    // The first folder that cannot be made names the reason.
    std::string failed;
    auto fail = [&](const char* sub, int err) {
        if (failed.empty())
            failed = *sub ? std::string("cannot make ") + sub + " in it: " + std::strerror(err) : std::strerror(err);
    };
    int err = 0;
    if (!Files::makeDirectories(home, &err)) fail("", err);
    // The logs stay in the home: a link in place of Library or Library/Logs is set aside before
    // anything is made or written below it.
    std::vector<Files::Moved> moved;
    for (const HomeFolder& folder : kHomeFolders) {
        if (!failed.empty()) break;
        if (folder.setAsideUnlessFolder) {
            const int fd = Files::openFolderBeneath(home, folder.path, &moved);
            if (fd >= 0) ::close(fd);
            else fail(folder.path, errno);
        } else if (!Files::makeDirectories(home + "/" + folder.path, &err)) {
            fail(folder.path, err);
        }
    }
    const bool ok = failed.empty();
    gHome = home;
    Log::setFile(ok ? home + "/Library/Logs/tallyrig.log" : std::string(), home);
    if (why) *why = failed;
    else if (!ok) Log::write("Couldn't create the home folders in " + home + " (" + failed + ")");
    if (!ok) return false;
    for (const Files::Moved& m : moved) Log::write(Files::setAsideNotice(m, home + "/Library/Logs/tallyrig.log"));
    // A save killed between its temporary and its name leaves the temporary behind. Only the
    // program's own files' are removed, and only in folders of the home's own: a folder that is
    // a link (tmp/ to a folder elsewhere, say) is never swept.
    auto sweep = [&](const std::string& folder, const std::string& rules) {
        const int fd = Files::openFolderBeneath(home, folder, nullptr, false);
        const int err = errno;
        const std::string shown = Files::appendingPathComponent(home, folder);
        if (fd < 0) {
            if (err != ENOENT)
                Log::info("Leftover temporaries are not looked for in " + shown + ": " +
                          (err == ELOOP || err == ENOTDIR ? "not a folder of the home's own (a link?)" : std::strerror(err)));
            return;
        }
        sweepLeftovers(fd, shown, rules);
        ::close(fd);
    };
    for (const std::string& folder : OwnFiles::folders()) sweep(folder, folder);
    for (const std::string& shared : sharedFolders) {
        const std::string folder = normalPath(shared);
        // One inside the home (the home's own, headless) is reached as the home's folders are.
        if (isWithin(folder, home))
            sweep(folder.substr(home.size()), OwnFiles::kPhotoFolder);
        else
            Files::removeLeftoverTemporaries(folder, OwnFiles::kPhotoFolder);
    }
    return true;
}

const std::string& home() { return gHome; }
std::string documents() { return gHome.empty() ? std::string() : gHome + "/Documents"; }
std::string library() { return gHome.empty() ? std::string() : gHome + "/Library"; }
std::string tmp() { return gHome.empty() ? std::string() : gHome + "/tmp"; }
std::string outbox() { return gHome.empty() ? std::string() : gHome + "/Outbox"; }

void setBundle(const std::string& dir) {
    gBundle = dir;
    while (gBundle.size() > 1 && gBundle.back() == '/') gBundle.pop_back();
}
const std::string& bundle() { return gBundle; }

std::string bundleResource(const std::string& name, const std::string& ext) {
    if (gBundle.empty() || name.empty()) return {};
    std::string file = ext.empty() ? name : name + "." + ext;
    std::string path = gBundle + "/" + file;
    return Files::exists(path) && !Files::isDirectory(path) ? path : std::string();
}

} // namespace Paths

namespace Files {

static std::string stripTrailingSlashes(const std::string& p);

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}
}  // namespace

bool remove(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    // unlink never takes a folder, even one put there since the look.
    if (S_ISREG(st.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    return setAsideUnlessFile(path);
}

bool setAsideUnlessFile(const std::string& path) {
    struct stat st;
    if (path.empty()) return false;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode)) return true;
    const std::string to = setAside(path);
    if (to.empty()) return false;
    Log::write(path + " was " + kindOf(st.st_mode) + ", not a file of the program's own; it is kept as " + to);
    return true;
}

bool makeDirectories(const std::string& path, int* error) {
    if (error) *error = ENOENT;
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    if (isDirectory(path)) return true;
    if (error) *error = ec ? ec.value() : ENOTDIR;
    return false;
}

std::optional<std::string> read(const std::string& path, size_t maxBytes, std::string* why) {
    auto refuse = [why](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return refuse(errno == ENOENT ? "no such file" : std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return refuse(std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (!S_ISDIR(st.st_mode)) Log::write("Not reading " + path + ": not a regular file");
        return refuse(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    }
    auto tooLarge = [&](unsigned long long bytes) {
        ::close(fd);
        const std::string reason = "too large: " + std::to_string(bytes) + " bytes, more than " + std::to_string(maxBytes);
        Log::write("Not reading " + path + ": " + reason);
        return refuse(reason);
    };
    if ((unsigned long long)st.st_size > maxBytes) return tooLarge((unsigned long long)st.st_size);
    std::string out;
    if (st.st_size > 0) out.reserve((size_t)st.st_size);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return refuse(std::strerror(err));
        }
        if (n == 0) break;
        // A file still growing while it is read is held to the cap as well.
        if (out.size() + (size_t)n > maxBytes) return tooLarge(out.size() + (size_t)n);
        out.append(buf, (size_t)n);
    }
    ::close(fd);
    return out;
}

// Logs a write that failed with `err` and leaves it in errno for the caller.
static bool failedWrite(const std::string& path, int err) {
    Log::write("Couldn't write " + path + ": " + std::strerror(err));
    errno = err;
    return false;
}

bool writeAtomically(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    if (simulatedFailure(path)) return failedWrite(path, errno);
    // A file that already holds exactly these bytes is left as it is: replacing it would only
    // cost two flushes to the disk (what is saved at every exit mostly has not changed).
    struct stat now;
    if (::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && size_t(now.st_size) == bytes.size()) {
        std::optional<std::string> old = read(path, bytes.size());
        if (old && *old == bytes) return true;
    }
    AtomicFile file;
    if (!file.open(path) || !file.write(bytes) || !file.commit()) return failedWrite(path, file.error());
    return true;
}

bool writeNew(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    if (simulatedFailure(path)) return failedWrite(path, errno);
    AtomicFile file;
    if (!file.open(path) || !file.write(bytes) || !file.commitNew()) {
        const int err = file.error();
        if (err != EEXIST) Log::write("Couldn't write " + path + ": " + std::strerror(err));
        errno = err;
        return false;
    }
    return true;
}

bool append(const std::string& path, const std::string& bytes) {
    if (simulatedFailure(path)) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

namespace {

constexpr size_t kRandomLetters = 6;

bool isNameTemplate(const std::string& pathTemplate) {
    return pathTemplate.size() >= kRandomLetters &&
           pathTemplate.compare(pathTemplate.size() - kRandomLetters, kRandomLetters, "XXXXXX") == 0;
}

// Puts random letters in place of the template's last six.
void randomizeName(std::string& pathTemplate) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const size_t at = pathTemplate.size() - kRandomLetters;
    unsigned char bytes[kRandomLetters];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes) {
        // Early in boot there may be no entropy yet: the clock and a counter suffice for a name.
        static std::atomic<unsigned> counter{0};
        unsigned long long seed = (unsigned long long)::time(nullptr) * 2654435761ull + counter++ * 40503ull + (unsigned)getpid();
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            b = (unsigned char)(seed >> 56);
        }
    }
    for (size_t i = 0; i < kRandomLetters; ++i) pathTemplate[at + i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
}

void lockExclusively(int fd) {
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
}

bool gNoUnnamedFiles = false;

}  // namespace

int createTemporary(std::string& pathTemplate) {
    if (!isNameTemplate(pathTemplate)) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        randomizeName(pathTemplate);
        // 0666: the kernel takes the umask off, as for every desktop program's new files.
        const int fd = ::open(pathTemplate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        lockExclusively(fd);
        // A sweep may have taken the name away between the open and the lock: start again.
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

int createUnnamed(const std::string& dir) {
    // An unnamed file is named through its /proc entry (naming it by its descriptor alone takes
    // a privilege): without /proc there is no way to name it.
    static const bool kCanName = ::access("/proc/self/fd", X_OK) == 0;
    if (gNoUnnamedFiles || !kCanName) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    lockExclusively(fd);
    return fd;
}

bool linkUnnamed(int fd, std::string& path, bool freeName) {
    if (freeName && !isNameTemplate(path)) {
        errno = EINVAL;
        return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < (freeName ? 100 : 1); ++attempt) {
        if (freeName) randomizeName(path);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

namespace {

// A rename that never replaces what is at `to` (EEXIST).
bool renameNoReplace(int dirFd, const std::string& from, const std::string& to) {
    if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: look first, so at least nothing known is replaced.
    struct stat st;
    if (::fstatat(dirFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
}

}  // namespace

std::string moveAsideAt(int dirFd, const std::string& name) {
    // Far more than a home ever gathers; past it, nothing is set aside (and nothing replaced).
    constexpr int kMaxKept = 1000;
    for (int n = 0; n < kMaxKept; ++n) {
        const std::string to = name + ".corrupt" + (n ? "." + std::to_string(n) : std::string());
        if (renameNoReplace(dirFd, name, to)) return to;
        if (errno != EEXIST && errno != ENOTEMPTY) return {};
    }
    errno = EEXIST;
    return {};
}

int openFolderBeneath(const std::string& root, const std::string& relative, std::vector<Moved>* setAsideTo, bool mend) {
    int fd = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::string at = stripTrailingSlashes(root);
    size_t from = 0;
    while (from <= relative.size()) {
        size_t end = relative.find('/', from);
        if (end == std::string::npos) end = relative.size();
        const std::string step = relative.substr(from, end - from);
        from = end + 1;
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            ::close(fd);
            errno = EINVAL;
            return -1;
        }
        int next = -1;
        int err = ELOOP;
        // Missing: made. Not a folder: set aside, then made. Made by someone else meanwhile: opened.
        for (int attempt = 0; attempt < 4 && next < 0; ++attempt) {
            next = ::openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (next >= 0) break;
            err = errno;
            if (!mend) break;
            if (err == ENOENT) {
                if (::mkdirat(fd, step.c_str(), 0777) != 0 && errno != EEXIST) {
                    err = errno;
                    break;
                }
                continue;
            }
            if (err != ELOOP && err != ENOTDIR) break;
            const std::string to = moveAsideAt(fd, step);
            if (to.empty()) {
                err = errno;
                break;
            }
            if (setAsideTo) setAsideTo->push_back({appendingPathComponent(at, step), appendingPathComponent(at, to)});
        }
        ::close(fd);
        if (next < 0) {
            errno = err;
            return -1;
        }
        fd = next;
        at = appendingPathComponent(at, step);
    }
    return fd;
}

std::string setAsideNotice(const Moved& m, const std::string& path) {
    if (m.from == path)
        return path + " held something other than a log file of its own (a link, a FIFO, a folder); it is kept as " +
               m.to + " and the log begins afresh";
    return "The log's folder " + m.from + " was not a folder of its own (a link, a file); it is kept as " + m.to +
           " and the log goes on in a fresh folder";
}

int openLog(const std::string& path, std::vector<Moved>* setAsideTo, const std::string& root) {
    if (setAsideTo) setAsideTo->clear();
    if (simulatedFailure(path)) return -1;
    const std::string dir = deletingLastPathComponent(path);
    const std::string name = lastPathComponent(path);
    const std::string base = stripTrailingSlashes(root);
    const int dirFd = isWithin(dir, base) ? openFolderBeneath(base, dir.substr(std::min(base.size(), dir.size())), setAsideTo)
                                          : ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return -1;
    auto isLog = [](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink <= 1; };
    int fd = -1;
    int err = ELOOP;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !isLog(st)) {
            // Something else stands in the log's place: a link (perhaps to a file of the user's
            // that a log line must never reach), a FIFO, a device, a folder or a second name of
            // another file. It is kept aside as it is, never followed or opened. No log line
            // here: the log itself is being opened; the caller tells.
            const std::string to = moveAsideAt(dirFd, name);
            if (to.empty()) {
                err = errno;
                break;
            }
            if (setAsideTo) setAsideTo->push_back({path, appendingPathComponent(dir, to)});
            continue;
        }
        // Never follows a link put there after the look, never waits on a FIFO.
        fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0666);
        if (fd < 0) {
            err = errno;
            if (err == ELOOP || err == ENXIO || err == EISDIR) continue;
            break;
        }
        if (::fstat(fd, &st) != 0 || !isLog(st)) {
            ::close(fd);
            fd = -1;
            err = ELOOP;
        }
    }
    ::close(dirFd);
    if (fd < 0) errno = err;
    return fd;
}

bool appendToLog(const std::string& path, const std::string& bytes, std::vector<Moved>* setAsideTo, const std::string& root) {
    const int fd = openLog(path, setAsideTo, root);
    if (fd < 0) return false;
    const bool written = appendWhole(fd, bytes);
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!written) errno = err;
    return written && closed;
}

bool appendWhole(int fd, const std::string& bytes) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (writeAll(fd, bytes)) return true;
    const int err = errno;
    // Whatever part of the bytes went in comes out again.
    if (S_ISREG(st.st_mode)) (void)::ftruncate(fd, st.st_size);
    errno = err;
    return false;
}

bool appendToExisting(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    if (simulatedFailure(path) || !appendWhole(fd, bytes)) {
        const int err = errno;
        struct stat now;
        const bool cut = ::fstat(fd, &now) == 0 && now.st_size == st.st_size;
        ::close(fd);
        if (!cut) Log::write("Couldn't cut " + path + " back after a failed write");
        errno = err;
        return false;
    }
    return ::close(fd) == 0;
}

std::string setAside(const std::string& path) {
    const std::string dir = deletingLastPathComponent(path);
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string to;
    int err = errno;
    if (dirFd >= 0) {
        to = moveAsideAt(dirFd, lastPathComponent(path));
        err = errno;
        ::close(dirFd);
    }
    if (to.empty()) {
        Log::write("Couldn't keep " + path + " aside: " + std::strerror(err));
        errno = err;
        return {};
    }
    return appendingPathComponent(dir, to);
}

std::string atomicWriteTarget(const std::string& name) {
    static const std::string kMark = ".tmp-";
    constexpr size_t kRandom = 6;  // mkostemp's XXXXXX
    if (name.size() < 1 + 1 + kMark.size() + kRandom || name[0] != '.') return {};
    const size_t mark = name.size() - kRandom - kMark.size();
    if (name.compare(mark, kMark.size(), kMark) != 0) return {};
    for (size_t i = name.size() - kRandom; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return {};
    return name.substr(1, mark - 1);
}

bool isAtomicWriteTemporary(const std::string& name) { return !atomicWriteTarget(name).empty(); }

int removeLeftoverTemporaries(const std::string& dir, const std::string& folder) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int removed = sweepLeftovers(fd, dir, folder);
    ::close(fd);
    return removed;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void simulateWriteFailure(const std::string& prefix, int error) {
    gFailPrefix = error ? prefix : std::string();
    gFailError = error;
}

void simulateNoUnnamedFiles(bool none) { gNoUnnamedFiles = none; }

std::vector<std::string> listRecursive(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path root(dir);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) out.push_back(it->path().lexically_relative(root).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> list(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(fs::path(dir), ec), end;
    for (; !ec && it != end; it.increment(ec)) out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<double> modificationDate(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return (double)st.st_mtim.tv_sec + (double)st.st_mtim.tv_nsec / 1e9;
}

bool setModificationDate(const std::string& path, double secondsSince1970) {
    struct timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    double whole = std::floor(secondsSince1970);
    ts[1].tv_sec = (time_t)whole;
    ts[1].tv_nsec = std::clamp((long)((secondsSince1970 - whole) * 1e9), 0L, 999999999L);
    return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

long long size(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
    return (long long)st.st_size;
}

// Path helpers with the platform's rules: trailing slashes are ignored, "/" stays "/".
static std::string stripTrailingSlashes(const std::string& p) {
    std::string s = p;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string lastPathComponent(const std::string& path) {
    std::string s = stripTrailingSlashes(path);
    if (s == "/") return s;
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string deletingLastPathComponent(const std::string& path) {
    std::string s = stripTrailingSlashes(path);
    if (s == "/") return s;
    size_t slash = s.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return stripTrailingSlashes(s.substr(0, slash));
}

std::string pathExtension(const std::string& path) {
    std::string name = lastPathComponent(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

std::string appendingPathComponent(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    std::string n = name;
    while (!n.empty() && n.front() == '/') n.erase(n.begin());
    std::string d = stripTrailingSlashes(dir);
    if (n.empty()) return d;
    return d == "/" ? "/" + n : d + "/" + n;
}

} // namespace Files
