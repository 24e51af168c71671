// Data files replaced by FIFOs or links to devices, files above a reader's cap, saves killed
// before their rename, disks that fill: every reader answers at once and nothing is lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnFiles.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

using testsupport::FileStandIn;
using testsupport::TempDir;

// The application's files, declared as its writers declare them (this program links the
// platform alone, whose own files declare themselves).
const OwnFiles::File kSettingsFile("Documents", "settings_1.3.0.dat");
const OwnFiles::File kTimerSessionFile("Documents", "timer_4.0.1b11_#.sav");
const OwnFiles::File kSetlistFile("Documents", "metro_dat_2.3.0.plist");
const OwnFiles::File kDecibelLogFile("tmp", "DecibelData.csv");
const OwnFiles::File kHandOffFile("tmp", "Phonoshot.jpg");
const OwnFiles::File kSeismometerArchive("tmp", "SeismometerData.zip", OwnFiles::Kind::Archive);
const OwnFiles::File kTeslameterArchive("tmp", "TeslameterData.zip", OwnFiles::Kind::Archive);

bool logged(const std::string& part) {
    for (const std::string& l : Log::lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class StandInRead : public ::testing::TestWithParam<FileStandIn> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    void TearDown() override { Log::setQuiet(false); }
    TempDir dir;
};

// Each reader refuses at once (a FIFO without a writer would block an ordinary open; /dev/zero
// never ends) and says why.
TEST_P(StandInRead, EveryReaderRefusesAtOnce) {
    const std::string path = dir.file("settings_1.3.0.dat");
    testsupport::putStandIn(path, GetParam());
    EXPECT_TRUE(Files::exists(path));
    EXPECT_FALSE(Files::isRegularFile(path));
    EXPECT_FALSE(Files::read(path));
    EXPECT_TRUE(logged("not a regular file"));
    std::string why;
    EXPECT_FALSE(Files::read(path, Files::kDefaultReadCap, &why));
    EXPECT_EQ(why, "not a regular file");  // for the person who chose it
    EXPECT_FALSE(PropertyList::read(path));
    EXPECT_FALSE(KeyedUnarchiver::fromFile(path));
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithFile(path), nullptr);
    // An append never goes into it either.
    EXPECT_FALSE(Files::appendToExisting(path, "row\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, StandInRead, ::testing::Values(FileStandIn::Fifo, FileStandIn::LinkToDevZero),
                         [](const auto& info) { return std::string(testsupport::standInName(info.param)); });

class FileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    void TearDown() override { Log::setQuiet(false); }
    TempDir dir;
};

TEST_F(FileSafety, AFileAboveTheReadersCapIsRefused) {
    const std::string path = dir.file("list.plist");
    ASSERT_TRUE(PropertyList::write(path, Value(std::string(2000, 'x'))));
    const long long size = Files::size(path);
    EXPECT_TRUE(Files::read(path, size_t(size)));
    Log::clear();
    std::string why;
    EXPECT_FALSE(Files::read(path, size_t(size) - 1, &why));
    EXPECT_TRUE(logged("more than"));
    EXPECT_EQ(why, "too large: " + std::to_string(size) + " bytes, more than " + std::to_string(size - 1));
    EXPECT_FALSE(Files::read(dir.file("missing"), 10, &why));
    EXPECT_EQ(why, "no such file");
    EXPECT_FALSE(PropertyList::read(path, 1000));
    EXPECT_TRUE(PropertyList::read(path));
}

TEST_F(FileSafety, LeftoverTemporariesAreRemovedWhenTheHomeIsSet) {
    const std::string home = dir.file("home");
    ASSERT_TRUE(Paths::setHome(home));
    const std::string docs = Paths::documents();
    // Temporaries of the program's own saves, one per folder it saves into.
    const std::vector<std::string> leftovers = {docs + "/.settings_1.3.0.dat.tmp-a1B2c3", docs + "/.timer_4.0.1b11_4000.sav.tmp-XyZ987",
                                                docs + "/.metro_dat_2.3.0.plist.tmp-000000",
                                                Paths::library() + "/Preferences/.tallyrig.plist.tmp-Qq1Ww2",
                                                Paths::tmp() + "/.DecibelData.csv.tmp-abcdef"};
    for (const std::string& p : leftovers) testsupport::writeFile(p, std::string(1000, 't'));
    // Files that only look alike, and the user's own files, stay.
    const std::vector<std::string> kept = {docs + "/settings_1.3.0.dat", docs + "/notes.tmp-abcdef", docs + "/.x.tmp-abc",
                                           docs + "/.x.tmp-abcdefg", docs + "/.x.tmp-abc-ef", docs + "/.tmp-abcdef"};
    for (const std::string& p : kept) testsupport::writeFile(p, "keep");
    ASSERT_EQ(::mkfifo((docs + "/.pipe.tmp-abcdef").c_str(), 0644), 0);

    ASSERT_TRUE(Paths::setHome(home));
    for (const std::string& p : leftovers) EXPECT_FALSE(Files::exists(p)) << p;
    for (const std::string& p : kept) EXPECT_EQ(Files::read(p), "keep") << p;
    EXPECT_TRUE(Files::exists(docs + "/.pipe.tmp-abcdef"));  // not a file a save makes
}

// A killed program leaves temporaries of every kind it writes, wherever it writes them: saves,
// photos being written, archives being zipped. The next start removes them all; in a folder it
// shares with the desktop only its photos' own.
TEST_F(FileSafety, LeftoverTemporariesOfEveryKindAreRemovedWhereverTheyAre) {
    const std::string home = dir.file("home");
    const std::string shared = dir.file("Pictures/Tallyrig");
    ASSERT_TRUE(Files::makeDirectories(home + "/Pictures/Tallyrig"));
    ASSERT_TRUE(Files::makeDirectories(shared));
    ASSERT_TRUE(Paths::setHome(home, {shared}));
    const std::vector<std::string> leftovers = {
        home + "/Pictures/Tallyrig/.saving-Ab12Cd", shared + "/.saving-x9Y8z7",
        Paths::tmp() + "/SeismometerData.zip.part",  Paths::tmp() + "/TeslameterData.zip.part",
        Paths::library() + "/.LocalNotifications.plist.tmp-Qq1Ww2", Paths::outbox() + "/.20260101-120000-1.eml.tmp-a1B2c3",
        Paths::library() + "/Preferences/.RatingPrompt.plist.tmp-a1B2c3"};
    for (const std::string& p : leftovers) testsupport::writeFile(p, std::string(1000, 't'));
    // The desktop's folder is not ours alone: what only looks like our other temporaries stays.
    const std::vector<std::string> kept = {shared + "/.x.tmp-abcdef", shared + "/album.zip.part", shared + "/.saving-abc",
                                           shared + "/Phonoshot-20260101-120000.jpg", Paths::tmp() + "/.zip.part.keep",
                                           home + "/Pictures/Tallyrig/.saving-Ab12Cd7", shared + "/.Phonoshot.jpg.tmp-a1B2c3"};
    for (const std::string& p : kept) testsupport::writeFile(p, "keep");

    ASSERT_TRUE(Paths::setHome(home, {shared}));
    for (const std::string& p : leftovers) EXPECT_FALSE(Files::exists(p)) << p;
    for (const std::string& p : kept) EXPECT_EQ(Files::read(p), "keep") << p;
}

// The clean-up's names: a start removes exactly what the program's own writes leave, each in
// the folder it writes in; whatever else only looks alike is someone else's and stays.
struct CleanUpCase {
    const char* name;
    const char* path;  // below the home
    bool removed;
};

class CleanUpNames : public FileSafety, public ::testing::WithParamInterface<CleanUpCase> {};

TEST_P(CleanUpNames, RemoveOnlyWhatTheProgramWrites) {
    const std::string home = dir.file("home");
    ASSERT_TRUE(Files::makeDirectories(home + "/Pictures/Tallyrig"));
    ASSERT_TRUE(Paths::setHome(home, {home + "/Pictures/Tallyrig"}));
    const std::string path = home + "/" + GetParam().path;
    testsupport::writeFile(path, "written before the start");
    ASSERT_TRUE(Paths::setHome(home, {home + "/Pictures/Tallyrig"}));
    EXPECT_EQ(Files::exists(path), !GetParam().removed) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CleanUpNames,
    ::testing::Values(
        // What the program's writes leave.
        CleanUpCase{"settings_temporary", "Documents/.settings_1.3.0.dat.tmp-a1B2c3", true},
        CleanUpCase{"timer_session_temporary", "Documents/.timer_4.0.1b11_4009.sav.tmp-XyZ987", true},
        CleanUpCase{"defaults_temporary", "Library/Preferences/.tallyrig.plist.tmp-Qq1Ww2", true},
        CleanUpCase{"schedule_temporary", "Library/.LocalNotifications.plist.tmp-000000", true},
        CleanUpCase{"data_log_temporary", "tmp/.DecibelData.csv.tmp-abcdef", true},
        CleanUpCase{"hand_off_temporary", "tmp/.Phonoshot.jpg.tmp-abcdef", true},
        CleanUpCase{"own_archive_part", "tmp/SeismometerData.zip.part", true},
        CleanUpCase{"mail_temporary", "Outbox/.20260101-120000-12.eml.tmp-a1B2c3", true},
        CleanUpCase{"photo_temporary", "Pictures/Tallyrig/.saving-Ab12Cd", true},
        // Someone else's.
        CleanUpCase{"a_browsers_download", "tmp/holiday.zip.part", false},
        CleanUpCase{"a_download_in_the_home", "holiday.zip.part", false},
        CleanUpCase{"an_own_archives_part_elsewhere", "Documents/SeismometerData.zip.part", false},
        CleanUpCase{"an_editors_temporary", "Documents/.foo.tmp-abcdef", false},
        CleanUpCase{"a_temporary_of_a_file_not_written_there", "Documents/.DecibelData.csv.tmp-abcdef", false},
        CleanUpCase{"a_temporary_of_a_log", "Library/Logs/.tallyrig.log.tmp-Qq1Ww2", false},
        CleanUpCase{"a_temporary_of_an_archive", "tmp/.SeismometerData.zip.tmp-abcdef", false},
        CleanUpCase{"a_mail_not_named_as_ours", "Outbox/.Message-1.eml.tmp-a1B2c3", false},
        CleanUpCase{"a_photo_temporary_in_tmp", "tmp/.saving-Ab12Cd", false},
        CleanUpCase{"a_photo_temporary_in_the_home", ".saving-Ab12Cd", false},
        CleanUpCase{"a_photo_temporary_of_seven", "Pictures/Tallyrig/.saving-Ab12Cd7", false},
        CleanUpCase{"a_temporary_with_a_short_tail", "Documents/.settings_1.3.0.dat.tmp-abc", false},
        CleanUpCase{"a_temporary_of_a_files_copy", "Documents/.settings_1.3.0.dat.bak.tmp-abcdef", false},
        CleanUpCase{"a_slot_not_a_number", "Documents/.timer_4.0.1b11_x.sav.tmp-abcdef", false},
        CleanUpCase{"a_part_of_a_part", "tmp/SeismometerData.zip.part.part", false}),
    testsupport::nameFrom(&CleanUpCase::name));

// A folder of the home that is a link (tmp/ or Outbox/ kept on another disk) leads out of the
// home: nothing is removed through it, whatever the names in it. Nor is a link at a leftover's
// name followed.
class LinkedHomeFolder : public FileSafety, public ::testing::WithParamInterface<const char*> {};

TEST_P(LinkedHomeFolder, NothingIsRemovedThroughIt) {
    const std::string home = dir.file("home"), elsewhere = dir.file("elsewhere");
    const std::string folder = GetParam();
    ASSERT_TRUE(Files::makeDirectories(elsewhere));
    ASSERT_TRUE(Files::makeDirectories(Files::deletingLastPathComponent(home + "/" + folder)));
    ASSERT_EQ(::symlink(elsewhere.c_str(), (home + "/" + folder).c_str()), 0);
    // Every name the home's folders would lose, and one of ours that is in the home itself.
    const std::vector<std::string> names = {".settings_1.3.0.dat.tmp-a1B2c3", ".tallyrig.plist.tmp-a1B2c3",
                                            ".LocalNotifications.plist.tmp-a1B2c3", ".DecibelData.csv.tmp-a1B2c3",
                                            "SeismometerData.zip.part", ".20260101-120000-1.eml.tmp-a1B2c3",
                                            ".saving-Ab12Cd"};
    for (const std::string& n : names) testsupport::writeFile(elsewhere + "/" + n, "kept elsewhere");
    ASSERT_TRUE(Files::makeDirectories(home + "/Documents"));
    testsupport::writeFile(dir.file("notes.txt"), "the user's notes");
    const std::string linkAtALeftover = home + "/Documents/.settings_1.3.0.dat.tmp-z9Y8x7";
    if (folder != "Documents") ASSERT_EQ(::symlink(dir.file("notes.txt").c_str(), linkAtALeftover.c_str()), 0);

    ASSERT_TRUE(Paths::setHome(home, {home + "/Pictures/Tallyrig"}));
    for (const std::string& n : names) EXPECT_EQ(Files::read(elsewhere + "/" + n), "kept elsewhere") << n;
    struct stat st {};
    EXPECT_EQ(::lstat((home + "/" + folder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (folder != "Documents") EXPECT_TRUE(Files::exists(linkAtALeftover));
    EXPECT_EQ(Files::read(dir.file("notes.txt")), "the user's notes");
}

INSTANTIATE_TEST_SUITE_P(Table, LinkedHomeFolder,
                         ::testing::Values("tmp", "Outbox", "Documents", "Library/Preferences", "Pictures/Tallyrig"),
                         [](const auto& info) { return testsupport::testName(info.param); });

// A temporary still being written (by this program, or one on another home saving into the
// same pictures folder) is locked by its writer, and the sweep leaves it alone.
TEST_F(FileSafety, ATemporaryStillBeingWrittenIsLeftAlone) {
    const std::string shared = dir.file("Pictures");
    ASSERT_TRUE(Files::makeDirectories(shared));
    std::string path = shared + "/.saving-XXXXXX";
    const int fd = Files::createTemporary(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(OwnFiles::isLeftover(OwnFiles::kPhotoFolder, Files::lastPathComponent(path))) << path;
    EXPECT_EQ(Files::removeLeftoverTemporaries(shared, OwnFiles::kPhotoFolder), 0);
    EXPECT_TRUE(Files::exists(path));
    ::close(fd);  // the writer is gone, as a killed one is
    EXPECT_EQ(Files::removeLeftoverTemporaries(shared, OwnFiles::kPhotoFolder), 1);
    EXPECT_FALSE(Files::exists(path));
}

struct MaskCase {
    const char* name;
    mode_t umask;
};

class NewFileModes : public FileSafety, public ::testing::WithParamInterface<MaskCase> {};

// New files are created as every desktop program's are: 0666 less the umask. A file that is
// replaced keeps the mode it has.
TEST_P(NewFileModes, FollowTheUmask) {
    const int expected = int(0666 & ~GetParam().umask);
    const std::string kept = dir.file("kept.plist");
    testsupport::writeFile(kept, "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    std::string temporary = dir.file(".saving-XXXXXX");
    {
        testsupport::Umask mask(GetParam().umask);
        ASSERT_TRUE(Files::writeAtomically(dir.file("settings_1.3.0.dat"), "settings"));
        ASSERT_TRUE(PropertyList::write(dir.file("LocalNotifications.plist"), Value::dictionary()));
        ASSERT_TRUE(Files::append(dir.file("analytics.log"), "line\n"));
        ASSERT_TRUE(Files::appendToLog(dir.file("tallyrig.log"), "line\n", nullptr));
        const int fd = Files::createTemporary(temporary);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(Files::writeAtomically(kept, "new"));
    }
    for (const char* name : {"settings_1.3.0.dat", "LocalNotifications.plist", "analytics.log", "tallyrig.log"})
        EXPECT_EQ(testsupport::fileMode(dir.file(name)), expected) << name;
    EXPECT_EQ(testsupport::fileMode(temporary), expected);
    EXPECT_EQ(testsupport::fileMode(kept), 0640);
}

INSTANTIATE_TEST_SUITE_P(Table, NewFileModes,
                         ::testing::Values(MaskCase{"private 077", 077}, MaskCase{"usual 022", 022},
                                           MaskCase{"group 002", 002}),
                         testsupport::nameFrom(&MaskCase::name));

TEST_F(FileSafety, AFailedAppendIsCutBackAndLaterRowsGoIn) {
    const std::string path = dir.file("log.csv");
    ASSERT_TRUE(Files::writeAtomically(path, "Date,Time\n"));
    EXPECT_FALSE(Files::appendToExisting(dir.file("missing.csv"), "row\n"));  // never created
    EXPECT_FALSE(Files::exists(dir.file("missing.csv")));
    {
        // The disk fills in the middle of a row.
        testsupport::FileSizeLimit limit(14);
        EXPECT_FALSE(Files::appendToExisting(path, "1,2,3,4,5\n"));
    }
    EXPECT_EQ(Files::read(path), "Date,Time\n");
    {
        testsupport::WriteFailure full(dir.path(), ENOSPC);
        EXPECT_FALSE(Files::appendToExisting(path, "1,2\n"));
        EXPECT_EQ(errno, ENOSPC);
    }
    // Space is back.
    EXPECT_TRUE(Files::appendToExisting(path, "1,2\n"));
    EXPECT_EQ(Files::read(path), "Date,Time\n1,2\n");
}

TEST_F(FileSafety, ASimulatedReadOnlyHomeFailsTheWriteAndKeepsTheOldFile) {
    const std::string path = dir.file("metro_dat_2.3.0.plist");
    ASSERT_TRUE(Files::writeAtomically(path, "old"));
    {
        testsupport::WriteFailure readOnly(dir.path(), EROFS);
        EXPECT_FALSE(Files::writeAtomically(path, "new"));
        EXPECT_EQ(errno, EROFS);
        EXPECT_FALSE(PropertyList::write(path, Value("new")));
    }
    EXPECT_EQ(Files::read(path), "old");
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{"metro_dat_2.3.0.plist"});
    EXPECT_TRUE(Files::writeAtomically(path, "new"));
}

TEST_F(FileSafety, ARealReadOnlyFolderFailsTheWrite) {
    const std::string why = testsupport::readOnlyFolderUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string path = dir.file("data");
    ASSERT_TRUE(Files::writeAtomically(path, "old"));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    EXPECT_FALSE(Files::writeAtomically(path, "new"));
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(Files::read(path), "old");
}

// What the program removes is only ever a file of its own. Whatever else stands at the name
// (a folder of the user's, a link, a FIFO) is set aside with all it holds, and the log says where.
struct RemoveCase {
    const char* name;
    std::function<void(const std::string& path, const std::string& users)> put;
    const char* kind;  // the log's word for it
};

void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class RemoveOnlyOwnFiles : public FileSafety, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveOnlyOwnFiles, SetsAsideWhatIsNotAFileOfItsOwn) {
    const std::string path = dir.file("SeismometerData.csv"), users = dir.file("notes.txt");
    testsupport::writeFile(users, "the user's notes");
    GetParam().put(path, users);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const std::vector<std::string> held = S_ISDIR(before.st_mode) ? Files::listRecursive(path) : std::vector<std::string>{};

    EXPECT_TRUE(Files::remove(path));
    struct stat st {};
    EXPECT_NE(::lstat(path.c_str(), &st), 0);  // the name is free
    ASSERT_EQ(::lstat((path + ".corrupt").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);  // kept as it was
    EXPECT_EQ(Files::read(users), "the user's notes");
    if (S_ISDIR(st.st_mode)) EXPECT_EQ(Files::listRecursive(path + ".corrupt"), held);
    if (!held.empty()) EXPECT_EQ(Files::read(path + ".corrupt/kept/photo.jpg"), "the user's photo");
    EXPECT_TRUE(logged(path + " was " + GetParam().kind + ", not a file of the program's own; it is kept as " + path +
                       ".corrupt"))
        << (Log::lines().empty() ? "" : Log::lines().back());
    EXPECT_FALSE(Files::remove(path));  // nothing there any more
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoveOnlyOwnFiles,
    ::testing::Values(RemoveCase{"folder_with_files",
                                 [](const std::string& path, const std::string&) {
                                     ASSERT_TRUE(Files::makeDirectories(path + "/kept"));
                                     testsupport::writeFile(path + "/kept/photo.jpg", "the user's photo");
                                 },
                                 "a folder"},
                      RemoveCase{"empty_folder", [](const std::string& path, const std::string&) { ASSERT_TRUE(Files::makeDirectories(path)); },
                                 "a folder"},
                      RemoveCase{"link_to_a_users_file",
                                 [](const std::string& path, const std::string& users) {
                                     ASSERT_EQ(::symlink(users.c_str(), path.c_str()), 0);
                                 },
                                 "a link"},
                      RemoveCase{"fifo",
                                 [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
                                 "a FIFO"}),
    testsupport::nameFrom(&RemoveCase::name));

TEST_F(FileSafety, RemoveDeletesAFileOfItsOwn) {
    const std::string path = dir.file("TeslameterData.zip.part");
    testsupport::writeFile(path, "half an archive");
    EXPECT_TRUE(Files::remove(path));
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{});
    EXPECT_FALSE(Files::remove(path));
    EXPECT_FALSE(Files::remove(""));
}

// What is set aside is never deleted or replaced by what is set aside later: a folder kept
// earlier keeps everything in it, and each newer copy takes the next free number.
TEST_F(FileSafety, SettingAsideKeepsEveryOlderCopy) {
    const std::string path = dir.file("tallyrig.log");
    ASSERT_TRUE(Files::makeDirectories(path + ".corrupt/kept"));
    testsupport::writeFile(path + ".corrupt/kept/photo.jpg", "the user's photo");
    testsupport::writeFile(path, "latest damage");
    EXPECT_EQ(Files::setAside(path), path + ".corrupt.1");
    EXPECT_FALSE(Files::exists(path));
    EXPECT_EQ(Files::read(path + ".corrupt.1"), "latest damage");
    EXPECT_EQ(Files::read(path + ".corrupt/kept/photo.jpg"), "the user's photo");
    // A FIFO is moved aside as it is, never opened; an empty folder is no free name either.
    ASSERT_TRUE(Files::makeDirectories(path + ".corrupt.2"));
    testsupport::putStandIn(path, FileStandIn::Fifo);
    EXPECT_EQ(Files::setAside(path), path + ".corrupt.3");
    struct stat st {};
    ASSERT_EQ(::lstat((path + ".corrupt.3").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(Files::isDirectory(path + ".corrupt.2"));
    EXPECT_EQ(Files::read(path + ".corrupt.1"), "latest damage");
    EXPECT_EQ(Files::setAside(path), "");  // nothing there
    EXPECT_TRUE(logged("Couldn't keep " + path + " aside"));
}

// A link (dangling or to a user's file), a FIFO or a device in the place of a file written whole
// is set aside untouched, as the name's older damage is, and the new file written at the name:
// nothing goes through a link. Alike with and without unnamed files.
class StandInAtAWrite : public FileSafety, public ::testing::WithParamInterface<std::tuple<FileStandIn, bool>> {
protected:
    void TearDown() override {
        Files::simulateNoUnnamedFiles(false);
        FileSafety::TearDown();
    }
};

TEST_P(StandInAtAWrite, IsSetAsideAndTheFileWritten) {
    const auto [standIn, named] = GetParam();
    Files::simulateNoUnnamedFiles(named);
    const std::string path = dir.file("Phonoshot.jpg");
    testsupport::putStandIn(path, standIn);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    // The same bytes as the user's file behind a link: still no file of the program's own.
    const std::string bytes = standIn == FileStandIn::LinkToAFile ? std::string(testsupport::kUsersFileBytes) : "a JPEG";

    ASSERT_TRUE(Files::writeAtomically(path, bytes));
    EXPECT_TRUE(Files::isRegularFile(path));
    EXPECT_EQ(Files::read(path), bytes);
    testsupport::expectStandInAt(path + ".corrupt", standIn, before, path);
    EXPECT_TRUE(logged(path + " was a"));
    EXPECT_TRUE(logged("not a file of the program's own; it is kept as " + path + ".corrupt"));
    for (const std::string& name : Files::list(dir.path())) EXPECT_FALSE(Files::isAtomicWriteTemporary(name)) << name;

    // The next write replaces the program's own file, and keeps what was set aside.
    ASSERT_TRUE(Files::writeAtomically(path, "the next JPEG"));
    EXPECT_EQ(Files::read(path), "the next JPEG");
    testsupport::expectStandInAt(path + ".corrupt", standIn, before, path);
}

INSTANTIATE_TEST_SUITE_P(Table, StandInAtAWrite,
                         ::testing::Combine(::testing::Values(FileStandIn::DanglingLink, FileStandIn::LinkToAFile,
                                                              FileStandIn::LinkToDevZero, FileStandIn::Fifo),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(testsupport::standInName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_named_temporary" : "_unnamed");
                         });

// A file put only where nothing stands never replaces anything there: a file, a folder, a link
// even to nothing. Nothing is left beside it when it fails.
class WriteNew : public FileSafety, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        Files::simulateNoUnnamedFiles(false);
        FileSafety::TearDown();
    }
};

TEST_P(WriteNew, NeverReplacesAnything) {
    Files::simulateNoUnnamedFiles(GetParam());
    const std::string path = dir.file("20260101-120000-1.eml");
    ASSERT_TRUE(Files::writeNew(path, "first"));
    EXPECT_EQ(Files::read(path), "first");
    EXPECT_FALSE(Files::writeNew(path, "second"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Files::read(path), "first");
    for (FileStandIn s : {FileStandIn::DanglingLink, FileStandIn::LinkToAFile, FileStandIn::Fifo, FileStandIn::Folder}) {
        const std::string at = dir.file(std::string("taken-") + testsupport::standInName(s));
        testsupport::putStandIn(at, s);
        struct stat before {};
        ASSERT_EQ(::lstat(at.c_str(), &before), 0);
        EXPECT_FALSE(Files::writeNew(at, "mail"));
        EXPECT_EQ(errno, EEXIST);
        testsupport::expectStandInAt(at, s, before, at);
    }
    for (const std::string& name : Files::list(dir.path())) EXPECT_FALSE(Files::isAtomicWriteTemporary(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, WriteNew, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "named_temporary" : "unnamed"; });

}  // namespace
