// The instruments' shared CSV log on disk: start, append, the one-entry archive read back with
// minizip, and what happens when the log or the archive's place is not usable.
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include "Common/CsvDataLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/DataLogTestSupport.h"
#include "support/FileFaults.h"
#include "support/TestSupport.h"

namespace {

class CsvDataLogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        datalog::useUtc();
        Paths::setHome(home.path());
    }
    testsupport::TempDir home;
    CsvDataLog log{"SampleData"};
};

TEST_F(CsvDataLogFiles, StartingDeletesTheOldLogAndArchiveAndWritesTheHeader) {
    EXPECT_EQ(log.logPath(), home.path() + "/tmp/SampleData.csv");
    EXPECT_EQ(log.archivePath(), home.path() + "/tmp/SampleData.zip");
    testsupport::writeFile(log.logPath(), "old rows\n");
    testsupport::writeFile(log.archivePath(), "old zip");
    ASSERT_TRUE(log.start("A,B\n"));
    EXPECT_EQ(testsupport::readFile(log.logPath()), "A,B\n");
    EXPECT_FALSE(Files::exists(log.archivePath()));

    EXPECT_TRUE(log.append("a\n"));
    EXPECT_TRUE(log.append("b\n"));
    EXPECT_EQ(testsupport::readFile(log.logPath()), "A,B\na\nb\n");
}

TEST_F(CsvDataLogFiles, AMissingLogDropsRowsInsteadOfGrowingAHeadlessFile) {
    Files::remove(log.logPath());
    EXPECT_FALSE(log.append("row\n"));
    EXPECT_FALSE(Files::exists(log.logPath()));
}

TEST_F(CsvDataLogFiles, ArchiveHoldsOneEntryWithTheLogsTimeAndBytesWithoutPassword) {
    ASSERT_TRUE(log.start("A,B\n"));
    ASSERT_TRUE(log.append("1,2\n"));
    ASSERT_TRUE(Files::setModificationDate(log.logPath(), 1767357296.0));  // 2026-01-02 12:34:56 UTC
    ASSERT_TRUE(log.makeArchive());

    auto entries = datalog::readZip(log.archivePath());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    const datalog::ZipEntry& e = entries->front();
    EXPECT_EQ(e.name, "SampleData.csv");
    EXPECT_EQ(e.data, "A,B\n1,2\n");
    EXPECT_EQ(e.flag & 1u, 0u);          // not encrypted
    EXPECT_EQ(e.compressionMethod, 8u);  // deflate
    EXPECT_EQ(e.time.tm_year, 2026u);
    EXPECT_EQ(e.time.tm_mon, 0u);
    EXPECT_EQ(e.time.tm_mday, 2u);
    EXPECT_EQ(e.time.tm_hour, 12u);
    EXPECT_EQ(e.time.tm_min, 34u);
    EXPECT_EQ(e.time.tm_sec, 56u);

    // A second export replaces the first archive.
    ASSERT_TRUE(log.append("3,4\n"));
    ASSERT_TRUE(log.makeArchive());
    entries = datalog::readZip(log.archivePath());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().data, "A,B\n1,2\n3,4\n");
    EXPECT_FALSE(Files::exists(log.archivePath() + ".part"));
}

TEST_F(CsvDataLogFiles, AnArchiveThatCannotBeMadeReportsFailureAndLeavesNothingHalfWritten) {
    Files::remove(log.logPath());
    EXPECT_FALSE(log.makeArchive());
    EXPECT_FALSE(Files::exists(log.archivePath()));

    ASSERT_TRUE(log.start("A\n"));
    {
        // The disk fills while the archive is written.
        testsupport::FileSizeLimit full(40);
        EXPECT_FALSE(log.makeArchive());
    }
    EXPECT_FALSE(Files::exists(log.archivePath()));
    EXPECT_FALSE(Files::exists(log.archivePath() + ".part"));
}

// Folders of the user's at the names of the log, the archive and the archive being written are
// kept aside with everything in them, never deleted; the log starts and the export is made.
TEST_F(CsvDataLogFiles, FoldersAtItsNamesAreKeptAsideWithWhatTheyHold) {
    Log::clear();
    const std::vector<std::string> places = {log.logPath(), log.archivePath(), log.archivePath() + ".part"};
    for (const std::string& p : places) {
        ASSERT_TRUE(Files::makeDirectories(p));
        testsupport::writeFile(p + "/photo.jpg", "the user's photo");
    }
    ASSERT_TRUE(log.start("A\n"));
    ASSERT_TRUE(log.append("1\n"));
    EXPECT_EQ(testsupport::readFile(log.logPath()), "A\n1\n");
    ASSERT_TRUE(Files::makeDirectories(log.archivePath()));
    testsupport::writeFile(log.archivePath() + "/photo.jpg", "the user's second photo");
    ASSERT_TRUE(log.makeArchive());
    auto entries = datalog::readZip(log.archivePath());
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->front().data, "A\n1\n");
    for (const std::string& p : places) {
        EXPECT_EQ(Files::read(p + ".corrupt/photo.jpg"), "the user's photo") << p;
        bool told = false;
        for (const std::string& line : Log::lines()) told = told || line.find("it is kept as " + p + ".corrupt") != std::string::npos;
        EXPECT_TRUE(told) << p;
    }
    EXPECT_EQ(Files::read(log.archivePath() + ".corrupt.1/photo.jpg"), "the user's second photo");
}

// A bounded log: the file is cut to its newest rows once a quarter more have come in, and the
// export holds exactly the newest rows, counted for the mail.
TEST_F(CsvDataLogFiles, ABoundedLogKeepsItsNewestRows) {
    CsvDataLog bounded{"Bounded", 8};
    ASSERT_TRUE(bounded.start("H\n"));
    for (int i = 1; i <= 9; ++i) ASSERT_TRUE(bounded.append(std::to_string(i) + "\n"));
    EXPECT_EQ(bounded.rowCount(), 9u);  // under the bound and its slack: not cut yet
    ASSERT_TRUE(bounded.append("10\n"));  // 8 + 8/4: cut to the newest 8
    EXPECT_EQ(testsupport::readFile(bounded.logPath()), "H\n3\n4\n5\n6\n7\n8\n9\n10\n");
    EXPECT_EQ(bounded.rowCount(), 8u);
    EXPECT_EQ(bounded.droppedRows(), 2u);
    ASSERT_TRUE(bounded.append("11\n"));
    ASSERT_TRUE(bounded.makeArchive());
    auto entries = datalog::readZip(bounded.archivePath());
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->front().data, "H\n4\n5\n6\n7\n8\n9\n10\n11\n");
    EXPECT_EQ(bounded.rowCount(), 8u);
    EXPECT_EQ(bounded.droppedRows(), 3u);
    // Copies (the mailer holds one) share the counts; a new start clears them.
    const CsvDataLog copy = bounded;
    EXPECT_EQ(copy.rowCount(), 8u);
    ASSERT_TRUE(bounded.start("H\n"));
    EXPECT_EQ(copy.rowCount(), 0u);
    EXPECT_EQ(copy.droppedRows(), 0u);
}

// The counts for the mail of a log written whole (the sound meter's) come from its file.
TEST_F(CsvDataLogFiles, AnArchiveCountsTheRowsOfALogWrittenWhole) {
    testsupport::writeFile(log.logPath(), "A,B\n1,2\n3,4\n5,6\n");
    ASSERT_TRUE(log.makeArchive());
    EXPECT_EQ(log.rowCount(), 3u);
    EXPECT_EQ(log.droppedRows(), 0u);
}

// A full disk: the row is dropped whole, the instrument is told once, rows go in again when
// there is room, and a later spell of failures is told again.
TEST_F(CsvDataLogFiles, RowsThatCannotBeWrittenAreToldOnceAndLoggingCarriesOn) {
    ASSERT_TRUE(log.start("A,B\n"));
    ASSERT_TRUE(log.append("1,2\n"));
    EXPECT_FALSE(log.takeWriteFailureNotice());
    {
        testsupport::FileSizeLimit full(12);  // room for half of the next row only
        EXPECT_FALSE(log.append("3,4444\n"));
        EXPECT_TRUE(log.takeWriteFailureNotice());
        EXPECT_FALSE(log.append("5,6666\n"));
        EXPECT_FALSE(log.takeWriteFailureNotice());
    }
    {
        testsupport::WriteFailure full(home.path(), ENOSPC);
        EXPECT_FALSE(log.append("7,8\n"));
        EXPECT_FALSE(log.takeWriteFailureNotice());
    }
    EXPECT_TRUE(log.append("9,10\n"));
    EXPECT_EQ(testsupport::readFile(log.logPath()), "A,B\n1,2\n9,10\n");
    EXPECT_EQ(log.rowCount(), 2u);
    {
        testsupport::WriteFailure full(home.path(), ENOSPC);
        EXPECT_FALSE(log.append("11,12\n"));
        EXPECT_TRUE(log.takeWriteFailureNotice());
    }
}

// A start on a full disk is a failure like a row's: told once, with the reason, and the header
// goes in with the first row that can be written.
TEST_F(CsvDataLogFiles, AStartThatCannotBeWrittenIsToldAndTheLogStartsWhenThereIsRoom) {
    testsupport::writeFile(log.logPath(), "A,B\nold\n");
    {
        testsupport::WriteFailure full(home.path() + "/tmp", ENOSPC);
        EXPECT_FALSE(log.start("A,B\n"));
        EXPECT_FALSE(Files::exists(log.logPath()));  // the old log went all the same
        EXPECT_FALSE(log.append("1,2\n"));
        EXPECT_TRUE(log.takeWriteFailureNotice());
        EXPECT_EQ(log.writeFailureReason(), "No space left on device.");
        EXPECT_FALSE(log.append("3,4\n"));
        EXPECT_FALSE(log.takeWriteFailureNotice());
        std::string why;
        EXPECT_FALSE(log.makeArchive(&why));
        EXPECT_EQ(why, "No space left on device.");
    }
    EXPECT_TRUE(log.append("5,6\n"));
    EXPECT_EQ(testsupport::readFile(log.logPath()), "A,B\n5,6\n");
    EXPECT_EQ(log.rowCount(), 1u);
    EXPECT_FALSE(log.takeWriteFailureNotice());
}

// Neither the rows nor the export go through a link at the log's name: it is kept aside as it
// is and the log begins afresh with its header.
TEST_F(CsvDataLogFiles, ALinkAtTheLogsNameIsKeptAsideAndTheLogBeginsAfresh) {
    testsupport::TempDir outside;
    const std::string notes = outside.file("notes.txt");
    testsupport::writeFile(notes, "the user's notes\n");
    for (const char* when : {"append", "export"}) {
        ASSERT_TRUE(log.start("A,B\n"));
        ASSERT_TRUE(log.append("1,2\n"));
        ASSERT_EQ(::unlink(log.logPath().c_str()), 0);
        ASSERT_EQ(::symlink(notes.c_str(), log.logPath().c_str()), 0);
        Log::clear();
        if (std::string(when) == "append") {
            EXPECT_TRUE(log.append("3,4\n"));
            EXPECT_EQ(testsupport::readFile(log.logPath()), "A,B\n3,4\n");
        } else {
            ASSERT_TRUE(log.makeArchive());
            auto entries = datalog::readZip(log.archivePath());
            ASSERT_TRUE(entries);
            EXPECT_EQ(entries->front().data, "A,B\n");
        }
        EXPECT_EQ(testsupport::readFile(notes), "the user's notes\n") << when;
        char target[512] = {};
        const std::string aside = std::string(when) == "append" ? log.logPath() + ".corrupt" : log.logPath() + ".corrupt.1";
        ASSERT_GT(::readlink(aside.c_str(), target, sizeof target - 1), 0) << when;
        EXPECT_EQ(std::string(target), notes);
        bool told = false;
        for (const std::string& line : Log::lines()) told = told || line.find("it is kept as " + aside) != std::string::npos;
        EXPECT_TRUE(told) << when;
    }
}

// A log deleted while it records begins afresh with its header at the next row; the export asked
// for before that says the log is gone.
TEST_F(CsvDataLogFiles, ALogDeletedWhileItRecordsBeginsAfresh) {
    ASSERT_TRUE(log.start("A,B\n"));
    ASSERT_TRUE(log.append("1,2\n"));
    ASSERT_TRUE(Files::remove(log.logPath()));
    std::string why;
    EXPECT_FALSE(log.makeArchive(&why));
    EXPECT_EQ(why, "No such file or directory.");
    EXPECT_TRUE(log.append("3,4\n"));
    EXPECT_EQ(testsupport::readFile(log.logPath()), "A,B\n3,4\n");
}

TEST(CsvDataLogStamp, DateAndTimeAreTwoFieldsInLocalTime) {
    datalog::useUtc();
    EXPECT_EQ(CsvDataLog::dateTimeFields(1767268800.123), "2026:01:01,12:00:00.123");
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    EXPECT_EQ(CsvDataLog::dateTimeFields(1767268800.123), "2026:01:01,21:00:00.123");
    datalog::useUtc();
}

}  // namespace
