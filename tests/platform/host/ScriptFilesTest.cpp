// The script commands that write files (screenshot, record) and wait: a file is written as a new
// regular file through a temporary and a rename, only where nothing or a regular file is; a
// FIFO, a device, a link or a folder there is left alone and the command fails. A wait or a
// gesture longer than a script can mean is refused, and a recording ends at what a WAV file
// can count. Scripts themselves: files or FIFOs, a byte-order mark and CR line ends read as a
// person means them, and an endless line ends the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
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

// A gesture of up to a year ends, in a bounded number of moves; a longer one is refused.
TEST_F(ScriptFiles, AGestureLastingAYearEndsAndALongerOneIsRefused) {
    const double before = RunLoop::main().now();
    EXPECT_TRUE(run("drag 10 100 20 100 31536000").first);
    EXPECT_TRUE(run("pinch 187 300 2 31536000").first);
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), before + 2 * 31536000.0);
    const auto [ok, message] = run("drag 10 100 20 100 1e19");
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("more than a year"), std::string::npos) << message;
    EXPECT_DOUBLE_EQ(RunLoop::main().now(), before + 2 * 31536000.0);
}

namespace {
// The frames of a 16-bit stereo WAV file of 44 header bytes, as its header counts them (-1
// when its two sizes disagree with each other or with the file).
long long wavFrames(const std::string& path) {
    const std::string bytes = testsupport::readFile(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) return -1;
    auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
        return v;
    };
    const uint32_t riff = le32(4), data = le32(40);
    if (riff != bytes.size() - 8 || data != bytes.size() - 44) return -1;
    return data / 4;
}
}  // namespace

// The WAV header counts the data in 32 bits after 36 bytes of its own: the limit is the last
// whole frame that fits, and the file the program writes has exactly that header.
TEST_F(ScriptFiles, TheRecordingLimitIsTheLastFrameAWavHeaderCanCount) {
    constexpr uint64_t limit = Mixer::wavFrameLimit(2);
    EXPECT_EQ(limit, 1073741814u);
    EXPECT_LE(36 + limit * 4, 0xFFFFFFFFull);
    EXPECT_GT(36 + (limit + 1) * 4, 0xFFFFFFFFull);
    const std::string sound = out.file("short.wav");
    EXPECT_TRUE(run("record " + sound).first);
    EXPECT_TRUE(run("wait 0.5").first);
    EXPECT_TRUE(run("record off").first);
    const long long frames = wavFrames(sound);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(Files::size(sound), 44 + frames * 4);
}

// At the limit the recording ends by itself: the file is kept whole with the frames counted
// right, a line says so, and `record off` afterwards has nothing left to do but succeeds.
TEST_F(ScriptFiles, ARecordingEndsAtTheLimitWithAMessage) {
    Mixer::shared().setRecordingFrameLimit(10000);
    const std::string sound = out.file("long.wav");
    Log::clear();
    EXPECT_TRUE(run("record " + sound).first);
    EXPECT_TRUE(run("wait 2").first);
    EXPECT_FALSE(Mixer::shared().isRecording());
    EXPECT_EQ(wavFrames(sound), 10000);
    EXPECT_EQ(Files::size(sound), 44 + 10000 * 4);
    bool said = false;
    for (const std::string& line : Log::lines()) said = said || line.find("reached the most a WAV file holds") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_TRUE(run("record off").first);
    EXPECT_FALSE(run("record off").first);  // and now none is running
    Mixer::shared().setRecordingFrameLimit(0);
}

// A disk that fills while a script writes: the command it fills in fails (status 1, the
// message on the error stream) and the file keeps what it had, no temporary beside it.
struct FullDiskCase {
    const char* name;
    const char* file;
    std::vector<std::string> earlier;  // commands that write the file whole first (none: 4 KiB of bytes)
    const char* script;                // %s: the file
    rlim_t room;                       // bytes a file may grow to
    const char* message;               // what the run says, %s: the file, then why (the system's words)
};

class ScriptFilesFullDisk : public ScriptFiles, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(ScriptFilesFullDisk, FailsTheCommandAndKeepsTheEarlierFile) {
    const FullDiskCase& c = GetParam();
    const std::string path = out.file(c.file);
    for (const std::string& line : c.earlier) ASSERT_TRUE(run(stringWithFormat(line.c_str(), path.c_str())).first) << line;
    if (c.earlier.empty()) testsupport::writeFile(path, std::string(4096, 'e'));
    const std::string earlier = testsupport::readFile(path);
    ASSERT_GT(earlier.size(), c.room);
    std::istringstream in(stringWithFormat(c.script, path.c_str()));
    std::ostringstream o, e;
    int status;
    {
        testsupport::FileSizeLimit full(c.room);
        status = session->driver().runScript(in, o, e, "s");
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(e.str(), stringWithFormat(c.message, path.c_str(), std::strerror(EFBIG)));
    EXPECT_EQ(testsupport::readFile(path), earlier);
    EXPECT_EQ(Files::list(out.path()), std::vector<std::string>{c.file});
    EXPECT_FALSE(Mixer::shared().isRecording());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptFilesFullDisk,
    ::testing::Values(
        // Ten seconds of the output on a disk with room for 1.7 s: the wait it fills in fails.
        FullDiskCase{"record", "take.wav", {"record %s", "wait 10", "record off"}, "record %s\nwait 10\nrecord off\n",
                     300 * 1024, "s:2: record: the recording to %s failed after 1.7 s (%s); the file was left as it was\n"},
        FullDiskCase{"screenshot", "shot.png", {}, "wait 1\nscreenshot %s\n", 1024,
                     "s:2: screenshot: cannot write %s (%s); the file was left as it was\n"}),
    testsupport::nameFrom(&FullDiskCase::name));

// A recording still running when the script ends is ended as `record off` ends it: written
// whole, or the run fails when it cannot be.
TEST_F(ScriptFiles, ARecordingRunningAtTheEndOfAScriptIsEndedWithIt) {
    const std::string take = out.file("take.wav");
    std::istringstream whole("record " + take + "\nwait 0.5\n");
    std::ostringstream o, e;
    EXPECT_EQ(session->driver().runScript(whole, o, e, "s"), 0) << e.str();
    EXPECT_EQ(e.str(), "");
    EXPECT_FALSE(Mixer::shared().isRecording());
    EXPECT_EQ(Files::size(take), 44 + 22050 * 4);
    // Its folder gone meanwhile: the take has nowhere to go.
    ASSERT_TRUE(Files::makeDirectories(out.file("gone")));
    ASSERT_TRUE(run("record " + out.file("gone/take.wav")).first);
    ASSERT_TRUE(testsupport::removeTree(out.file("gone")));
    std::istringstream lost("wait 0.5\n");
    EXPECT_EQ(session->driver().runScript(lost, o, e, "s"), 1);
    EXPECT_EQ(e.str().rfind("s: at the end: record: the recording to " + out.file("gone/take.wav") + " failed after 0.5 s (", 0), 0u)
        << e.str();
    EXPECT_FALSE(Mixer::shared().isRecording());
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

// A script as editors save it: a byte-order mark before the first line and CR LF line ends.
// The mark is skipped and the CR is part of the line end, never of a command's text.
TEST_F(ScriptFiles, AByteOrderMarkAndCrLfLineEndsReadAsThePersonMeantThem) {
    const double before = RunLoop::main().now();
    std::istringstream in("\xEF\xBB\xBFwait 1\r\nplace Rue de Rivoli, Paris\r\nwait 1\r\nplace Main Street\r");
    std::ostringstream o, e;
    EXPECT_EQ(session->driver().runScript(in, o, e, "s"), 0) << e.str();
    EXPECT_EQ(RunLoop::main().now(), before + 2);
    EXPECT_EQ(Simulator::shared().placeName, "Main Street");
    std::istringstream later("wait 1\n\xEF\xBB\xBFwait 1\n");  // only the first line may carry one
    EXPECT_EQ(session->driver().runScript(later, o, e, "t"), 1);
    EXPECT_NE(e.str().find("t:2: unknown command"), std::string::npos) << e.str();
}

// Input without a line end (a device, an endless pipe) ends the run once a line is longer
// than any script's, instead of growing without bound.
TEST_F(ScriptFiles, ALineLongerThanAnyScriptsEndsTheRun) {
    std::istringstream in("wait 1\n" + std::string(ScriptDriver::kMaxLineBytes + 1, 'x'));
    std::ostringstream o, e;
    EXPECT_EQ(session->driver().runScript(in, o, e, "s"), 1);
    EXPECT_NE(e.str().find("s:2: the line is longer than 1048576 bytes"), std::string::npos) << e.str();
}

struct ScriptKindCase {
    const char* name;
    const char* path;  // "" for a folder made by the test
};

class ScriptKind : public ::testing::TestWithParam<ScriptKindCase> {};

// Only a regular file, a FIFO or standard input is a script: a folder would run nothing and
// end well, a device would never end. Both are refused before anything starts, with status 2 as
// every refused start (a missing script, a bad option).
TEST_P(ScriptKind, IsRefusedWithStatusTwo) {
    Log::setQuiet(true);
    testsupport::TempDir dir;
    HostConfig config;
    config.headless = true;
    config.home = dir.file("home");
    config.bundle = testsupport::bundleDir();
    config.script = *GetParam().path ? std::string(GetParam().path) : dir.path();
    std::istringstream in;
    std::ostringstream o, e;
    EXPECT_EQ(runHeadless(config, makeDemoDelegate, in, o, e), kExitSetupFailed);
    EXPECT_NE(e.str().find("the script " + config.script + " is not a file"), std::string::npos) << e.str();
    EXPECT_FALSE(Files::exists(config.home));  // nothing was started
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptKind,
                         ::testing::Values(ScriptKindCase{"folder", ""}, ScriptKindCase{"dev_zero", "/dev/zero"},
                                           ScriptKindCase{"dev_null", "/dev/null"}),
                         testsupport::nameFrom(&ScriptKindCase::name));

}  // namespace
