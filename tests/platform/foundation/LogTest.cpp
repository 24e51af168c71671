// The log as a hostile home can meet it: a link in its place pointing at a file of the user's
// (a shell's start file), a FIFO, a folder, a second name of another file; and text stored by
// anyone that carries line breaks and terminal escapes. One line stays one event, and nothing
// outside the log is ever written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

struct EscapeCase {
    const char* name;
    std::string text;
    std::string written;
};

class LogEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogEscape, ControlCharactersAreWrittenOut) { EXPECT_EQ(Log::escaped(GetParam().text), GetParam().written); }

INSTANTIATE_TEST_SUITE_P(
    Table, LogEscape,
    ::testing::Values(EscapeCase{"plain", "Metronome: Song 4", "Metronome: Song 4"},
                      EscapeCase{"utf8 kept", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
                      EscapeCase{"newline", "x\necho INJECTED #", "x\\necho INJECTED #"},
                      EscapeCase{"carriage return", "ok\rFAKE", "ok\\rFAKE"},
                      EscapeCase{"escape sequence", "\x1b]0;title\x07\x1b[2J", "\\e]0;title\\x07\\e[2J"},
                      EscapeCase{"nul", std::string("a\0b", 3), "a\\0b"},
                      EscapeCase{"tab and delete", "a\tb\x7f", "a\\tb\\x7f"},
                      EscapeCase{"c1 control", "a\xC2\x9B" "31m", "a\\u009b31m"},
                      EscapeCase{"line separator", "a\xE2\x80\xA8" "FAKE", "a\\u2028FAKE"},
                      EscapeCase{"paragraph separator", "a\xE2\x80\xA9" "FAKE", "a\\u2029FAKE"},
                      EscapeCase{"other punctuation kept", "a\xE2\x80\xA6\xE2\x80\xAF", "a\xE2\x80\xA6\xE2\x80\xAF"},
                      EscapeCase{"bytes not utf8", "\xff\xfe\xC0\x9B", "\\xff\\xfe\\xc0\\x9b"}),
    testsupport::nameFrom(&EscapeCase::name));

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        ASSERT_EQ(::mkdir(dir.file("Logs").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
        testsupport::writeFile(victim, "# the user's shell start file\n");
    }
    void TearDown() override {
        Log::setFile("");
        Log::setQuiet(false);
    }
    TempDir dir;
    const std::string log = dir.file("Logs/tallyrig.log");
    const std::string victim = dir.file("out/victim");
};

// Text a stored setting carries reaches the log as one escaped line.
TEST_F(LogFile, AStoredValueIsOneLine) {
    Log::setFile(log);
    Log::write("Metronome: the stored first beat \"x\necho INJECTED #\" is no sound");
    const std::string text = testsupport::readFile(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("\"x\\necho INJECTED #\""), std::string::npos) << text;
    EXPECT_EQ(Log::lines().back(), "Metronome: the stored first beat \"x\\necho INJECTED #\" is no sound");
}

// A stored value quoted into a formatted line keeps its NUL as \0 and the rest of the line.
TEST_F(LogFile, AStoredNulIsWrittenOutAndTheLineGoesOn) {
    Log::setFile(log);
    const std::string stored("Wood\0\xE2\x80\xA8" "6.mp3", 13);
    Log::printf("Metronome: the sound %s is not a file of the bundle's %s folder; \"%s\" is used",
                Log::quoted(stored).c_str(), "metronome_beat", "Wood 6.mp3");
    const std::string expected =
        "Metronome: the sound \"Wood\\0\\u20286.mp3\" is not a file of the bundle's metronome_beat folder; \"Wood 6.mp3\" is used";
    EXPECT_EQ(Log::lines().back(), expected);
    const std::string text = testsupport::readFile(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(expected + "\n"), std::string::npos) << text;
}

// The disk fills in the middle of a line: what went in of it comes out again, so the next line
// is never joined to a cut one.
TEST_F(LogFile, ALineThatCannotBeWrittenWholeIsNotWrittenAtAll) {
    Log::setFile(log);
    Log::write("Screen density 163 dpi");
    const std::string first = testsupport::readFile(log);
    {
        testsupport::FileSizeLimit full(rlim_t(first.size() + 12));
        Log::write("Screen density 326 dpi, read from the display's size");
    }
    EXPECT_EQ(testsupport::readFile(log), first);
    Log::write("Screen density 401 dpi");
    const std::string text = testsupport::readFile(log);
    ASSERT_EQ(text.compare(0, first.size(), first), 0) << text;
    const std::string second = text.substr(first.size());
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1) << text;
    EXPECT_EQ(second.substr(first.find(' ', first.find(' ') + 1)), " Screen density 401 dpi\n") << text;
}

// What a warning prints on the terminal is escaped too.
TEST_F(LogFile, TheTerminalGetsTheEscapedLine) {
    Log::setQuiet(false);
    std::fflush(stderr);
    const int saved = ::dup(2);
    const std::string captured = dir.file("stderr");
    const int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::dup2(fd, 2);
    Log::write("name \x1b[31mred\x1b[0m\nsecond");
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    EXPECT_EQ(testsupport::readFile(captured), "tallyrig: name \\e[31mred\\e[0m\\nsecond\n");
}

struct StandIn {
    const char* name;
    // Puts it in the log's place; `victim` is a file outside the home.
    void (*put)(const std::string& log, const std::string& victim);
};

class LogStandIn : public LogFile, public ::testing::WithParamInterface<StandIn> {};

// Whatever stands in the log's place is set aside untouched (a link stays a link, never
// followed), and a fresh log begins; the victim gains nothing.
TEST_P(LogStandIn, IsSetAsideAndAFreshLogBegins) {
    GetParam().put(log, victim);
    struct stat before {};
    ASSERT_EQ(::lstat(log.c_str(), &before), 0);
    Log::setFile(log);
    Log::write("x\necho INJECTED #");
    Log::info("a routine line");

    EXPECT_EQ(testsupport::readFile(victim), "# the user's shell start file\n");
    struct stat now {};
    ASSERT_EQ(::lstat(log.c_str(), &now), 0);
    ASSERT_TRUE(S_ISREG(now.st_mode));  // before reading: a FIFO would hold the read
    EXPECT_EQ(now.st_nlink, 1u);
    const std::string text = testsupport::readFile(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;  // the notice and two lines
    EXPECT_NE(text.find("kept as " + log + ".corrupt"), std::string::npos) << text;
    EXPECT_NE(text.find("x\\necho INJECTED #"), std::string::npos) << text;
    struct stat aside {};
    ASSERT_EQ(::lstat((log + ".corrupt").c_str(), &aside), 0);
    EXPECT_EQ(aside.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(aside.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogStandIn,
    ::testing::Values(
        StandIn{"link to a file", [](const std::string& log, const std::string& victim) { ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0); }},
        StandIn{"dangling link", [](const std::string& log, const std::string& victim) {
                    ASSERT_EQ(::symlink((victim + ".new").c_str(), log.c_str()), 0);
                }},
        StandIn{"hard link", [](const std::string& log, const std::string& victim) { ASSERT_EQ(::link(victim.c_str(), log.c_str()), 0); }},
        StandIn{"fifo", [](const std::string& log, const std::string&) { ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); }},
        StandIn{"folder", [](const std::string& log, const std::string&) { ASSERT_EQ(::mkdir(log.c_str(), 0755), 0); }}),
    testsupport::nameFrom(&StandIn::name));

// The dangling link's target is never created either.
TEST_F(LogFile, ADanglingLinkIsNotFollowedToMakeItsTarget) {
    ASSERT_EQ(::symlink((victim + ".new").c_str(), log.c_str()), 0);
    Log::setFile(log);
    Log::write("line");
    EXPECT_FALSE(Files::exists(victim + ".new"));
    EXPECT_TRUE(Files::isRegularFile(log));
}

// A folder set aside earlier keeps everything in it when the next stand-in is set aside.
TEST_F(LogFile, WhatWasSetAsideBeforeIsKept) {
    ASSERT_EQ(::mkdir(log.c_str(), 0755), 0);
    testsupport::writeFile(log + "/notes.txt", "mine\n");
    Log::setFile(log);
    Log::write("first");
    ASSERT_EQ(testsupport::readFile(log + ".corrupt/notes.txt"), "mine\n");
    ASSERT_EQ(::unlink(log.c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
    Log::write("second");
    EXPECT_EQ(testsupport::readFile(log + ".corrupt/notes.txt"), "mine\n");
    char target[512] = {};
    ASSERT_GT(::readlink((log + ".corrupt.1").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), victim);
    const std::string text = testsupport::readFile(log);
    EXPECT_NE(text.find("kept as " + log + ".corrupt.1"), std::string::npos) << text;
    EXPECT_NE(text.find("second"), std::string::npos) << text;
}

// The log's folders in a home: a link in place of Library or Library/Logs (to a folder outside
// the home, or inside it) is set aside, never followed, and the log goes on in a fresh folder
// of the home; whatever the link leads to gains nothing.
struct FolderCase {
    const char* name;
    const char* linked;  // the folder that is a link
};

class LogFolders : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        ASSERT_TRUE(Files::makeDirectories(out.file("elsewhere")));
        ASSERT_TRUE(Files::makeDirectories(home.file("Library")));
    }
    void TearDown() override {
        Log::setFile("");
        Log::setQuiet(false);
    }
    // Puts the link in place of the case's folder.
    void link() {
        const std::string at = home.file(GetParam().linked);
        testsupport::removeTree(at);
        ASSERT_EQ(::symlink(out.file("elsewhere").c_str(), at.c_str()), 0);
    }
    void expectInTheHome(const std::string& line) {
        const std::string linked = home.file(GetParam().linked);
        struct stat st {};
        ASSERT_EQ(::lstat((linked + ".corrupt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_TRUE(Files::list(out.file("elsewhere")).empty());
        const std::string logPath = home.file("Library/Logs/tallyrig.log");
        ASSERT_TRUE(Files::isRegularFile(logPath));
        for (const char* folder : {"Library", "Library/Logs"}) {
            ASSERT_EQ(::lstat(home.file(folder).c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        }
        const std::string text = testsupport::readFile(logPath);
        EXPECT_NE(text.find("The log's folder " + linked + " was not a folder of its own"), std::string::npos) << text;
        EXPECT_NE(text.find("kept as " + linked + ".corrupt"), std::string::npos) << text;
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
    TempDir home, out;
};

TEST_P(LogFolders, ALinkFoundWhenTheHomeIsSetIsSetAside) {
    link();
    ASSERT_TRUE(Paths::setHome(home.path()));
    Log::write("first line");
    expectInTheHome("first line");
    EXPECT_TRUE(Files::isDirectory(home.file("Library/Preferences")));
}

TEST_P(LogFolders, ALinkPutThereWhileTheProgramRunsIsSetAside) {
    ASSERT_TRUE(Paths::setHome(home.path()));
    Log::write("before");
    link();
    Log::write("after the link");
    expectInTheHome("after the link");
}

INSTANTIATE_TEST_SUITE_P(Table, LogFolders,
                         ::testing::Values(FolderCase{"library", "Library"}, FolderCase{"logs", "Library/Logs"}),
                         testsupport::nameFrom(&FolderCase::name));

}  // namespace
