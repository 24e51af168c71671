// A data log's rows go nowhere but into a log of the instrument's own: a link, a FIFO or a folder
// put at the log's name (or a link in place of tmp/) during a recording is set aside untouched, a
// log line says so, and the log begins afresh with its header.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "app/ToolRegistry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/TestSupport.h"
#include "support/ToolOnDevice.h"

namespace {

struct Recorder {
    const char* name;
    int tool;
    const char* feed;
    const char* log;
    const char* header;
};

const Recorder kRecorders[] = {
    {"seismometer", kToolSeismometer, "accel 0.1 0.2 -0.9", "SeismometerData.csv", "Date,Time,X-Axis,Y-Axis,Z-Axis\n"},
    {"teslameter", kToolTeslameter, "magnet 10 20 30", "TeslameterData.csv", "Date,Time,X-Axis,Y-Axis,Z-Axis,EMF,Unit\n"},
};

enum class StandIn { LinkToAFileOutside, LinkToDevNull, Fifo, Folder, LinkInPlaceOfTmp };

const char* standInName(StandIn s) {
    switch (s) {
    case StandIn::LinkToAFileOutside: return "link_to_a_file_outside_the_home";
    case StandIn::LinkToDevNull: return "link_to_dev_null";
    case StandIn::Fifo: return "fifo";
    case StandIn::Folder: return "folder";
    case StandIn::LinkInPlaceOfTmp: return "link_in_place_of_tmp";
    }
    return "";
}

// The kind of thing at `path` itself: 'l' link, 'p' FIFO, 'd' folder, 'f' file, '-' nothing.
char kindAt(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return '-';
    if (S_ISLNK(st.st_mode)) return 'l';
    if (S_ISFIFO(st.st_mode)) return 'p';
    if (S_ISDIR(st.st_mode)) return 'd';
    return S_ISREG(st.st_mode) ? 'f' : '?';
}

bool logged(const std::string& text) {
    for (const std::string& line : Log::lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

class DataLogLink : public ::testing::TestWithParam<std::tuple<Recorder, StandIn>> {
protected:
    testsupport::TempDir outside;
    testsupport::ToolOnDevice tool;
};

TEST_P(DataLogLink, IsSetAsideAndTheLogBeginsAfresh) {
    const Recorder& r = std::get<0>(GetParam());
    const StandIn s = std::get<1>(GetParam());
    ASSERT_TRUE(tool.open(r.tool, "iphone6"));
    tool.run(r.feed);
    tool.wait(1);
    const std::string tmp = tool.home.path() + "/tmp";
    const std::string log = tmp + "/" + r.log;
    const std::string notes = outside.file("notes.txt");
    testsupport::writeFile(notes, "the user's notes\n");
    const std::string rowsBefore = testsupport::readFile(log);
    ASSERT_EQ(rowsBefore.rfind(r.header, 0), 0u);

    std::string aside = log + ".corrupt";
    char kind = 'l';
    std::string movedTmp;
    switch (s) {
    case StandIn::LinkToAFileOutside:
        ASSERT_EQ(::unlink(log.c_str()), 0);
        ASSERT_EQ(::symlink(notes.c_str(), log.c_str()), 0);
        break;
    case StandIn::LinkToDevNull:
        ASSERT_EQ(::unlink(log.c_str()), 0);
        ASSERT_EQ(::symlink("/dev/null", log.c_str()), 0);
        break;
    case StandIn::Fifo:
        ASSERT_EQ(::unlink(log.c_str()), 0);
        ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        kind = 'p';
        break;
    case StandIn::Folder:
        ASSERT_EQ(::unlink(log.c_str()), 0);
        ASSERT_TRUE(Files::makeDirectories(log));
        testsupport::writeFile(log + "/photo.jpg", "the user's photo");
        kind = 'd';
        break;
    case StandIn::LinkInPlaceOfTmp:
        // The recording's folder moved out of the home, a link to it left in its place.
        movedTmp = outside.file("tmp-elsewhere");
        ASSERT_EQ(std::rename(tmp.c_str(), movedTmp.c_str()), 0);
        ASSERT_EQ(::symlink(movedTmp.c_str(), tmp.c_str()), 0);
        aside = tmp + ".corrupt";
        break;
    }
    Log::clear();
    tool.wait(1);

    // Nothing went through the link, and what stood there is kept as it was.
    EXPECT_EQ(testsupport::readFile(notes), "the user's notes\n");
    if (!movedTmp.empty()) EXPECT_EQ(testsupport::readFile(movedTmp + "/" + r.log), rowsBefore);
    EXPECT_EQ(kindAt(aside), kind);
    if (s == StandIn::Folder) EXPECT_EQ(testsupport::readFile(aside + "/photo.jpg"), "the user's photo");
    EXPECT_TRUE(logged("it is kept as " + aside));
    // The log began afresh, with its header, and the rows go in.
    EXPECT_EQ(kindAt(log), 'f');
    const std::string now = testsupport::readFile(log);
    EXPECT_EQ(now.rfind(r.header, 0), 0u);
    EXPECT_GT(now.size(), std::string(r.header).size());
}

INSTANTIATE_TEST_SUITE_P(Names, DataLogLink,
                         ::testing::Combine(::testing::ValuesIn(kRecorders),
                                            ::testing::Values(StandIn::LinkToAFileOutside, StandIn::LinkToDevNull, StandIn::Fifo,
                                                              StandIn::Folder, StandIn::LinkInPlaceOfTmp)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + standInName(std::get<1>(info.param));
                         });

}  // namespace
