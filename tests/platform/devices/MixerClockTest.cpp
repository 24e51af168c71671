// The mixer's sample clock: voices at exact output frames, cancelling, the rate, the frame heard
// now and recordings of the output.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Paths.h"
#include "support/FileFaults.h"
#include "support/TestSupport.h"

namespace {

// A click whose first sample is its peak, then a short decay.
std::shared_ptr<const SoundData> click(int rate = 44100, size_t frames = 64) {
    // Interleaved stereo with both channels equal to 0.5 * 0.8^i: 0.5, 0.4, 0.32 and so on.
    auto s = std::make_shared<SoundData>();
    s->rate = rate;
    for (size_t i = 0; i < frames; ++i) {
        const float v = 0.5f * std::pow(0.8f, float(i));
        s->samples.push_back(v);
        s->samples.push_back(v);
    }
    return s;
}

// Frames where the left channel rises from silence.
std::vector<size_t> onsets(const std::vector<float>& out) {
    std::vector<size_t> found;
    // A frame counts when its left sample is above 0.4 and the frame before it is below 0.01 or
    // does not exist. The later frames of a click follow a loud frame, so each click yields one
    // onset, at its first frame.
    for (size_t i = 0; i < out.size() / 2; ++i)
        if (out[2 * i] > 0.4f && (i == 0 || out[2 * (i - 1)] < 0.01f)) found.push_back(i);
    return found;
}

struct Wav {
    SF_INFO info{};
    std::vector<short> samples;
};
// If the file cannot be opened, the result has zeroed info and no samples, so the checks on it
// fail instead of crashing.
Wav readWav(const std::string& path) {
    Wav w;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &w.info);
    if (!f) return w;
    w.samples.resize(size_t(w.info.frames) * size_t(w.info.channels));
    sf_readf_short(f, w.samples.data(), w.info.frames);
    sf_close(f);
    return w;
}

class MixerClock : public ::testing::Test {
protected:
    // Each test starts with the run loop on a manual clock at 500.0, the output stopped before the
    // mixer is reset, and the sound-file cache cleared.
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(500.0));
        Simulator::shared().reset();
        Mixer::shared().stopOutput();
        Mixer::shared().reset();
        SoundFiles::clearCache();
        Log::setQuiet(true);
    }
    void TearDown() override {
        Mixer::shared().stopOutput();
        Mixer::shared().reset();
        SoundFiles::clearCache();
        RunLoop::main().reset();
    }
    Mixer& mixer() { return Mixer::shared(); }
    // Renders consecutive blocks of the given frame counts and joins their interleaved stereo
    // output, so index 2 * f is frame f's left sample however the blocks fall.
    std::vector<float> renderBlocks(const std::vector<int>& blocks) {
        std::vector<float> all;
        for (int n : blocks) {
            auto b = mixer().renderForTest(n);
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    }
    testsupport::TempDir dir;
};

TEST_F(MixerClock, AVoiceStartsAtItsExactFrameInsideWhicheverBlockHoldsIt) {
    struct Case { uint64_t frame; };
    // The blocks total 8833 frames and cover frames 0-99, 100, 101-137, 138-637, 638-8829 and
    // 8830-8832. The tested frames sit on the first and last frames of these blocks, and one lies
    // inside a block.
    const std::vector<int> blocks = {100, 1, 37, 500, 8192, 3};
    for (uint64_t frame : {uint64_t(0), uint64_t(99), uint64_t(100), uint64_t(101), uint64_t(137), uint64_t(600),
                           uint64_t(637), uint64_t(8829)}) {
        SCOPED_TRACE(frame);
        mixer().reset();
        ASSERT_NE(mixer().playAtFrame(click(), 1.0f, frame), 0u);
        const auto out = renderBlocks(blocks);
        EXPECT_EQ(onsets(out), std::vector<size_t>{size_t(frame)});
        EXPECT_FLOAT_EQ(out[2 * frame], 0.5f);
        EXPECT_EQ(mixer().lateVoiceCount(), 0u);
        // reset sets the rendered count back to 0, so each pass counts the same 8833 frames.
        EXPECT_EQ(mixer().framesRendered(), 8833u);
        EXPECT_EQ(mixer().frameHeardNow(), 8833u);   // nothing buffered without a device
    }
}

TEST_F(MixerClock, EveryEventSoundsOnItsOwnVoiceEvenWhileTheLastStillRings) {
    // 6000 frames ring far past the 2000-frame spacing. Each event still reaches 0.49 at its own
    // frame because it sounds on a new voice rather than restarting the ringing one.
    auto longClick = click(44100, 6000);   // rings longer than the spacing
    for (uint64_t f : {1000, 3000, 5000, 7000}) mixer().playAtFrame(longClick, 1.0f, f);
    const auto out = renderBlocks({2500, 2500, 2500, 2500});
    for (uint64_t f : {1000, 3000, 5000, 7000}) EXPECT_GT(out[2 * f], 0.49f) << f;
}

TEST_F(MixerClock, AFrameAlreadyRenderedStartsAtOnceAndCountsLate) {
    mixer().renderForTest(1000);
    // Frame 400 is already behind the 1000 rendered frames, so the voice starts on the first frame
    // of the next render and is counted late.
    mixer().playAtFrame(click(), 1.0f, 400);
    const auto out = mixer().renderForTest(100);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(mixer().lateVoiceCount(), 1u);
}

TEST_F(MixerClock, OnlyAVoiceNotYetStartedCanBeCancelled) {
    const auto later = mixer().playAtFrame(click(), 1.0f, 5000);
    const auto soon = mixer().playAtFrame(click(), 1.0f, 10);
    EXPECT_TRUE(mixer().isPlaying(later));
    EXPECT_FALSE(mixer().hasStarted(later));
    // 20 frames take in frame 10, so soon has started and can no longer be cancelled. later, at
    // frame 5000, can be cancelled exactly once, and no onset appears in the next 6000 frames.
    mixer().renderForTest(20);   // `soon` is sounding
    EXPECT_TRUE(mixer().hasStarted(soon));
    EXPECT_FALSE(mixer().cancel(soon));
    EXPECT_TRUE(mixer().cancel(later));
    EXPECT_FALSE(mixer().cancel(later));
    EXPECT_FALSE(mixer().isPlaying(later));
    const auto out = mixer().renderForTest(6000);
    EXPECT_TRUE(onsets(out).empty());
}

TEST_F(MixerClock, TheClockCountsFramesThroughSilenceAndPlacesVoicesAgainstIt) {
    // start(false) gives the clock output, which counts frames by the run-loop clock: one second
    // gives 44100 frames heard, while nothing is rendered and no timer stays scheduled.
    ASSERT_EQ(mixer().start(false), Mixer::Output::Clock);
    RunLoop::main().runFor(1.0);   // nothing plays: no rendering, but the clock runs on
    EXPECT_EQ(mixer().frameHeardNow(), 44100u);
    EXPECT_EQ(RunLoop::main().nextFireDate(), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(mixer().startRecording(dir.file("out.wav")));
    // earliestStartFrame is the frame heard now, 44100, so the click lands 4410 frames (0.1 s)
    // into the recording.
    const uint64_t at = mixer().earliestStartFrame() + 4410;
    EXPECT_EQ(at, 44100u + 4410u);
    mixer().playAtFrame(click(), 1.0f, at);
    RunLoop::main().runFor(0.5);
    ASSERT_TRUE(mixer().stopRecording());
    EXPECT_FALSE(mixer().isRecording());
    const Wav w = readWav(dir.file("out.wav"));
    EXPECT_EQ(w.info.samplerate, 44100);
    EXPECT_EQ(w.info.channels, 2);
    EXPECT_EQ(w.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 0.5 s at 44100 Hz is 22050 frames of 16-bit stereo. The click's first sample, 0.5, becomes
    // lround(16383.5) = 16384.
    EXPECT_EQ(w.info.frames, 22050);
    ASSERT_EQ(w.samples.size(), 22050u * 2);
    EXPECT_EQ(w.samples[2 * 4409], 0);
    EXPECT_EQ(w.samples[2 * 4410], short(std::lround(0.5f * 32767)));
    // After stopping, the temporary .part file is gone or empty.
    EXPECT_FALSE(testsupport::readFile(dir.file("out.wav.part")).size());
    // Silent and not recording: the clock output goes idle again.
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(RunLoop::main().nextFireDate(), std::numeric_limits<double>::infinity());
    // The clock kept counting through 1.0 + 0.5 + 0.2 seconds: 1.7 * 44100 = 74970 frames.
    EXPECT_EQ(mixer().frameHeardNow(), uint64_t(std::llround(1.7 * 44100)));
}

TEST_F(MixerClock, ARecordingOfSilenceIsAsLongAsTheTimeItRan) {
    mixer().start(false);
    RunLoop::main().runFor(0.3);
    ASSERT_TRUE(mixer().startRecording(dir.file("quiet.wav")));
    RunLoop::main().runFor(2.25);
    ASSERT_TRUE(mixer().stopRecording());
    const Wav w = readWav(dir.file("quiet.wav"));
    // 2.25 s gives 99225 frames, counted from the start of the recording rather than from the
    // mixer's start 0.3 s earlier.
    EXPECT_EQ(w.info.frames, sf_count_t(std::llround(2.25 * 44100)));
    for (short s : w.samples) ASSERT_EQ(s, 0);
    std::string why;
    EXPECT_FALSE(mixer().stopRecording(&why));
    EXPECT_EQ(why, "no recording is running");
    // A folder that does not exist makes start fail with a reason containing "cannot write".
    EXPECT_FALSE(mixer().startRecording(dir.file("no/such/folder/x.wav"), &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos);
}

// A write that fails (a full disk) ends the take at once: the temporary goes, the file keeps
// the earlier take byte for byte, a log line says so, and the failure is told once.
TEST_F(MixerClock, AFailedWriteEndsTheRecordingAndTheFileKeepsTheEarlierTake) {
    mixer().start(false);
    const std::string take = dir.file("take.wav");
    ASSERT_TRUE(mixer().startRecording(take));
    RunLoop::main().runFor(1.0);
    ASSERT_TRUE(mixer().stopRecording());
    const std::string earlier = testsupport::readFile(take);
    // A 44-byte header plus 4 bytes a frame for two 16-bit channels: 44 + 176400 = 176444 bytes
    // for one second.
    ASSERT_EQ(earlier.size(), 44u + 44100u * 4);
    Log::clear();
    {
        // The size limit holds only within this block. 100000 bytes hold about 24989 frames, so a
        // write fails early in the two seconds, and recording has ended before the block closes.
        testsupport::FileSizeLimit full(100000);  // half a second of the take
        ASSERT_TRUE(mixer().startRecording(take));
        RunLoop::main().runFor(2.0);
        EXPECT_FALSE(mixer().isRecording());
    }
    EXPECT_EQ(testsupport::readFile(take), earlier);
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{"take.wav"});
    // runPending runs anything still posted to the main loop before the log is searched.
    RunLoop::main().runPending();
    bool logged = false;
    for (const std::string& l : Log::lines()) logged = logged || l.find("Audio: the recording to " + take + " failed") != std::string::npos;
    EXPECT_TRUE(logged);
    std::string why;
    EXPECT_FALSE(mixer().stopRecording(&why));
    EXPECT_EQ(why.rfind("the recording to " + take + " failed after 0.", 0), 0u) << why;
    // The reason carries the system text for EFBIG, the error the limited write met.
    EXPECT_NE(why.find("(" + std::string(std::strerror(EFBIG)) + "); the file was left as it was"), std::string::npos) << why;
    EXPECT_FALSE(mixer().stopRecording(&why));
    EXPECT_EQ(why, "no recording is running");
    // Once stopRecording has reported the failure, none is left to take.
    EXPECT_EQ(mixer().takeRecordingFailure(), "");
    // With room again, a take is written whole.
    ASSERT_TRUE(mixer().startRecording(take));
    RunLoop::main().runFor(0.5);
    ASSERT_TRUE(mixer().stopRecording());
    // 0.5 s is 22050 frames: 44 + 88200 = 88244 bytes.
    EXPECT_EQ(Files::size(take), 44 + 22050 * 4);
}

TEST_F(MixerClock, At48kHzFramesSoundsAndRecordingsAreAt48kHz) {
    // A file at 44.1 kHz, converted when the mixer runs at 48 kHz.
    const std::string path = dir.file("tone.wav");
    {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<float> s(4410, 0.25f);
        sf_writef_float(f, s.data(), sf_count_t(s.size()));
        sf_close(f);
    }
    // After setSampleRate, files load at 48000 Hz: 0.1 s of 44.1 kHz audio becomes about 4800
    // frames, within 2 to allow for the converter's edges.
    mixer().setSampleRate(48000);
    EXPECT_EQ(mixer().sampleRate(), 48000);
    auto sound = SoundFiles::load(path);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->rate, 48000);
    EXPECT_NEAR(sound->duration(), 0.1, 0.001);
    EXPECT_NEAR(double(sound->frames()), 4800, 2);
    // A sound made at another rate is converted as it is played.
    mixer().playAtFrame(click(44100, 4410), 1.0f, 1000);
    // A click made at 44100 Hz still starts exactly at output frame 1000.
    const auto out = mixer().renderForTest(8000);
    EXPECT_EQ(onsets(out), std::vector<size_t>{1000});

    mixer().start(false);
    ASSERT_TRUE(mixer().startRecording(dir.file("48k.wav")));
    RunLoop::main().runFor(1.0);
    ASSERT_TRUE(mixer().stopRecording());
    const Wav w = readWav(dir.file("48k.wav"));
    EXPECT_EQ(w.info.samplerate, 48000);
    // One second of the clock at 48 kHz records 48000 frames.
    EXPECT_EQ(w.info.frames, 48000);
    mixer().reset();
    // reset also returns the rate to 44100.
    EXPECT_EQ(mixer().sampleRate(), 44100);
}

}  // namespace
