// One running program per home: a start on a home another program holds touches nothing in it
// and says so; a lock left by a killed program is taken over; a later start asks a window to the
// front through the user's private runtime folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/host/DemoScreen.h"
#include "platform/host/HomeLock.h"
#include "platform/host/Host.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

bool logged(const std::string& part) {
    for (const std::string& l : Log::lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class HomeLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    void TearDown() override {
        session.reset();
        if (otherProgram >= 0) ::close(otherProgram);
    }
    HostConfig config() const {
        HostConfig c;
        c.headless = true;
        c.script = "-";
        c.home = home.path();
        c.bundle = testsupport::bundleDir();
        return c;
    }
    bool start(std::string* error = nullptr, int* status = nullptr) {
        session = launch(config(), makeDemoDelegate, error, status);
        return session != nullptr;
    }
    // Another program's lock: flock belongs to an open file, so a descriptor of its own stands
    // for another process.
    void holdAsAnotherProgram(const std::string& pid) {
        otherProgram = ::open(HomeLock::lockPath(home.path()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(otherProgram, 0);
        ASSERT_EQ(::write(otherProgram, pid.data(), pid.size()), ssize_t(pid.size()));
        ASSERT_EQ(::flock(otherProgram, LOCK_EX | LOCK_NB), 0);
    }
    testsupport::TempDir home;
    std::unique_ptr<HostSession> session;
    int otherProgram = -1;
};

TEST_F(HomeLockTest, AHomeInUseIsLeftUntouchedAndTheStartSaysWhy) {
    // A mail's temporary (a file of the platform's own, as this program has no application).
    const std::string leftover = home.file("Outbox/.20260101-120000-1.eml.tmp-a1B2c3");
    ASSERT_TRUE(Files::makeDirectories(home.file("Outbox")));
    testsupport::writeFile(leftover, "being saved by the other program");
    holdAsAnotherProgram("4242\n");

    std::string error;
    int status = 0;
    EXPECT_FALSE(start(&error, &status));
    EXPECT_EQ(status, kExitHomeInUse);
    EXPECT_EQ(error, "the home " + home.path() +
                         " is in use by another running Tallyrig (process 4242); close it first, or choose another home "
                         "with --home DIR");
    // Nothing of the home was read, swept or made.
    EXPECT_TRUE(Files::exists(leftover));
    EXPECT_FALSE(Files::exists(home.file("Library")));

    // The program headless: one line, its own exit status.
    std::istringstream script("wait 1\n");
    std::ostringstream out, err;
    EXPECT_EQ(runHeadless(config(), makeDemoDelegate, script, out, err), kExitHomeInUse);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "tallyrig: " + error + "\n");

    // Once the other program has ended, the home is free.
    ::close(otherProgram);
    otherProgram = -1;
    ASSERT_TRUE(start(&error)) << error;
    EXPECT_FALSE(Files::exists(leftover));
}

TEST_F(HomeLockTest, ALockLeftByAKilledProgramIsTakenOverAndLetGoAtTheEnd) {
    testsupport::writeFile(HomeLock::lockPath(home.path()), "999999\n");
    std::string error;
    ASSERT_TRUE(start(&error)) << error;
    EXPECT_TRUE(logged("the lock left by process 999999, which ended without letting go, is taken over"));
    EXPECT_EQ(testsupport::readFile(HomeLock::lockPath(home.path())), std::to_string(::getpid()) + "\n");
    session.reset();
    EXPECT_EQ(testsupport::readFile(HomeLock::lockPath(home.path())), "");
    EXPECT_FALSE(HomeLock::held());
    // Sessions one after the other on one home, as a relaunch "later" does.
    Log::clear();
    ASSERT_TRUE(start(&error)) << error;
    EXPECT_FALSE(logged("taken over"));
}

// The lock file is never written through a link: the process id would overwrite the target.
TEST_F(HomeLockTest, ALinkInTheLocksPlaceIsSetAside) {
    testsupport::TempDir out;
    testsupport::writeFile(out.file("victim"), "mine\n");
    ASSERT_EQ(::symlink(out.file("victim").c_str(), HomeLock::lockPath(home.path()).c_str()), 0);
    std::string error;
    ASSERT_TRUE(start(&error)) << error;
    EXPECT_EQ(testsupport::readFile(out.file("victim")), "mine\n");
    EXPECT_TRUE(Files::isRegularFile(HomeLock::lockPath(home.path())));
    EXPECT_TRUE(logged("is not a lock file"));
}

// A second name of a file of the user's in the lock's place: the lock neither empties nor
// writes it, but keeps that name aside and makes a lock file of its own.
TEST_F(HomeLockTest, AHardLinkInTheLocksPlaceIsKeptAsideUntouched) {
    testsupport::TempDir out;
    const std::string mine = out.file("notes.txt");
    testsupport::writeFile(mine, "mine\n");
    const std::string lock = HomeLock::lockPath(home.path());
    ASSERT_EQ(::link(mine.c_str(), lock.c_str()), 0);
    std::string error;
    ASSERT_TRUE(start(&error)) << error;
    EXPECT_EQ(testsupport::readFile(mine), "mine\n");
    struct stat kept {}, user {}, now {};
    ASSERT_EQ(::lstat((lock + ".corrupt").c_str(), &kept), 0);
    ASSERT_EQ(::lstat(mine.c_str(), &user), 0);
    EXPECT_EQ(kept.st_ino, user.st_ino);
    ASSERT_EQ(::lstat(lock.c_str(), &now), 0);
    EXPECT_TRUE(S_ISREG(now.st_mode));
    EXPECT_EQ(now.st_nlink, 1u);
    EXPECT_EQ(testsupport::readFile(lock), std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(logged("is not a lock file"));
    session.reset();
    EXPECT_EQ(testsupport::readFile(mine), "mine\n");
}

// A home that is a file: one line, the setup's status, and the file as it was.
TEST_F(HomeLockTest, AHomeThatIsAFileIsRefusedInOneLine) {
    const std::string file = home.file("notes.txt");
    testsupport::writeFile(file, "mine\n");
    HostConfig c = config();
    c.home = file;
    std::istringstream script("wait 1\n");
    std::ostringstream out, err;
    EXPECT_EQ(runHeadless(c, makeDemoDelegate, script, out, err), kExitSetupFailed);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "tallyrig: cannot use the home folder " + file + ": it is a file, not a folder\n");
    EXPECT_FALSE(logged("Home lock"));
    EXPECT_EQ(testsupport::readFile(file), "mine\n");
    EXPECT_FALSE(HomeLock::held());
}

// A home that cannot be made names the reason its folder could not be made, not the absence it
// leaves: a folder where the kernel makes none (sysfs), and one under a read-only folder (where
// permissions apply). The start says so in one line and leaves nothing behind.
TEST_F(HomeLockTest, AHomeThatCannotBeMadeNamesWhy) {
    testsupport::TempDir parent;
    const bool readOnlyFolders = testsupport::readOnlyFolderUnavailable().empty();
    if (readOnlyFolders) ASSERT_EQ(::chmod(parent.path().c_str(), 0555), 0);
    int tried = 0;
    for (const std::string place : {std::string("/sys/tallyrig-home"), parent.file("home")}) {
        if (place != "/sys/tallyrig-home" && !readOnlyFolders) continue;
        // The reason is what mkdir says there.
        if (::mkdir(place.c_str(), 0777) == 0) {
            ::rmdir(place.c_str());
            continue;
        }
        const std::string reason = std::strerror(errno);
        ++tried;
        HomeLock::Claim claim;
        std::string why;
        EXPECT_EQ(claim.take(place, nullptr, &why), HomeLock::Result::Unusable) << place;
        EXPECT_EQ(why, reason) << place;
        HostConfig c = config();
        c.home = place;
        std::istringstream script("wait 1\n");
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(c, makeDemoDelegate, script, out, err), kExitSetupFailed);
        EXPECT_EQ(err.str(), "tallyrig: cannot use the home folder " + place + ": " + reason + "\n");
        EXPECT_FALSE(Files::exists(place));
    }
    ::chmod(parent.path().c_str(), 0755);
    if (tried == 0) GTEST_SKIP() << "no place here where a folder cannot be made";
}

// A read-only home has no room for a lock file, but the home itself is still locked.
TEST_F(HomeLockTest, AReadOnlyHomeIsLockedWithoutALockFile) {
    const std::string why = testsupport::readOnlyFolderUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(home.path().c_str(), 0555), 0);
    HomeLock::Claim first, second;
    EXPECT_EQ(first.take(home.path()), HomeLock::Result::Taken);
    EXPECT_EQ(second.take(home.path()), HomeLock::Result::InUse);
    EXPECT_FALSE(Files::exists(HomeLock::lockPath(home.path())));
    first.release();
    EXPECT_EQ(second.take(home.path()), HomeLock::Result::Taken);
    ::chmod(home.path().c_str(), 0755);
}

// A home that exists but that this user may not write in (another user's, or one of its folders
// read-only) would keep nothing the program saves: the start is refused in one line as a home that
// cannot be made is, with status 2, before the home is locked, and nothing in it changes.
struct UnwritableFolder {
    const char* name;
    const char* folder;  // "" for the home itself
};

class UnwritableHome : public HomeLockTest, public ::testing::WithParamInterface<UnwritableFolder> {};

TEST_P(UnwritableHome, IsRefusedBeforeAnythingIsSaved) {
    const std::string unavailable = testsupport::readOnlyFolderUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    // A home a first start made and left, every folder in it.
    ASSERT_TRUE(start());
    ASSERT_TRUE(session->run("wait 1"));
    session.reset();
    const std::string folder = *GetParam().folder ? home.file(GetParam().folder) : home.path();
    const std::string log = home.file("Library/Logs/tallyrig.log");
    const std::string logBefore = testsupport::readFile(log);
    const std::string lockBefore = testsupport::readFile(HomeLock::lockPath(home.path()));
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    std::istringstream script("wait 1\n");
    std::ostringstream out, err;
    EXPECT_EQ(runHeadless(config(), makeDemoDelegate, script, out, err), kExitSetupFailed);
    const std::string where = *GetParam().folder ? std::string("cannot write in ") + GetParam().folder + ": " : "";
    EXPECT_EQ(err.str(), "tallyrig: cannot use the home folder " + home.path() + ": " + where + "Permission denied\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(HomeLock::held());
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(testsupport::readFile(log), logBefore);
    EXPECT_EQ(testsupport::readFile(HomeLock::lockPath(home.path())), lockBefore);
    // Writable again, the home is used as before.
    EXPECT_TRUE(start());
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableHome,
                         ::testing::Values(UnwritableFolder{"home", ""}, UnwritableFolder{"documents", "Documents"},
                                           UnwritableFolder{"library", "Library"},
                                           UnwritableFolder{"logs", "Library/Logs"},
                                           UnwritableFolder{"preferences", "Library/Preferences"},
                                           UnwritableFolder{"tmp", "tmp"}, UnwritableFolder{"outbox", "Outbox"}),
                         testsupport::nameFrom(&UnwritableFolder::name));

// A home whose folders the start cannot make or use is refused before anything is made: no lock
// file, no Library, Logs, Preferences, tmp or Outbox beside the one that stands in the way. The
// listing (with modes and links) is the same after the start as before, the status 2 and the one
// line name the folder and why.
struct RefusedCase {
    const char* name;
    void (*make)(const std::string& home);  // what stands in the home
    const char* why;
    bool permissions = false;  // a mode says no: only where permissions apply to the tests
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Every name below `dir` with its type, mode, link target and size, reading folders this user may
// not read by opening them for the look and closing them again (modes as they were).
void listInto(const std::string& dir, const std::string& shown, std::vector<std::string>& out) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) return;
    char mode[16];
    std::snprintf(mode, sizeof mode, "%06o", unsigned(st.st_mode));
    std::string line = shown + " " + mode;
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(dir.c_str(), target, sizeof target);
        line += " -> " + std::string(target, n > 0 ? size_t(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
        line += " " + std::to_string(st.st_size) + " bytes";
    }
    out.push_back(line);
    if (!S_ISDIR(st.st_mode)) return;
    const bool closed = ::access(dir.c_str(), R_OK | X_OK) != 0;
    if (closed) ::chmod(dir.c_str(), st.st_mode | S_IRUSR | S_IXUSR);
    const std::vector<std::string> names = Files::list(dir);
    if (closed) ::chmod(dir.c_str(), st.st_mode & 07777);
    for (const std::string& name : names) listInto(dir + "/" + name, shown + "/" + name, out);
}

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> out;
    listInto(dir, ".", out);
    return out;
}

void makeFolder(const std::string& path, mode_t mode = 0755) {
    ASSERT_TRUE(Files::makeDirectories(path));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

class RefusedHome : public HomeLockTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void TearDown() override {
        // Open again for the temporary folder's removal.
        ::chmod(home.path().c_str(), 0755);
        for (const std::string& name : Files::listRecursive(home.path())) ::chmod(home.file(name).c_str(), 0755);
        HomeLockTest::TearDown();
    }
};

TEST_P(RefusedHome, LeavesTheHomeAsItFoundIt) {
    const RefusedCase& c = GetParam();
    if (c.permissions)
        if (const std::string why = testsupport::readOnlyFolderUnavailable(); !why.empty()) GTEST_SKIP() << why;
    c.make(home.path());
    const std::vector<std::string> before = listing(home.path());

    std::istringstream script("wait 1\n");
    std::ostringstream out, err;
    EXPECT_EQ(runHeadless(config(), makeDemoDelegate, script, out, err), kExitSetupFailed);
    EXPECT_EQ(err.str(), "tallyrig: cannot use the home folder " + home.path() + ": " + c.why + "\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(HomeLock::held());
    EXPECT_EQ(listing(home.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Homes, RefusedHome,
    ::testing::Values(
        RefusedCase{"documents_is_a_file", [](const std::string& h) { testsupport::writeFile(h + "/Documents", "x"); },
                    "cannot make Documents in it: Not a directory"},
        RefusedCase{"preferences_is_a_file",
                    [](const std::string& h) {
                        makeFolder(h + "/Library/Logs");
                        testsupport::writeFile(h + "/Library/Preferences", "x");
                    },
                    "cannot make Library/Preferences in it: Not a directory"},
        RefusedCase{"tmp_is_a_link_to_nothing",
                    [](const std::string& h) { ASSERT_EQ(::symlink("nowhere", (h + "/tmp").c_str()), 0); },
                    "cannot make tmp in it: File exists"},
        RefusedCase{"outbox_is_a_link_to_a_file",
                    [](const std::string& h) {
                        testsupport::writeFile(h + "/mail", "x");
                        ASSERT_EQ(::symlink("mail", (h + "/Outbox").c_str()), 0);
                    },
                    "cannot make Outbox in it: Not a directory"},
        RefusedCase{"outbox_is_a_fifo", [](const std::string& h) { ASSERT_EQ(::mkfifo((h + "/Outbox").c_str(), 0644), 0); },
                    "cannot make Outbox in it: Not a directory"},
        RefusedCase{"pictures_is_a_file", [](const std::string& h) { testsupport::writeFile(h + "/Pictures", "x"); },
                    "cannot make Pictures/Tallyrig in it: Not a directory"},
        RefusedCase{"photos_folder_is_a_file",
                    [](const std::string& h) {
                        makeFolder(h + "/Pictures");
                        testsupport::writeFile(h + "/Pictures/Tallyrig", "x");
                    },
                    "cannot make Pictures/Tallyrig in it: Not a directory"},
        RefusedCase{"home_unreadable", [](const std::string& h) { ASSERT_EQ(::chmod(h.c_str(), 0333), 0); },
                    "Permission denied", true},
        RefusedCase{"library_unreadable", [](const std::string& h) { makeFolder(h + "/Library", 0333); },
                    "cannot read Library: Permission denied", true},
        RefusedCase{"logs_read_only", [](const std::string& h) { makeFolder(h + "/Library/Logs", 0555); },
                    "cannot write in Library/Logs: Permission denied", true},
        RefusedCase{"documents_read_only", [](const std::string& h) { makeFolder(h + "/Documents", 0555); },
                    "cannot write in Documents: Permission denied", true},
        RefusedCase{"outbox_unreadable", [](const std::string& h) { makeFolder(h + "/Outbox", 0333); },
                    "cannot read Outbox: Permission denied", true},
        RefusedCase{"tmp_is_a_link_to_a_read_only_folder",
                    [](const std::string& h) {
                        makeFolder(h + "/shared", 0555);
                        ASSERT_EQ(::symlink("shared", (h + "/tmp").c_str()), 0);
                    },
                    "cannot write in tmp: Permission denied", true},
        RefusedCase{"pictures_read_only", [](const std::string& h) { makeFolder(h + "/Pictures", 0555); },
                    "cannot write in Pictures: Permission denied", true}),
    testsupport::nameFrom(&RefusedCase::name));

// Whatever is done to the lock file while the home is held, the home stays held: a second start
// is refused. Once the holder has let go, what stands in the file's place is set aside and the
// next start holds the home with a lock file of its own.
struct Tampering {
    const char* name;
    void (*apply)(const std::string& lock, const std::string& elsewhere);
};

class LockFileTampered : public ::testing::TestWithParam<Tampering> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        testsupport::writeFile(victim, "mine\n");
    }
    testsupport::TempDir home, out;
    const std::string lock = HomeLock::lockPath(home.path());
    const std::string victim = out.file("victim");
};

TEST_P(LockFileTampered, ASecondStartIsStillRefused) {
    HomeLock::Claim first, second;
    ASSERT_EQ(first.take(home.path()), HomeLock::Result::Taken);
    GetParam().apply(lock, victim);
    EXPECT_EQ(second.take(home.path()), HomeLock::Result::InUse);
    EXPECT_FALSE(second.held());
    first.release();
    ASSERT_EQ(second.take(home.path()), HomeLock::Result::Taken);
    EXPECT_TRUE(Files::isRegularFile(lock));
    EXPECT_EQ(testsupport::readFile(lock), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(testsupport::readFile(victim), "mine\n");
    HomeLock::Claim third;
    EXPECT_EQ(third.take(home.path()), HomeLock::Result::InUse);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LockFileTampered,
    ::testing::Values(
        Tampering{"removed", [](const std::string& lock, const std::string&) { ASSERT_EQ(::unlink(lock.c_str()), 0); }},
        Tampering{"renamed", [](const std::string& lock, const std::string& elsewhere) {
                      ASSERT_EQ(::rename(lock.c_str(), (elsewhere + ".lock").c_str()), 0);
                  }},
        Tampering{"fifo", [](const std::string& lock, const std::string&) {
                      ASSERT_EQ(::unlink(lock.c_str()), 0);
                      ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
                  }},
        Tampering{"folder", [](const std::string& lock, const std::string&) {
                      ASSERT_EQ(::unlink(lock.c_str()), 0);
                      ASSERT_EQ(::mkdir(lock.c_str(), 0755), 0);
                  }},
        Tampering{"link", [](const std::string& lock, const std::string& elsewhere) {
                      ASSERT_EQ(::unlink(lock.c_str()), 0);
                      ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
                  }},
        Tampering{"second name", [](const std::string& lock, const std::string& elsewhere) {
                      ASSERT_EQ(::link(lock.c_str(), (elsewhere + ".lock").c_str()), 0);
                  }},
        Tampering{"emptied", [](const std::string& lock, const std::string&) { ASSERT_EQ(::truncate(lock.c_str(), 0), 0); }}),
    testsupport::nameFrom(&Tampering::name));

class FrontRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved = old;
        hadOne = old != nullptr;
        ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadOne)
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    testsupport::TempDir runtime, home;
    std::string saved;
    bool hadOne = false;
};

TEST_F(FrontRequestsTest, ALaterStartOnTheHomeAsksTheWindowToTheFront) {
    EXPECT_FALSE(FrontRequests::send(home.path()));  // nobody listens
    FrontRequests front;
    ASSERT_TRUE(front.listen(home.path()));
    EXPECT_EQ(front.take(), 0);
    EXPECT_TRUE(FrontRequests::send(home.path()));
    EXPECT_TRUE(FrontRequests::send(home.path() + "/."));  // the same home, spelt otherwise
    EXPECT_EQ(front.take(), 2);
    EXPECT_EQ(front.take(), 0);
    testsupport::TempDir other;
    EXPECT_FALSE(FrontRequests::send(other.path()));
    front.close();
    EXPECT_FALSE(FrontRequests::send(home.path()));
    EXPECT_TRUE(Files::list(runtime.path()).empty());
}

// A runtime folder others may enter is not used.
TEST_F(FrontRequestsTest, OnlyAPrivateRuntimeFolderIsUsed) {
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0755), 0);
    EXPECT_EQ(FrontRequests::socketPath(home.path()), "");
    FrontRequests front;
    EXPECT_FALSE(front.listen(home.path()));
}

}  // namespace
