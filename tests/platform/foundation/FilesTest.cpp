/*
 * Exercises the file helpers in Files, Paths and PropertyList against a fresh temporary folder per
 * test: whole-file replacement, appends, listings, modification dates and splitting path strings.
 * The FilesTest fixture gives each test its own TempDir, silences Log and clears its lines, so a
 * test can check that a failure was logged. Failures are provoked in three ways: with
 * FileSizeLimit, under which larger writes are expected to fail with EFBIG; by removing a folder
 * under an open writer; and by killing a forked child mid-write. The AtomicFile tests follow the
 * order open, write, then commit or abandon, and check that only the target name is left in the
 * folder.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/AtomicFile.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

using testsupport::TempDir;

class FilesTest : public ::testing::Test {
protected:
    // Quiet keeps the expected failure messages off the test output, and clearing lets a test read
    // Log::lines() for its own entries only.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    // Restores normal logging so later suites are not silenced.
    void TearDown() override { Log::setQuiet(false); }
    TempDir dir;
};

using testsupport::FileSizeLimit;

TEST_F(FilesTest, HomeFoldersAreCreated) {
    // The trailing slash is deliberate: home() is expected back without it, and setHome is
    // expected to create every subfolder checked below.
    ASSERT_TRUE(Paths::setHome(dir.file("home/")));
    EXPECT_EQ(Paths::home(), dir.file("home"));
    for (const std::string& sub : {Paths::documents(), Paths::library(), Paths::tmp(), Paths::outbox(),
                                   Paths::library() + "/Preferences", Paths::library() + "/Logs"})
        EXPECT_TRUE(Files::isDirectory(sub)) << sub;
    EXPECT_EQ(Paths::documents(), dir.file("home/Documents"));
}

TEST_F(FilesTest, AtomicWriteReplacesWholeAndKeepsTheOldFileWhenTheWriteFails) {
    std::string path = dir.file("data.txt");
    ASSERT_TRUE(Files::writeAtomically(path, "first version\n"));
    EXPECT_EQ(Files::read(path), "first version\n");
    ASSERT_TRUE(Files::writeAtomically(path, "second"));
    EXPECT_EQ(Files::read(path), "second");
    {
        // Inside this scope the file may not grow past 1024 bytes, so neither 4096-byte write can
        // finish; the limit is lifted at the closing brace, before the old contents are checked.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(Files::writeAtomically(path, std::string(4096, 'x')));
        // PropertyList::write is expected to go through the same replace-or-nothing path, so
        // "second" survives this failure too.
        EXPECT_FALSE(PropertyList::write(path, Value(std::string(4096, 'y'))));
    }
    EXPECT_EQ(Files::read(path), "second");
    // The failed writes must delete their temporaries, so the folder holds only the target.
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{"data.txt"});  // no temporary left
    // SetUp cleared the log, so any line here came from the failed writes above.
    EXPECT_FALSE(Log::lines().empty());
    // A folder that does not exist: nothing written, nothing created.
    EXPECT_FALSE(Files::writeAtomically(dir.file("no/such/file"), "x"));
    EXPECT_FALSE(Files::exists(dir.file("no")));
    // The same bytes again leave the file alone (the same inode: nothing was replaced); other
    // bytes of the same length replace it.
    struct stat before, after;
    // Identical bytes are detected and nothing is renamed over the file, which would have given it
    // a new inode number.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(Files::writeAtomically(path, "second"));
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Same length but different bytes, so the comparison must look at content, not just size.
    ASSERT_TRUE(Files::writeAtomically(path, "secant"));
    EXPECT_EQ(Files::read(path), "secant");
}

TEST_F(FilesTest, PropertyListWriteFailureKeepsTheOldList) {
    std::string path = dir.file("settings.plist");
    Value old{{"a", 1}};
    ASSERT_TRUE(PropertyList::write(path, old));
    {
        FileSizeLimit limit(100);
        Value big{{"a", 2}, {"pad", std::string(4096, 'p')}};
        // 100 bytes cannot hold the 4096-byte pad, so the write fails and the earlier {"a": 1}
        // must still read back whole.
        EXPECT_FALSE(PropertyList::write(path, big, PropertyList::Format::Binary));
    }
    auto back = PropertyList::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, old);
}

TEST_F(FilesTest, AppendExistsRemoveAndSizes) {
    std::string path = dir.file("log.csv");
    EXPECT_FALSE(Files::exists(path));
    // A missing file reports -1, not 0, so missing and empty can be told apart.
    EXPECT_EQ(Files::size(path), -1);
    ASSERT_TRUE(Files::append(path, "Date,Time\n"));
    ASSERT_TRUE(Files::append(path, "row\n"));
    EXPECT_EQ(Files::read(path), "Date,Time\nrow\n");
    // 10 bytes of header plus 4 of row.
    EXPECT_EQ(Files::size(path), 14);
    // append does not create missing parent folders.
    EXPECT_FALSE(Files::append(dir.file("missing/x"), "a"));

    // Every missing level is created, as with mkdir -p.
    ASSERT_TRUE(Files::makeDirectories(dir.file("a/b/c")));
    ASSERT_TRUE(Files::writeAtomically(dir.file("a/b/c/f"), "x"));
    EXPECT_TRUE(Files::isDirectory(dir.file("a/b")));
    EXPECT_TRUE(Files::remove(path));
    EXPECT_FALSE(Files::exists(path));
    // Reading a folder gives no value at all, not an empty string.
    EXPECT_FALSE(Files::read(dir.path()));  // a folder has no bytes
}

TEST_F(FilesTest, DeepListingGivesSortedRelativePaths) {
    Files::makeDirectories(dir.file("Logs/2026"));
    Files::writeAtomically(dir.file("b.txt"), "");
    Files::writeAtomically(dir.file("Logs/2026/x.csv"), "1");
    Files::writeAtomically(dir.file("Logs/a.csv"), "2");
    // Folders are listed as well as files, paths are relative to the root, and the order is by
    // whole path, so a folder comes before its contents; "Logs" precedes "b.txt" because uppercase
    // letters sort before lowercase byte-wise.
    EXPECT_EQ(Files::listRecursive(dir.path()),
              (std::vector<std::string>{"Logs", "Logs/2026", "Logs/2026/x.csv", "Logs/a.csv", "b.txt"}));
    EXPECT_EQ(Files::list(dir.path()), (std::vector<std::string>{"Logs", "b.txt"}));
    // A missing root gives an empty list, not an error.
    EXPECT_TRUE(Files::listRecursive(dir.file("missing")).empty());
}

TEST_F(FilesTest, ModificationDates) {
    std::string path = dir.file("f");
    EXPECT_FALSE(Files::modificationDate(path));
    Files::writeAtomically(path, "x");
    // The half second checks that sub-second precision survives setting and reading back, within a
    // microsecond.
    ASSERT_TRUE(Files::setModificationDate(path, 1767268800.5));
    auto t = Files::modificationDate(path);
    ASSERT_TRUE(t);
    EXPECT_NEAR(*t, 1767268800.5, 1e-6);
}

TEST_F(FilesTest, PathComponents) {
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* ext;
    };
    // A trailing slash is dropped before splitting, "/" is its own last component and parent, and
    // the extension follows the last dot of the last component: "c.tar.gz" gives "gz", while a
    // lone leading dot or a trailing dot gives none.
    const Case cases[] = {
        {"/a/b/c.txt", "c.txt", "/a/b", "txt"},
        {"/a/b/", "b", "/a", ""},
        {"c.tar.gz", "c.tar.gz", "", "gz"},
        {"/", "/", "/", ""},
        {"/x", "x", "/", ""},
        {".hidden", ".hidden", "", ""},
        {"dir/name.", "name.", "dir", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Files::lastPathComponent(c.path), c.last);
        EXPECT_EQ(Files::deletingLastPathComponent(c.path), c.parent);
        EXPECT_EQ(Files::pathExtension(c.path), c.ext);
    }
    // One slash separates the parts whichever side carries it, and an empty base gives the
    // component alone.
    EXPECT_EQ(Files::appendingPathComponent("/a/", "/b"), "/a/b");
    EXPECT_EQ(Files::appendingPathComponent("/", "b"), "/b");
    EXPECT_EQ(Files::appendingPathComponent("", "b"), "b");
}

// A file replaced whole or not at all: whatever stops a new version before its commit (a write
// that fails part-way, as on a full disk; a folder gone before the rename; a writer let go)
// leaves the file as it was and no temporary beside it, and tells why.
struct UnfinishedCase {
    // Also used as the test's name through nameFrom.
    const char* name;
    // Runs after the first write and must leave the writer closed, with error() equal to error.
    std::function<void(Files::AtomicFile&, const std::string& dir)> stop;
    int error;  // what error() tells; 0: none
};

class AtomicFileUnfinished : public FilesTest, public ::testing::WithParamInterface<UnfinishedCase> {};

TEST_P(AtomicFileUnfinished, LeavesTheFileAsItWas) {
    // A subfolder, so the ENOENT case can remove it without touching dir itself.
    const std::string folder = dir.file("takes"), path = folder + "/take.wav";
    ASSERT_TRUE(Files::makeDirectories(folder));
    ASSERT_TRUE(Files::writeAtomically(path, "the whole earlier take"));
    {
        Files::AtomicFile file;
        ASSERT_TRUE(file.open(path));
        // If there is a temporary path it already exists after open; an empty path means the new
        // contents have no name yet.
        EXPECT_TRUE(file.temporaryPath().empty() || Files::exists(file.temporaryPath()));
        EXPECT_TRUE(file.write("the new take begins"));
        GetParam().stop(file, folder);
        // Every way of stopping ends the writer: a failed write, a failure reported through
        // fail(), a failed commit and abandon.
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.error(), GetParam().error);
        // A further commit must also fail, and after it even the abandoned case reports a nonzero
        // error.
        EXPECT_FALSE(file.commit());
        EXPECT_NE(file.error(), 0);
        if (GetParam().error != 0) EXPECT_EQ(errno, GetParam().error);
    }
    // Where the folder was removed, there is nothing left to compare.
    if (Files::isDirectory(folder)) {
        EXPECT_EQ(Files::read(path), "the whole earlier take");
        EXPECT_EQ(Files::list(folder), std::vector<std::string>{"take.wav"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtomicFileUnfinished,
    ::testing::Values(
        UnfinishedCase{"write_fails_part_way",
                       [](Files::AtomicFile& f, const std::string&) {
                           // The file may not grow past 64 bytes, so the 4096-byte write stops
                           // part-way.
                           FileSizeLimit full(64);
                           EXPECT_FALSE(f.write(std::string(4096, 'x')));
                       },
                       EFBIG},
        UnfinishedCase{"encoder_write_fails",
                       [](Files::AtomicFile& f, const std::string&) {
                           // A writer of its own on the descriptor tells of its failure.
                           FileSizeLimit full(64);
                           const std::string more(4096, 'x');
                           // Writing straight to fd() bypasses AtomicFile, which cannot see the
                           // short write; fail() hands it the code, closing the writer so commit
                           // refuses.
                           EXPECT_LT(::write(f.fd(), more.data(), more.size()), ssize_t(more.size()));
                           f.fail(ENOSPC);
                       },
                       ENOSPC},
        UnfinishedCase{"folder_gone_before_the_rename",
                       [](Files::AtomicFile& f, const std::string& folder) {
                           // Removing the folder with the temporary in it makes the rename at
                           // commit fail with ENOENT.
                           ASSERT_TRUE(testsupport::removeTree(folder));
                           EXPECT_FALSE(f.commit());
                       },
                       ENOENT},
        UnfinishedCase{"abandoned", [](Files::AtomicFile& f, const std::string&) { f.abandon(); }, 0}),
    testsupport::nameFrom(&UnfinishedCase::name));

// Whether the file system of `dir` makes unnamed files (O_TMPFILE).
bool makesUnnamedFiles(const std::string& dir) {
    // O_TMPFILE asks for an unnamed file in the folder; where the file system lacks it, the open
    // fails, and on success the probe vanishes when closed.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct KilledCase {
    const char* name;
    const char* earlier;  // the file before the write; nullptr: none
};

// Gives gtest the case name for messages instead of the struct's raw bytes.
void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.name; }

class AtomicFileKilled : public FilesTest, public ::testing::WithParamInterface<KilledCase> {};

// A writer killed before its commit (a recording or a screenshot into a folder outside the
// home, which no sweep at the next start reaches) leaves nothing beside the file: what it wrote
// had no name yet.
TEST_P(AtomicFileKilled, LeavesNothingBehind) {
    const std::string folder = dir.file("Music"), path = folder + "/take.wav";
    ASSERT_TRUE(Files::makeDirectories(folder));
    // Without unnamed files a killed writer would leave its named temporary behind, so the test
    // does not apply.
    if (!makesUnnamedFiles(folder)) GTEST_SKIP() << "this file system makes no unnamed files";
    if (GetParam().earlier) ASSERT_TRUE(Files::writeAtomically(path, GetParam().earlier));
    // The child writes so it can be killed with SIGKILL, which runs no destructors or cleanup,
    // while the parent survives to inspect the folder.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Files::AtomicFile file;
        // A megabyte is written before the kill so the unnamed file holds real data; _exit(1) is
        // reached only if open or write failed, which the parent reports as the writer not
        // beginning.
        if (file.open(path) && file.write(std::string(1 << 20, 'x'))) ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer could not begin";
    if (GetParam().earlier) {
        EXPECT_EQ(Files::list(folder), std::vector<std::string>{"take.wav"});
        EXPECT_EQ(Files::read(path), GetParam().earlier);
    } else {
        // With no earlier file, the folder must be empty.
        EXPECT_EQ(Files::list(folder), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AtomicFileKilled,
                         ::testing::Values(KilledCase{"new_file", nullptr}, KilledCase{"replacing_one", "the earlier take"}),
                         testsupport::nameFrom(&KilledCase::name));

// Committed, the file is there whole under its name and nothing else is, whether it is new or
// replaces one; where the file system makes no unnamed files, a named temporary beside it does
// the same.
TEST_F(FilesTest, AtomicFileCommitsWithOrWithoutUnnamedFiles) {
    // With simulateNoUnnamedFiles set, AtomicFile must use a named temporary even where O_TMPFILE
    // works, so both paths are tested on any system.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        Files::simulateNoUnnamedFiles(!unnamed);
        // Separate folders keep the two runs' listings apart.
        const std::string folder = dir.file(unnamed ? "a" : "b"), path = folder + "/shot.png";
        ASSERT_TRUE(Files::makeDirectories(folder));
        for (const char* bytes : {"first", "second"}) {
            Files::AtomicFile file;
            ASSERT_TRUE(file.open(path));
            // Only where unnamed files are both allowed and supported: there is no temporary path,
            // and the folder shows nothing new, empty before the first commit and just shot.png
            // before the second.
            if (unnamed && makesUnnamedFiles(folder)) {
                EXPECT_EQ(file.temporaryPath(), "");
                EXPECT_EQ(Files::list(folder).size(), std::string(bytes) == "first" ? 0u : 1u);
            } else {
                // The named temporary is a regular file before any write; the listing after commit
                // shows it is gone.
                EXPECT_TRUE(Files::isRegularFile(file.temporaryPath())) << file.temporaryPath();
            }
            ASSERT_TRUE(file.write(bytes));
            ASSERT_TRUE(file.commit());
            EXPECT_EQ(Files::read(path), bytes);
            EXPECT_EQ(Files::list(folder), std::vector<std::string>{"shot.png"});
        }
        // Resets the global switch so other tests see the real behaviour.
        Files::simulateNoUnnamedFiles(false);
    }
}

TEST_F(FilesTest, AtomicFileCommittedReplacesTheFileWholeKeepingItsMode) {
    const std::string path = dir.file("take.wav");
    ASSERT_TRUE(Files::writeAtomically(path, "earlier"));
    // 0640 differs from the usual default, so finding it after the commit shows the old file's
    // mode was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    Files::AtomicFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_TRUE(file.write("the new "));
    ASSERT_TRUE(file.write("take"));
    EXPECT_EQ(Files::read(path), "earlier");  // nothing shows before the commit
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(Files::read(path), "the new take");
    EXPECT_EQ(testsupport::fileMode(path), 0640);
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{"take.wav"});
    // Where no temporary can be made, nothing is begun and errno tells why.
    EXPECT_FALSE(file.open(dir.file("no/such/folder/take.wav")));
    EXPECT_EQ(file.error(), ENOENT);
}

} // namespace
