// The script commands that write files (screenshot, record) and wait: a file is written as a new
// regular file through a temporary and a rename, only where nothing or a regular file is; a
// FIFO, a device, a link or a folder there is left alone and the command fails. A wait longer
// than a script can mean is refused.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/DemoScreen.h"
#include "platform/host/Host.h"
#include "support/FileFaults.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        HostConfig config;
        config.headless = true;
        config.home = home.path();
        config.bundle = testsupport::bundleDir();
        std::string error;
        session = launch(config, makeDemoDelegate, &error);
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override { session.reset(); }
    // The command's result and its message.
    std::pair<bool, std::string> run(const std::string& line) {
        std::string out;
        const bool ok = session->run(line, &out);
        return {ok, out};
    }
    testsupport::TempDir home, out;
    std::unique_ptr<HostSession> session;
};

enum class Target { Fifo, LinkToDevZero, LinkToAFile, Folder };

struct TargetCase {
    const char* name;
    Target target;
};

class ScriptFilesTarget : public ScriptFiles, public ::testing::WithParamInterface<TargetCase> {
protected:
    void put(const std::string& path) {
        switch (GetParam().target) {
        case Target::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case Target::LinkToDevZero: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
        case Target::LinkToAFile:
            testsupport::writeFile(out.file("mine.txt"), "mine");
            ASSERT_EQ(::symlink(out.file("mine.txt").c_str(), path.c_str()), 0);
            break;
        case Target::Folder: ASSERT_TRUE(Files::makeDirectories(path)); break;
        }
    }
    // The thing at `path` is what was put there.
    void expectUntouched(const std::string& path) {
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        switch (GetParam().target) {
        case Target::Fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
        case Target::LinkToDevZero:
        case Target::LinkToAFile: EXPECT_TRUE(S_ISLNK(st.st_mode)); break;
        case Target::Folder: EXPECT_TRUE(S_ISDIR(st.st_mode)); break;
        }
        if (GetParam().target == Target::LinkToAFile) EXPECT_EQ(testsupport::readFile(out.file("mine.txt")), "mine");
        // No temporary is left beside it.
        for (const std::string& name : Files::list(out.path())) EXPECT_FALSE(Files::isAtomicWriteTemporary(name)) << name;
    }
};

TEST_P(ScriptFilesTarget, ScreenshotFailsAndLeavesItAlone) {
    const std::string path = out.file("shot.png");
    put(path);
    const auto [ok, message] = run("screenshot " + path);
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    expectUntouched(path);
}

TEST_P(ScriptFilesTarget, RecordFailsAndLeavesItAlone) {
    const std::string path = out.file("sound.wav");
    put(path);
    const auto [ok, message] = run("record " + path);
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    EXPECT_FALSE(run("record off").first);  // nothing was started
    expectUntouched(path);
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptFilesTarget,
                         ::testing::Values(TargetCase{"fifo", Target::Fifo}, TargetCase{"link_to_dev_zero", Target::LinkToDevZero},
                                           TargetCase{"link_to_a_file", Target::LinkToAFile}, TargetCase{"folder", Target::Folder}),
                         testsupport::nameFrom(&TargetCase::name));

TEST_F(ScriptFiles, ScreenshotAndRecordWriteANewFileOrReplaceARegularOne) {
    const std::string shot = out.file("shot.png"), sound = out.file("sound.wav");
    EXPECT_TRUE(run("screenshot " + shot).first);
    EXPECT_EQ(testsupport::readFile(shot).substr(1, 3), "PNG");
    testsupport::writeFile(shot, "old");
    testsupport::writeFile(sound, "old");
    EXPECT_TRUE(run("screenshot " + shot).first);
    EXPECT_EQ(testsupport::readFile(shot).substr(1, 3), "PNG");
    EXPECT_TRUE(run("record " + sound).first);
    EXPECT_TRUE(run("wait 0.5").first);
    EXPECT_TRUE(run("record off").first);
    EXPECT_EQ(testsupport::readFile(sound).substr(0, 4), "RIFF");
    EXPECT_EQ(Files::list(out.path()), (std::vector<std::string>{"shot.png", "sound.wav"}));
}

TEST_F(ScriptFiles, AWaitBeyondAYearIsRefusedAsNaNIs) {
    const double before = RunLoop::main().now();
    for (const char* line : {"wait 1e9", "wait 31536001", "wait 1e308"}) {
        const auto [ok, message] = run(line);
        EXPECT_FALSE(ok) << line;
        EXPECT_NE(message.find("more than a year"), std::string::npos) << message;
    }
    EXPECT_FALSE(run("wait nan").first);
    EXPECT_FALSE(run("wait -1").first);
    EXPECT_EQ(RunLoop::main().now(), before);  // no time went by
    EXPECT_TRUE(run("wait 86400").first);      // a day is fine
    EXPECT_EQ(RunLoop::main().now(), before + 86400);
}

// A script run ends with status 1 and the message on the error stream.
TEST_F(ScriptFiles, AScriptThatWritesIntoAFifoEndsWithStatusOne) {
    const std::string fifo = out.file("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::istringstream in("wait 0.1\nscreenshot " + fifo + "\nwait 1\n");
    std::ostringstream o, e;
    EXPECT_EQ(session->driver().runScript(in, o, e, "s"), 1);
    EXPECT_NE(e.str().find("s:2: screenshot: " + fifo + " is not a regular file"), std::string::npos) << e.str();
}

}  // namespace
