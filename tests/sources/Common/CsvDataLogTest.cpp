// The instruments' shared CSV log on disk: start, append, the one-entry archive read back with
// minizip, and what happens when the log or the archive's place is not usable.
#include <gtest/gtest.h>

#include "Common/CsvDataLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/DataLogTestSupport.h"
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
    // The archive's place is taken by a folder: nothing can be renamed over it.
    Files::makeDirectories(log.archivePath() + "/x");
    EXPECT_FALSE(log.makeArchive());
    EXPECT_FALSE(Files::exists(log.archivePath() + ".part"));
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
