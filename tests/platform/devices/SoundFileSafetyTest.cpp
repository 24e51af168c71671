// Sound files named by the program: a FIFO or a device in a sound's place is refused at once
// (never waited on), and a bundle name never climbs out of the bundle.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/devices/SoundFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/TestSupport.h"

namespace {

class SoundFileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        SoundFiles::clearCache();
        Files::makeDirectories(bundle.file("metronome_beat"));
        Paths::setBundle(bundle.path());
    }
    void TearDown() override {
        SoundFiles::clearCache();
        Paths::setBundle("");
    }
    testsupport::TempDir bundle, outside;
};

TEST_F(SoundFileSafety, AFifoOrADeviceIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(bundle.file("metronome_beat/Pipe.mp3").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(outside.file("pipe.wav").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", bundle.file("metronome_beat/Zero.mp3").c_str()), 0);
    for (const std::string& path : {std::string("metronome_beat/Pipe.mp3"), outside.file("pipe.wav"),
                                    std::string("metronome_beat/Zero.mp3"), std::string("/dev/zero")}) {
        std::string error;
        EXPECT_EQ(SoundFiles::decode(SoundFiles::resolve(path), &error), nullptr) << path;
        EXPECT_EQ(error, "not a regular file") << path;
        EXPECT_EQ(SoundFiles::load(path), nullptr) << path;
    }
}

TEST_F(SoundFileSafety, ABundleNameNeverClimbsOutOfTheBundle) {
    for (const char* name : {"metronome_beat/../../x.wav", "../x.wav", "metronome_beat/..", "/../x.wav"})
        EXPECT_EQ(SoundFiles::resolve(name), "") << name;
    EXPECT_EQ(SoundFiles::resolve("metronome_beat/Wood 5.mp3"), bundle.file("metronome_beat/Wood 5.mp3"));
    EXPECT_EQ(SoundFiles::resolve("/timer_alarm/a..b.mp3"), bundle.file("timer_alarm/a..b.mp3"));
    EXPECT_EQ(SoundFiles::load("metronome_beat/../../x.wav"), nullptr);
}

}  // namespace
