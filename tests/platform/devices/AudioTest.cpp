/*
 * Tests audio playback by writing small WAV files with libsndfile, playing them through
 * AudioPlayer on the shared Mixer, and checking the rendered frames, loops, gains, clamping,
 * resuming, format conversion and failure handling. SetUp resets every shared singleton the tests
 * touch, so no state carries over between tests. Mixer::renderForTest pulls frames synchronously,
 * while finish handlers and one-shot callbacks only arrive once the main run loop runs its pending
 * work. EventLog lines for play, stop and gain are compared as exact text.
 */
#include <gtest/gtest.h>

#include <sndfile.h>
#include <cmath>
#include "support/TestSupport.h"
#include "platform/devices/AudioPlayer.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

using testsupport::TempDir;

namespace {

// Writes float samples (interleaved) as a WAV file that round-trips exactly.
void writeWav(const std::string& path, const std::vector<float>& samples, int channels, int rate,
              int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    // Value-initialised, so every field other than the three set below is zero when sf_open reads
    // the struct in write mode.
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT in a void helper returns from the helper only; sf_strerror(nullptr) reports why the
    // open failed.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // The frame count is interleaved values divided by channels, so 2000 stereo values write 1000
    // frames; an odd trailing value would be dropped by the integer division.
    sf_writef_float(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
    sf_close(f);
}

// A stereo file of `frames` frames: left `l`, right `r`.
std::string constantWav(const TempDir& dir, const std::string& name, size_t frames, float l, float r) {
    std::vector<float> s;
    for (size_t i = 0; i < frames; ++i) {
        s.push_back(l);
        s.push_back(r);
    }
    std::string path = dir.file(name);
    writeWav(path, s, 2, 44100);
    return path;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        // A manual clock starting at 1000 s lets tests advance time only through runFor, with no
        // wall-clock dependence.
        RunLoop::main().setClock(std::make_shared<ManualClock>(1000.0));
        Simulator::shared().reset();
        // Output is stopped before the reset so no clock-driven rendering runs while voices are
        // cleared.
        Mixer::shared().stopOutput();
        Mixer::shared().reset();
        // Decoded data cached by earlier tests is not reused.
        SoundFiles::clearCache();
        EventLog::shared().clear();
        AudioSession::shared().reset();
        Log::setQuiet(true);
        // Clearing the log here makes Log::lines() count only this test's messages, which the
        // failure test relies on.
        Log::clear();
    }
    void TearDown() override {
        Mixer::shared().stopOutput();
        Mixer::shared().reset();
        RunLoop::main().reset();
    }
    // Frames [from, to) of a render all equal (l, r).
    static void expectFrames(const std::vector<float>& out, size_t from, size_t to, float l, float r) {
        for (size_t i = from; i < to; ++i) {
            ASSERT_FLOAT_EQ(out[2 * i], l) << "frame " << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], r) << "frame " << i;
        }
    }
    TempDir dir;
};

TEST_F(AudioTest, RendersAKnownFileAtAGainThenEnds) {
    auto path = constantWav(dir, "tone.wav", 1000, 0.5f, -0.25f);
    auto p = AudioPlayer::make(path);
    ASSERT_TRUE(p->prepareToPlay());
    // 1000 frames at 44100 Hz is about 0.02268 s.
    EXPECT_NEAR(p->duration(), 1000.0 / 44100, 1e-12);
    bool finished = false;
    p->setFinishedHandler([&](AudioPlayer&, bool ok) { finished = ok; });
    p->setVolume(0.5f);
    ASSERT_TRUE(p->play());
    EXPECT_TRUE(p->isPlaying());

    auto out = Mixer::shared().renderForTest(1200);
    // 0.5 and -0.25 at volume 0.5 give 0.25 and -0.125; the 200 frames after the file ends are
    // silence.
    expectFrames(out, 0, 1000, 0.25f, -0.125f);
    expectFrames(out, 1000, 1200, 0, 0);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(finished);           // reported on the main run loop
    RunLoop::main().runPending();
    EXPECT_TRUE(finished);
    EXPECT_EQ(p->currentTime(), 0);   // back to the start for the next play
    // The volume is written with two decimals, and no loops suffix is added when the loop count is
    // 0.
    EXPECT_EQ(EventLog::shared().texts(), std::vector<std::string>{"sound play " + path + " 0.50"});
}

TEST_F(AudioTest, LoopCounts) {
    auto path = constantWav(dir, "click.wav", 100, 0.5f, 0.5f);
    struct Case { int loops; size_t playedFrames; };
    // A loop count of 0 plays once (100 frames), 2 plays three times (300), and -1 repeats through
    // the whole 1000-frame render and is still playing.
    for (auto c : {Case{0, 100}, Case{2, 300}, Case{-1, 1000}}) {
        SCOPED_TRACE(c.loops);
        auto p = AudioPlayer::make(path);
        p->setNumberOfLoops(c.loops);
        p->play();
        auto out = Mixer::shared().renderForTest(1000);
        expectFrames(out, 0, c.playedFrames, 0.5f, 0.5f);
        expectFrames(out, c.playedFrames, 1000, 0, 0);
        EXPECT_EQ(p->isPlaying(), c.loops == -1);
        p->stop();
        expectFrames(Mixer::shared().renderForTest(10), 0, 10, 0, 0);
    }
    auto lines = EventLog::shared().texts();
    // lines[1] is the second case's play line, so the first case logged nothing when stop() was
    // called after it had already ended.
    EXPECT_EQ(lines[1], "sound play " + path + " 1.00 loops 2");
    EXPECT_EQ(lines.back(), "sound stop " + path);   // only the endless one was still playing
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound stop").size(), 1u);
}

TEST_F(AudioTest, GainChangesWhilePlayingAndVoicesMixAndClamp) {
    auto a = constantWav(dir, "a.wav", 1000, 0.4f, 0.4f);
    auto b = constantWav(dir, "b.wav", 1000, 0.75f, -0.75f);
    auto pa = AudioPlayer::make(a);
    pa->setVolume(0.5f);
    pa->play();
    // 0.4 at volume 0.5 gives 0.2.
    expectFrames(Mixer::shared().renderForTest(100), 0, 100, 0.2f, 0.2f);
    pa->setVolume(1.0f);
    expectFrames(Mixer::shared().renderForTest(100), 0, 100, 0.4f, 0.4f);
    pa->setVolume(1.0f);   // unchanged: not recorded again
    auto pb = AudioPlayer::make(b);
    pb->play();
    // Left is 0.4 + 0.75 = 1.15, clamped to 1.0; right is 0.4 - 0.75 = -0.35.
    expectFrames(Mixer::shared().renderForTest(100), 0, 100, 1.0f, -0.35f);  // 1.15 clamps to 1
    // Only the change while playing is logged: the volume set before play and the repeated 1.0 add
    // no gain line.
    EXPECT_EQ(EventLog::shared().textsWithPrefix("sound gain"), std::vector<std::string>{"sound gain " + a + " 1.00"});
}

TEST_F(AudioTest, OutputVolumeScalesTheMix) {
    auto a = constantWav(dir, "a.wav", 1000, 0.8f, 0.8f);
    auto p = AudioPlayer::make(a);
    p->play();
    // The simulator's output volume reaches AudioSession and scales the final mix: 0.8 × 0.25 =
    // 0.2.
    Simulator::shared().setOutputVolume(0.25);
    EXPECT_FLOAT_EQ(AudioSession::shared().outputVolume(), 0.25f);
    expectFrames(Mixer::shared().renderForTest(10), 0, 10, 0.2f, 0.2f);
    Simulator::shared().setOutputVolume(0);
    expectFrames(Mixer::shared().renderForTest(10), 0, 10, 0, 0);
}

TEST_F(AudioTest, StopKeepsThePlaceAndPlayResumes) {
    std::vector<float> ramp;
    for (int i = 0; i < 1000; ++i) {
        ramp.push_back(float(i) / 1000);
        ramp.push_back(-float(i) / 1000);
    }
    auto path = dir.file("ramp.wav");
    writeWav(path, ramp, 2, 44100);
    auto p = AudioPlayer::make(path);
    p->play();
    Mixer::shared().renderForTest(300);
    p->stop();
    EXPECT_FALSE(p->isPlaying());
    // stop() keeps the position at frame 300 instead of rewinding.
    EXPECT_NEAR(p->currentTime(), 300.0 / 44100, 1e-12);
    p->play();
    auto out = Mixer::shared().renderForTest(800);
    // Resuming at frame 300 gives 0.3; only 700 frames remain, so frame 699 holds sample 999
    // (0.999) and frame 700 onward is silence.
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_FLOAT_EQ(out[2 * 699], 0.999f);
    EXPECT_FLOAT_EQ(out[2 * 700], 0.0f);
}

TEST_F(AudioTest, MonoAndOtherRatesBecomeStereo44k) {
    std::vector<float> mono(500, 0.5f);
    auto path = dir.file("mono22k.wav");
    // 16-bit PCM is not exact, hence the 1e-4 tolerance below.
    writeWav(path, mono, 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    auto data = SoundFiles::load(path);
    ASSERT_NE(data, nullptr);
    // 500 frames at 22050 Hz become 999 frames at 44100 Hz, not 1000, and the mono channel is
    // copied to both sides.
    EXPECT_EQ(data->frames(), 999u);
    for (size_t i = 0; i < data->frames(); ++i) {
        ASSERT_NEAR(data->samples[2 * i], 0.5f, 1e-4);
        ASSERT_EQ(data->samples[2 * i], data->samples[2 * i + 1]);
    }
}

TEST_F(AudioTest, MissingAndCorruptFilesPlayNothingAndSayWhy) {
    // The explicit length of 24 is needed because the literal has embedded NUL bytes, which would
    // end a plain C-string construction early.
    testsupport::writeFile(dir.file("corrupt.wav"), std::string("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    testsupport::writeFile(dir.file("empty.mp3"), "");
    for (const std::string& path : {dir.file("missing.mp3"), dir.file("corrupt.wav"), dir.file("empty.mp3")}) {
        SCOPED_TRACE(path);
        auto p = AudioPlayer::make(path);
        EXPECT_FALSE(p->prepareToPlay());
        EXPECT_FALSE(p->play());
        EXPECT_FALSE(p->isPlaying());
        p->stop();
        p->setVolume(0.3f);
        int calls = 0;
        bool ok = true;
        // Even on failure the callback is deferred: it is not called until the run loop runs.
        AudioPlayer::playOneShot(path, 1.0f, [&](bool s) { ++calls; ok = s; });
        EXPECT_EQ(calls, 0);
        RunLoop::main().runPending();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(ok);
        SoundEffects::shared().playEffect(path);
    }
    // No one-shot is kept alive, no voice is added and nothing is recorded for any failed file.
    EXPECT_EQ(AudioPlayer::oneShotCount(), 0u);
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
    EXPECT_TRUE(EventLog::shared().texts().empty());
    // One line per file, not one per attempt.
    EXPECT_EQ(Log::lines().size(), 3u);
}

TEST_F(AudioTest, OneShotsAndEffectsOnTheClockWithoutADevice) {
    auto path = constantWav(dir, "beep.wav", 22050, 0.5f, 0.5f);   // 0.5 s
    // Without a device the mixer renders on the run-loop clock.
    EXPECT_EQ(Mixer::shared().start(false), Mixer::Output::Clock);
    // Capture keeps the mixed output for takeCaptured.
    Mixer::shared().setCapture(true);
    bool done = false;
    AudioPlayer::playOneShot(path, 1.0f, [&](bool ok) { done = ok; });
    SoundEffects::shared().setEffectsVolume(0.5f);
    SoundEffects::shared().playEffect(path);
    EXPECT_EQ(AudioPlayer::oneShotCount(), 1u);
    // 0.4 s is short of the 0.5 s sound; the next 0.2 s passes its end.
    RunLoop::main().runFor(0.4);
    EXPECT_FALSE(done);
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(done);
    EXPECT_EQ(AudioPlayer::oneShotCount(), 0u);
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
    auto captured = Mixer::shared().takeCaptured();
    ASSERT_GE(captured.size(), 22050u * 2);
    // The one-shot gives 0.5 × 1.0 and the effect gives 0.5 × 0.5, for 0.75.
    EXPECT_FLOAT_EQ(captured[0], 0.75f);          // both voices
    EXPECT_FLOAT_EQ(captured[2 * 22049], 0.75f);
    EXPECT_EQ(EventLog::shared().texts(),
              (std::vector<std::string>{"sound play " + path + " 1.00", "sound play " + path + " 0.50"}));
    // Nothing plays: the clock rendering stops, so an idle program has no timers.
    EXPECT_EQ(RunLoop::main().nextFireDate(), std::numeric_limits<double>::infinity());
}

TEST_F(AudioTest, AskingForADeviceWhereThereIsNoneDoesNotCrash) {
    auto path = constantWav(dir, "beep.wav", 441, 0.5f, 0.5f);
    auto out = Mixer::shared().start(true);
    // Asking for a device where none exists still gives a working output other than Manual, and
    // says which one.
    EXPECT_NE(out, Mixer::Output::Manual);
    EXPECT_FALSE(Mixer::shared().outputDescription().empty());
    auto p = AudioPlayer::make(path);
    EXPECT_TRUE(p->play());
    RunLoop::main().runFor(0.2);
    Mixer::shared().stopOutput();
    EXPECT_EQ(Mixer::shared().output(), Mixer::Output::Manual);
}

TEST_F(AudioTest, DestroyingAPlayingTrackSilencesIt) {
    auto path = constantWav(dir, "a.wav", 1000, 0.5f, 0.5f);
    {
        auto p = AudioPlayer::make(path);
        p->setNumberOfLoops(-1);
        p->play();
    }
    // The voice is gone once the player is destroyed, even though it was looping endlessly.
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
}

TEST_F(AudioTest, AudioSessionCategoriesAndErrors) {
    std::string error;
    EXPECT_TRUE(AudioSession::shared().setCategory(kAudioSessionCategoryPlayback, &error));
    EXPECT_EQ(AudioSession::shared().category(), "Playback");
    // An unknown category fails, and the error text names it.
    EXPECT_FALSE(AudioSession::shared().setCategory("Karaoke", &error));
    EXPECT_NE(error.find("Karaoke"), std::string::npos);
    // The injected failure affects only the next call, so the following setActive succeeds.
    AudioSession::shared().failNextCall("the device is busy");
    EXPECT_FALSE(AudioSession::shared().setActive(true, &error));
    EXPECT_EQ(error, "the device is busy");
    EXPECT_TRUE(AudioSession::shared().setActive(true, &error));
    EXPECT_TRUE(AudioSession::shared().isActive());
    // The failed calls add no event lines.
    EXPECT_EQ(EventLog::shared().texts(),
              (std::vector<std::string>{"audio-session category Playback", "audio-session active"}));
}

} // namespace
