// The microphone's blocks: re-cutting of any delivery size, the simulated sine and looped
// sound files on the manual clock, the permission answer, and losing and regaining the input.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

using namespace MicrophoneFormat;

namespace {

// Each test starts from a cleared run loop on a manual clock at 1000.0, a reset simulator with the
// simulated microphone chosen, and reset microphone statics, audio session and event log. It also
// adds an observer that records the object of every audio-session interruption notification.
class MicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(1000.0));
        Simulator::shared().reset();
        Microphone::setBackendChoice(MicrophoneBackendChoice::Simulated);
        Microphone::reset();
        AudioSession::shared().reset();
        EventLog::shared().clear();
        Log::setQuiet(true);
        mInterruptions = NotificationCenter::defaultCenter().addObserver(
            kAudioSessionInterruptionNotification, [this](const Notification& n) { interruptions.push_back(n.object); });
    }
    // The observer is removed first because its callback captures this fixture; removing it keeps
    // later notifications from reaching a destroyed fixture.
    void TearDown() override {
        mInterruptions.remove();
        Simulator::shared().reset();
        Microphone::reset();
        RunLoop::main().reset();
    }
    // A capture that keeps every block it gets.
    MicrophoneBlockHandler collector() {
        // Copies the n samples of each call into blocks, so tests can inspect them after the
        // capture has moved on.
        return [this](const int32_t* s, int n) { blocks.emplace_back(s, s + n); };
    }
    // All collected samples end to end in arrival order, for checks that span block boundaries.
    std::vector<int32_t> joined() const {
        std::vector<int32_t> all;
        for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    std::vector<std::vector<int32_t>> blocks;
    std::vector<Value> interruptions;
    ObserverToken mInterruptions;
};

// ---- Re-cutting ----

struct CutCase {
    const char* name;
    // Sizes of the successive pushes; their sum decides how many whole blocks must come out and
    // how many frames stay pending.
    std::vector<size_t> deliveries;
};

class CutterTest : public ::testing::TestWithParam<CutCase> {};

// The pushed samples are the integers 0, 1, 2 and onward across all deliveries, so the joined
// blocks must repeat them in order with no gap or overlap. With 1024-frame blocks, Small pushes
// 2205 frames: two blocks come out and 157 frames wait.
TEST_P(CutterTest, HandsOutWholeBlocksInOrderAndKeepsTheRest) {
    std::vector<std::vector<int32_t>> blocks;
    MicrophoneBlockCutter cutter([&](const int32_t* s, int n) { blocks.emplace_back(s, s + n); });
    int32_t next = 0;
    size_t total = 0;
    for (size_t n : GetParam().deliveries) {
        std::vector<int32_t> d(n);
        std::iota(d.begin(), d.end(), next);
        next += static_cast<int32_t>(n);
        total += n;
        cutter.pushFixed(d.data(), d.size());
    }
    ASSERT_EQ(blocks.size(), total / kBlockFrames);
    EXPECT_EQ(cutter.pending(), total % kBlockFrames);
    int32_t expected = 0;
    for (const auto& b : blocks) {
        ASSERT_EQ(b.size(), size_t(kBlockFrames));
        for (int32_t v : b) ASSERT_EQ(v, expected++);
    }
}

// OneByOne gives 2500 single frames: two blocks, with 452 pending. FarLarger pushes 48000 frames
// at once: 46 blocks, with 896 left over to join the next pushes. Empty shows that zero-length
// pushes add nothing, and JustShort that 1023 frames yield no block at all.
INSTANTIATE_TEST_SUITE_P(Deliveries, CutterTest,
                         ::testing::Values(CutCase{"Exact", {1024, 1024}}, CutCase{"OneByOne", std::vector<size_t>(2500, 1)},
                                           CutCase{"Small", {441, 441, 441, 441, 441}},
                                           CutCase{"FarLarger", {48000, 3, 17000}}, CutCase{"Empty", {0, 0, 1023}},
                                           CutCase{"JustShort", {1023}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The float push maps 1.0 to 2^24, not to the full 32-bit scale: 0.5 gives 8388608 and -1.0 gives
// -16777216. Values far out of range clamp to the int32 limits, and NaN becomes 0. A whole block
// of floats is pushed so that exactly one block is handed out.
TEST(MicrophoneCutter, FloatsCountAsTwoToThe24AndClampToTheIntegerRange) {
    std::vector<int32_t> got;
    MicrophoneBlockCutter cutter([&](const int32_t* s, int n) { got.assign(s, s + n); });
    std::vector<float> in(kBlockFrames, 0.0f);
    in[0] = 0.5f;
    in[1] = -1.0f;
    in[2] = 1000.0f;   // far beyond full scale
    in[3] = -1000.0f;
    in[4] = std::nanf("");
    cutter.pushFloat(in.data(), in.size());
    ASSERT_EQ(got.size(), size_t(kBlockFrames));
    EXPECT_EQ(got[0], 8388608);
    EXPECT_EQ(got[1], -16777216);
    EXPECT_EQ(got[2], INT32_MAX);
    EXPECT_EQ(got[3], INT32_MIN);
    EXPECT_EQ(got[4], 0);
}

// ---- Simulated ----

namespace {
// Writes `frames` frames of `channels` channels at `rate` made by fn(frame, channel).
void writeWav(const std::string& path, int rate, int channels, int frames, const std::function<float(int, int)>& fn) {
    // Writes interleaved 32-bit float samples, frame by frame. An ASSERT in this void helper
    // leaves only the helper, not the calling test.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) data[size_t(i) * size_t(channels) + size_t(c)] = fn(i, c);
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}
}  // namespace

// At 44100 frames a second, one second of the manual clock makes 44100 frames due; 43 blocks take
// 44032 of them and 68 wait. The sine is checked at every 97th sample against the global sample
// index, so a phase jump at a block boundary would show; the tolerance of 1 covers rounding to
// integers. 23 periods in 1024 frames is 23 * 44100 / 1024 Hz.
TEST_F(MicrophoneTest, TheSimulatedToneIsMadeOnTheClockInWholeBlocks) {
    Simulator::shared().micDecibels = 70.5;
    Microphone mic;
    ASSERT_TRUE(mic.isAvailable());
    ASSERT_TRUE(mic.start(collector()));
    EXPECT_EQ(EventLog::shared().texts().back(), "mic start simulated");
    RunLoop::main().runFor(1.0);
    // 44100 frames became due: 43 whole blocks, the rest waits.
    EXPECT_EQ(blocks.size(), 43u);
    const std::vector<int32_t> all = joined();
    const double a = SimulatedMicrophone::sineAmplitude(70.5);
    // 23 periods a block (990.5 Hz), one continuous tone from the first frame on.
    for (size_t i = 0; i < all.size(); i += 97)
        ASSERT_NEAR(all[i], a * std::sin(2 * M_PI * 23 * double(i) / kBlockFrames), 1.0) << i;
    // A new level reaches the next frames.
    Simulator::shared().micDecibels = 30;
    // changed("mic") tells the microphone about the new level. Blocks made after it carry the
    // amplitude for 30 dB, which the peak of the last block must match within 2.
    Simulator::shared().changed("mic");
    blocks.clear();
    RunLoop::main().runFor(0.1);
    ASSERT_FALSE(blocks.empty());
    const int32_t top = *std::max_element(blocks.back().begin(), blocks.back().end());
    EXPECT_NEAR(top, SimulatedMicrophone::sineAmplitude(30), 2.0);
    mic.stop();
    EXPECT_EQ(EventLog::shared().texts().back(), "mic stop");
    blocks.clear();
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(blocks.empty());
}

namespace {
// What a level meter reads of a block: the smoothed value at its end and the highest one on
// the way, 20 log10(s) - 40 plus the device offset.
struct BlockReading {
    // end is the smoothed value after the block's last sample; top is the highest value it reached
    // within the block.
    double end, top;
};
BlockReading readBlock(const std::vector<int32_t>& block, double offset) {
    double s = 0, top = 0;
    for (int32_t x : block) {
        // A one-pole smoother over absolute sample values: each sample moves the running value a
        // thousandth of the way toward itself. It restarts from 0 for every block and climbs
        // toward the tone's mean magnitude.
        s = s * 0.999 + std::fabs(double(x)) * 0.001;
        top = std::max(top, s);
    }
    return {20 * std::log10(s) - 40 + offset, 20 * std::log10(top) - 40 + offset};
}
}  // namespace

// One level case: the simulated level, the device model set during the capture, and the meter
// offset for that model.
struct ToneLevelCase {
    const char* name;
    double decibels;
    const char* device;  // model the meter runs on
    double offset;       // its offset
};

class SimulatedToneLevel : public MicrophoneTest, public ::testing::WithParamInterface<ToneLevelCase> {};

// Every block reads the level itself (and at most a tenth above), wherever the capture started
// in the tone and after a sound file, so a meter that cuts to whole numbers shows a whole level.
TEST_P(SimulatedToneLevel, EveryBlockReadsTheLevelNeverBelow) {
    // The model is reset right after the capture, before any ASSERT can return early and leave it
    // changed for later tests.
    const ToneLevelCase& c = GetParam();
    Device::current().setModel(c.device);
    testsupport::TempDir dir;
    const std::string wav = dir.file("noise.wav");
    // 777 frames of a repeating pattern between 0 and 0.25 play first. 0.0123 s is about 542
    // frames at 44100 Hz, not a multiple of 1024, so the first block holds both file and tone;
    // that block is skipped below.
    writeWav(wav, kSampleRate, 1, 777, [](int i, int) { return float((i * 37) % 101) / 400.0f; });
    Simulator::shared().micWavFile = wav;
    Microphone mic;
    ASSERT_TRUE(mic.start(collector()));
    // A file for an odd stretch, then the level: the tone begins inside a block.
    RunLoop::main().runFor(0.0123);
    Simulator::shared().micWavFile.clear();
    Simulator::shared().micDecibels = c.decibels;
    RunLoop::main().runFor(0.5);
    mic.stop();
    Device::current().reset();
    // 0.5123 s in all is about 22592 frames, enough for 22 blocks; at least 20 are required.
    ASSERT_GE(blocks.size(), 20u);
    for (size_t b = 1; b < blocks.size(); ++b) {
        const BlockReading r = readBlock(blocks[b], c.offset);
        ASSERT_GE(r.end, c.decibels) << "block " << b;
        ASSERT_LT(r.top, c.decibels + 0.1) << "block " << b;
    }
}

// Levels span 0 to 130 dB on a phone model read with offset 7, plus two on a tablet model read
// with offset 0.
INSTANTIATE_TEST_SUITE_P(Levels, SimulatedToneLevel,
                         ::testing::Values(ToneLevelCase{"phone_30", 30, "iPhone", 7}, ToneLevelCase{"phone_40", 40, "iPhone", 7},
                                           ToneLevelCase{"phone_50", 50, "iPhone", 7}, ToneLevelCase{"phone_60", 60, "iPhone", 7},
                                           ToneLevelCase{"phone_70", 70, "iPhone", 7}, ToneLevelCase{"phone_80", 80, "iPhone", 7},
                                           ToneLevelCase{"phone_90", 90, "iPhone", 7}, ToneLevelCase{"phone_100", 100, "iPhone", 7},
                                           ToneLevelCase{"phone_110", 110, "iPhone", 7}, ToneLevelCase{"phone_130", 130, "iPhone", 7},
                                           ToneLevelCase{"phone_0", 0, "iPhone", 7}, ToneLevelCase{"tablet_30", 30, "iPad", 0},
                                           ToneLevelCase{"tablet_110", 110, "iPad", 0}),
                         testsupport::nameFrom(&ToneLevelCase::name));


TEST_F(MicrophoneTest, ASoundFileIsAveragedOverItsChannelsAndLooped) {
    testsupport::TempDir dir;
    const std::string wav = dir.file("ramp.wav");
    // 100 frames: left i/200, right -i/400; the microphone hears their mean.
    writeWav(wav, kSampleRate, 2, 100, [](int i, int c) { return c == 0 ? i / 200.0f : -i / 400.0f; });
    // Each output frame is the mean of the two channels, i / 800, and after frame 99 the file
    // starts again from frame 0. 0.1 s makes 4410 frames due, which gives four whole blocks of
    // 4096 frames.
    Simulator::shared().micWavFile = wav;
    Microphone mic;
    ASSERT_TRUE(mic.start(collector()));
    RunLoop::main().runFor(0.1);
    const std::vector<int32_t> all = joined();
    ASSERT_GE(all.size(), 4096u);
    for (size_t k = 0; k < all.size(); ++k) {
        const int i = int(k % 100);
        // The mean is formed in double from the float channel values and rounded to float. toFixed
        // then gives the exact integer expected, so the comparison can be equality.
        const float mean = float((double(i / 200.0f) + double(-i / 400.0f)) / 2);
        ASSERT_EQ(all[k], MicrophoneBlockCutter::toFixed(mean)) << k;
    }
}

TEST_F(MicrophoneTest, ASoundFileAtAnotherRateIsResampledTo44100) {
    testsupport::TempDir dir;
    const std::string wav = dir.file("slow.wav");
    // 22050 Hz: every second output frame lies halfway between two input frames.
    writeWav(wav, 22050, 1, 1000, [](int i, int) { return float(i) / 2048.0f; });
    // At 22050 Hz, input frame j lands on output frame 2j, so output frame k reads the file at k /
    // 2. Odd frames fall halfway between two file samples and take their mean. 0.05 s makes 2205
    // frames due, which is two blocks.
    Simulator::shared().micWavFile = wav;
    Microphone mic;
    ASSERT_TRUE(mic.start(collector()));
    RunLoop::main().runFor(0.05);
    const std::vector<int32_t> all = joined();
    ASSERT_GE(all.size(), 1024u);
    for (size_t k = 0; k < 1024; ++k) EXPECT_EQ(all[k], MicrophoneBlockCutter::toFixed(double(k) / 2 / 2048.0)) << k;
}

TEST_F(MicrophoneTest, AnUnreadableFileGivesSilenceNotACrash) {
    testsupport::TempDir dir;
    // A file that begins with "RIFF" but is not a valid sound file: the capture still starts and
    // delivers blocks, all of them zero.
    testsupport::writeFile(dir.file("bad.wav"), "RIFF not really");
    Simulator::shared().micWavFile = dir.file("bad.wav");
    Microphone mic;
    ASSERT_TRUE(mic.start(collector()));
    RunLoop::main().runFor(0.1);
    ASSERT_FALSE(blocks.empty());
    for (int32_t v : joined()) ASSERT_EQ(v, 0);
}

// ---- Permission and losing the input ----

TEST_F(MicrophoneTest, PermissionIsGrantedAtOnceWhenAnInputExists) {
    // The answers are collected without running the loop, so each request is answered before it
    // returns. Permission is granted while the simulated input exists, refused when it is gone,
    // and refused with the Absent backend even though the simulator offers an input again.
    std::vector<bool> answers;
    Microphone::requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    Simulator::shared().micAvailable = false;
    Microphone::requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    Microphone::setBackendChoice(MicrophoneBackendChoice::Absent);
    Simulator::shared().micAvailable = true;
    Microphone::requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
    // With Absent chosen, start returns false and the source is named "absent".
    Microphone absent;
    EXPECT_FALSE(absent.start(collector()));
    EXPECT_EQ(absent.sourceName(), "absent");
}

TEST_F(MicrophoneTest, LosingTheInputWhileCapturingInterruptsAndItsReturnEndsTheInterruption) {
    Microphone mic;
    ASSERT_TRUE(mic.start(collector()));
    RunLoop::main().runFor(0.1);
    // Losing the input while running stops the capture, sets inputLost and posts one "began"
    // interruption. All of this happens inside changed() itself, since nothing runs the loop in
    // between. No blocks follow while the input stays gone.
    Simulator::shared().micAvailable = false;
    Simulator::shared().changed("mic");
    EXPECT_FALSE(mic.isRunning());
    EXPECT_TRUE(Microphone::inputLost());
    ASSERT_EQ(interruptions.size(), 1u);
    EXPECT_EQ(interruptions[0][kAudioSessionInterruptionTypeKey].intValue(), kAudioSessionInterruptionBegan);
    blocks.clear();
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(blocks.empty());

    // Another change while it is still gone says nothing.
    Simulator::shared().micDecibels = 80;
    // A change while the input is still missing posts no second "began".
    Simulator::shared().changed("mic");
    EXPECT_EQ(interruptions.size(), 1u);

    // The input's return posts an "ended" interruption with the should-resume option and clears
    // inputLost; both events also reach the event log.
    Simulator::shared().micAvailable = true;
    Simulator::shared().changed("mic");
    ASSERT_EQ(interruptions.size(), 2u);
    EXPECT_EQ(interruptions[1][kAudioSessionInterruptionTypeKey].intValue(), kAudioSessionInterruptionEnded);
    EXPECT_EQ(interruptions[1][kAudioSessionInterruptionOptionKey].intValue(), kAudioSessionInterruptionShouldResume);
    EXPECT_FALSE(Microphone::inputLost());
    EXPECT_EQ(EventLog::shared().textsWithPrefix("audio-session interruption"),
              (std::vector<std::string>{"audio-session interruption began", "audio-session interruption ended should-resume"}));
}

// The capture was stopped and destroyed before the input went away, so losing and regaining the
// input posts no interruption and leaves inputLost false.
TEST_F(MicrophoneTest, AStoppedCaptureLosesNothing) {
    {
        Microphone mic;
        ASSERT_TRUE(mic.start(collector()));
        mic.stop();
    }
    Simulator::shared().micAvailable = false;
    Simulator::shared().changed("mic");
    Simulator::shared().micAvailable = true;
    Simulator::shared().changed("mic");
    EXPECT_TRUE(interruptions.empty());
    EXPECT_FALSE(Microphone::inputLost());
}

}  // namespace
