// Sound files named by the program or chosen for the microphone: a FIFO or a device in a sound's
// place is refused at once (never waited on), a file is read within bounds of bytes and of
// samples whatever its channels and rate, and a bundle name never climbs out of the bundle.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/devices/Microphone.h"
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

// The simulator's microphone reads its files the same way: a FIFO chosen for it is refused at
// once with the reason.
TEST_F(SoundFileSafety, TheMicrophoneRefusesAFifoOrADeviceAtOnce) {
    ASSERT_EQ(::mkfifo(outside.file("pipe.wav").c_str(), 0644), 0);
    for (const std::string& path : {outside.file("pipe.wav"), std::string("/dev/zero")}) {
        std::string error;
        EXPECT_FALSE(SimulatedMicrophone::loadFile(path, &error)) << path;
        EXPECT_EQ(error, "not a regular file") << path;
    }
}

namespace {
// A WAV header for `dataBytes` of 8- or 16-bit PCM, the file then made that long without
// writing it (sparse: silence that costs no disk).
void writeSparseWav(const std::string& path, int channels, int rate, int bits, uint64_t dataBytes) {
    std::string h;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        h.push_back(char(v & 0xFF));
        h.push_back(char(v >> 8));
    };
    const uint32_t block = uint32_t(channels * bits / 8);
    h += "RIFF";
    u32(uint32_t(std::min<uint64_t>(36 + dataBytes, 0xFFFFFFFF)));
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate) * block);
    u16(uint16_t(block));
    u16(uint16_t(bits));
    h += "data";
    u32(uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFFF - 36)));
    testsupport::writeFile(path, h);
    ASSERT_EQ(::truncate(path.c_str(), off_t(h.size() + dataBytes)), 0);
}
}  // namespace

// Four gigabytes of 64 channels at 384 kHz: refused by its size before a byte is decoded,
// by the meter's microphone and by the sound player alike.
TEST_F(SoundFileSafety, AHugeFileIsRefusedByItsSizeAtOnce) {
    const std::string wav = outside.file("huge.wav");
    writeSparseWav(wav, 64, 384000, 16, uint64_t(4) << 30);
    std::string error;
    EXPECT_EQ(SoundFiles::decode(wav, &error), nullptr);
    EXPECT_EQ(error.rfind("too large", 0), 0u) << error;
    error.clear();
    EXPECT_FALSE(SimulatedMicrophone::loadFile(wav, &error));
    EXPECT_EQ(error.rfind("too large", 0), 0u) << error;
}

// Within the size, many channels at a high rate are read only as far as ten minutes of stereo
// at 48 kHz would be: 57.6 million samples, here 900 000 of the file's 1 048 576 frames of 64
// channels, which at 48 kHz are 112 500 frames.
TEST_F(SoundFileSafety, DecodingIsBoundedBySamplesWhateverTheChannels) {
    const std::string wav = outside.file("wide.wav");
    writeSparseWav(wav, 64, 384000, 8, uint64_t(64) << 20);
    ASSERT_EQ(SoundFiles::kMaxSamples / 64, 900000u);
    std::string error;
    const auto sound = SoundFiles::decode(wav, &error, 48000);
    ASSERT_NE(sound, nullptr) << error;
    EXPECT_EQ(sound->frames(), 112500u);
}

TEST_F(SoundFileSafety, ABundleNameNeverClimbsOutOfTheBundle) {
    for (const char* name : {"metronome_beat/../../x.wav", "../x.wav", "metronome_beat/..", "/../x.wav"})
        EXPECT_EQ(SoundFiles::resolve(name), "") << name;
    EXPECT_EQ(SoundFiles::resolve("metronome_beat/Wood 5.mp3"), bundle.file("metronome_beat/Wood 5.mp3"));
    EXPECT_EQ(SoundFiles::resolve("/timer_alarm/a..b.mp3"), bundle.file("timer_alarm/a..b.mp3"));
    EXPECT_EQ(SoundFiles::load("metronome_beat/../../x.wav"), nullptr);
}

}  // namespace
