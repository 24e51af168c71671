// The beat engine on the mixer's sample clock, without a screen: long runs rendered to memory
// in irregular blocks, the event sequences, stops, restarts and held touches.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "rhythm/Metronome/MetronomeBeatEngine.h"
#include "rhythm/Metronome/MetronomeBeatPicture.h"
#include "support/TestSupport.h"

namespace {

// Peaks of the fixture clicks: each beat kind is told by its first sample.
constexpr float kFirstPeak = 0.9f, kMainPeak = 0.6f, kSubPeak = 0.3f;

// Writes a 400-frame stereo float WAV whose first sample is the peak, so the detector in render()
// reads each kind's peak exactly. The 0.97^i decay is far below the 0.05 re-arm level long before
// the shortest gap used, about 3180 frames at 208 bpm with subdivision 4.
void writeClick(const std::string& path, float peak, int rate) {
    // The first sample is the peak; a fast decay to silence well within the shortest interval.
    std::vector<float> s;
    for (int i = 0; i < 400; ++i) {
        const float v = peak * std::pow(0.97f, float(i)) * (i % 2 ? 0.5f : 1.0f);
        s.push_back(v);
        s.push_back(v);
    }
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // Being a void helper, a failed assertion here only returns from writeClick; the test goes on.
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, s.data(), sf_count_t(s.size() / 2));
    sf_close(f);
}

// Frame index where a click starts, and the value of its first sample.
struct Onset {
    uint64_t frame;
    float peak;
};

// Stores each event with the mixer's heard-now frame at delivery, so timeliness can be compared
// with the event's own frame.
class Recorder : public MetronomeBeatEngineDelegate {
public:
    void metronomeEventHeard(const MetronomeBeatEvent& e) override {
        heard.push_back(e);
        heardAt.push_back(Mixer::shared().frameHeardNow());
    }
    std::vector<MetronomeBeatEvent> heard;
    std::vector<uint64_t> heardAt;
};

// Each test starts with a reset run loop on a ManualClock, a reset mixer and simulator, an empty
// sound cache and log, clicks for both rates in a temporary bundle, default settings and a rate of
// 44100.
class BeatEngine : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(100.0));
        Simulator::shared().reset();
        Mixer::shared().stopOutput();
        Mixer::shared().reset();
        SoundFiles::clearCache();
        EventLog::shared().clear();
        Files::makeDirectories(bundle.path() + "/metronome_beat");
        for (int rate : {44100, 48000}) {
            writeClick(bundle.path() + "/metronome_beat/first" + std::to_string(rate) + ".wav", kFirstPeak, rate);
            writeClick(bundle.path() + "/metronome_beat/main" + std::to_string(rate) + ".wav", kMainPeak, rate);
            writeClick(bundle.path() + "/metronome_beat/sub" + std::to_string(rate) + ".wav", kSubPeak, rate);
        }
        Paths::setBundle(bundle.path());
        gSettings = makeDefaultSettings();
        useRate(44100);
    }
    void TearDown() override {
        engine.stop();
        Mixer::shared().reset();
        SoundFiles::clearCache();
        RunLoop::main().reset();
        resetGlobals();
    }
    // Keeps the sound names in step with the mixer rate, for example "main48000.wav" at 48000.
    void useRate(int rate) {
        Mixer::shared().setSampleRate(rate);
        const std::string r = std::to_string(rate);
        gSettings.set(kSettingMetronomeSoundFirstBeat, Value("first" + r + ".wav"));
        gSettings.set(kSettingMetronomeSoundMainBeat, Value("main" + r + ".wav"));
        gSettings.set(kSettingMetronomeSoundSubBeat, Value("sub" + r + ".wav"));
    }
    // The tempo is stored as an integer, while meter and subdivision are stored as strings.
    void setBeat(int bpm, int meter, int subdivision) {
        gSettings.set(kSettingMetronomeBPM, Value(bpm));
        gSettings.set(kSettingMetronomeMeter, Value(std::to_string(meter)));
        gSettings.set(kSettingMetronomeSubdivision, Value(std::to_string(subdivision)));
    }
    // Renders `frames` in blocks of `block` (or irregular ones from `rng` when block is 0),
    // keeping the manual clock in step with the rendered frames; collects the onsets.
    void render(uint64_t frames, int block, std::mt19937* rng = nullptr) {
        const int rate = Mixer::shared().sampleRate();
        std::uniform_int_distribution<int> sizes(1, 8192);
        uint64_t done = 0;
        while (done < frames) {
            // A block size of 0 means sizes drawn uniformly from 1 to 8192 using rng.
            int n = block > 0 ? block : sizes(*rng);
            // The last block is cut so exactly `frames` frames are rendered.
            n = int(std::min<uint64_t>(uint64_t(n), frames - done));
            const uint64_t first = Mixer::shared().framesRendered();
            const std::vector<float> out = Mixer::shared().renderForTest(n);
            for (int i = 0; i < n; ++i) {
                const float v = out[2 * size_t(i)];
                // Only the left channel is read. An onset is a rise above 0.2 after a sample below
                // 0.05, which catches the 0.3 sub click and a half-volume 0.6 click while ignoring
                // the decay.
                if (v > 0.2f && last < 0.05f) onsets.push_back({first + uint64_t(i), v});
                // last carries over between blocks, so a click split across blocks is counted
                // once.
                last = v;
            }
            done += uint64_t(n);
            // The clock advances by exactly the rendered time, so the engine's timers fire in step
            // with the audio.
            RunLoop::main().runFor(double(n) / rate);
        }
    }
    std::vector<float> peaksOf(size_t count) const {
        std::vector<float> p;
        for (size_t i = 0; i < count && i < onsets.size(); ++i) p.push_back(onsets[i].peak);
        return p;
    }

    testsupport::TempDir bundle;
    Recorder recorder;
    // Members are initialized in declaration order, so recorder exists before the engine takes its
    // address.
    MetronomeBeatEngine engine{&recorder};
    std::vector<Onset> onsets;
    float last = 0;
};

struct LongRun {
    const char* name;
    int rate, bpm, subdivision;
};
void PrintTo(const LongRun& c, std::ostream* os) { *os << c.name; }

class BeatEngineLongRun : public BeatEngine, public ::testing::WithParamInterface<LongRun> {};

// 1234 frames are rendered before start, so the run's first event lands at frame 1234 rather than
// at zero.
TEST_P(BeatEngineLongRun, TenMinutesInIrregularBlocksKeepEveryOnsetWithinOneSample) {
    const LongRun& c = GetParam();
    useRate(c.rate);
    setBeat(c.bpm, 4, c.subdivision);
    std::mt19937 rng(c.bpm * 7 + c.rate);
    render(1234, 0, &rng);   // the run starts anywhere on the clock
    engine.start();
    const uint64_t f0 = engine.firstFrame();
    EXPECT_EQ(f0, 1234u);
    render(uint64_t(600) * uint64_t(c.rate), 0, &rng);

    // Frames per event: 60 × 48000 / (119 × 4) ≈ 6050.42 at 48k, and 2646000 / 832 ≈ 3180.29 at
    // 44.1k.
    const double interval = 60.0 * c.rate / (double(c.bpm) * c.subdivision);
    // Events whose offset k × interval lies within the rendered span. At 48k, 28800000 / 6050.42
    // is exactly 4760, so (N − 1) / interval floors to 4759 and 4760 events are expected. One
    // fewer is accepted.
    const size_t expected = size_t(std::floor((600.0 * c.rate - 1) / interval)) + 1;
    ASSERT_GE(onsets.size(), expected - 1);
    double worst = 0;
    for (size_t k = 0; k < onsets.size(); ++k) {
        // Each ideal frame is computed afresh from f0, so no rounding accumulates across ten
        // minutes.
        const double ideal = double(f0) + double(k) * interval;
        worst = std::max(worst, std::fabs(double(onsets[k].frame) - ideal));
        // A non-zero k modulo subdivision is a sub click. Otherwise beat k / subdivision is a
        // first beat every fourth beat (meter 4) and a main beat in between.
        const float want = k % c.subdivision ? kSubPeak : (k / c.subdivision) % 4 ? kMainPeak : kFirstPeak;
        ASSERT_FLOAT_EQ(onsets[k].peak, want) << "event " << k;
    }
    EXPECT_LE(worst, 1.0);
    EXPECT_EQ(Mixer::shared().lateVoiceCount(), 0u);
    // Every event is heard by the delegate once its frame has been rendered.
    ASSERT_GE(recorder.heard.size(), onsets.size() - 1);
    // The last heard event is not compared.
    for (size_t k = 0; k + 1 < recorder.heard.size(); ++k) {
        ASSERT_EQ(recorder.heard[k].frame, onsets[k].frame);
        // The delegate may hear an event at most one frame before that event's frame is rendered.
        ASSERT_GE(recorder.heardAt[k] + 1, recorder.heard[k].frame);   // at most a frame early
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, BeatEngineLongRun,
                         ::testing::Values(LongRun{"Bpm119x4At48k", 48000, 119, 4}, LongRun{"Bpm208x4At44k", 44100, 208, 4}),
                         [](const ::testing::TestParamInfo<LongRun>& i) { return std::string(i.param.name); });

// The design's event sequences: sounds, lit nodes and flash, by meter, subdivision and flash type.
struct Sequence {
    const char* name;
    int meter, subdivision;
    // Selects the flash mode passed to metronomeFlashFor.
    bool firstBeatOnly;
    const char* sounds;        // F first, M main, S sub
    const char* subNodes;      // lit subdivision node per event, b = blink
    const char* beatNodes;     // lit beat node per event, b = blink on the beat, - nothing
    const char* flashes;       // F flash, f fade, - none
};
void PrintTo(const Sequence& c, std::ostream* os) { *os << c.name; }

class BeatSequence : public BeatEngine, public ::testing::WithParamInterface<Sequence> {};

TEST_P(BeatSequence, SoundsNodesAndFlashFollowTheCounters) {
    const Sequence& c = GetParam();
    setBeat(120, c.meter, c.subdivision);
    engine.start();
    const size_t n = std::string(c.sounds).size();
    // At 120 bpm and 44100 a beat is 22050 frames. For example, Meter4Sub2 renders 10 × 11025 +
    // 100 frames in blocks of 512.
    render(uint64_t(double(n) * 22050 / c.subdivision) + 100, 512);
    ASSERT_GE(recorder.heard.size(), n);
    std::string sounds, subNodes, beatNodes, flashes;
    for (size_t k = 0; k < n; ++k) {
        const MetronomeBeatEvent& e = recorder.heard[k];
        sounds += e.kind == MetronomeBeatEvent::Kind::FirstBeat ? 'F' : e.kind == MetronomeBeatEvent::Kind::MainBeat ? 'M' : 'S';
        // Nodes and flash are derived from each event's counters with the same helpers the view
        // uses, not from the engine.
        const MetronomeNodes nodes = metronomeNodesFor(e.subdivCount, e.beatCount, c.subdivision, c.meter);
        subNodes += nodes.blinkSubdivision ? 'b' : char('0' + nodes.litSubdivision);
        beatNodes += nodes.blinkBeat ? 'b' : nodes.litBeat < 0 ? '-' : char('0' + nodes.litBeat);
        const MetronomeFlash f = metronomeFlashFor(c.firstBeatOnly, e.beatCount, e.subdivCount, c.subdivision, engine.subDuration());
        flashes += f.action == MetronomeFlash::Action::Flash ? 'F' : f.action == MetronomeFlash::Action::Fade ? 'f' : '-';
    }
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(subNodes, c.subNodes);
    EXPECT_EQ(beatNodes, c.beatNodes);
    EXPECT_EQ(flashes, c.flashes);
    // And the sound matches: one onset per event, of its kind.
    std::string heardPeaks;
    // Any peak that is neither the first nor the main peak maps to 'S', so the mapping depends on
    // the peaks passing through unchanged.
    for (float p : peaksOf(n)) heardPeaks += p == kFirstPeak ? 'F' : p == kMainPeak ? 'M' : 'S';
    EXPECT_EQ(heardPeaks, c.sounds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BeatSequence,
    ::testing::Values(
        Sequence{"Meter3Sub1", 3, 1, true, "FMMFMM", "bbbbbb", "012012", "F--F--"},
        Sequence{"Meter4Sub2EveryBeat", 4, 2, false, "FSMSMSMSFS", "0101010101", "0011223300", "FfFfFfFfFf"},
        Sequence{"Meter1Sub1", 1, 1, false, "FFFF", "bbbb", "bbbb", "FFFF"},
        Sequence{"Meter4Sub4EveryBeat", 4, 4, false, "FSSSMSSS", "01230123", "00001111", "Fff-Fff-"},
        Sequence{"Meter2Sub3FirstBeat", 2, 3, true, "FSSMSSF", "0120120", "0001110", "Fff---F"},
        Sequence{"Meter1Sub2FirstBeat", 1, 2, true, "FSFS", "0101", "b-b-", "FfFf"}),
    [](const ::testing::TestParamInfo<Sequence>& i) { return std::string(i.param.name); });

TEST_F(BeatEngine, FlashDurationsComeFromTheDesignsInterval) {
    // 208 with subdivision 4: 0.07212 s between events.
    setBeat(208, 4, 4);
    engine.start();
    EXPECT_NEAR(engine.subDuration(), 0.07212, 1e-5);
    const MetronomeFlash every = metronomeFlashFor(false, 1, 1, 4, engine.subDuration());
    EXPECT_EQ(every.action, MetronomeFlash::Action::Fade);
    // A fade on a subdivision event lasts three subdivisions.
    EXPECT_FLOAT_EQ(every.duration, engine.subDuration() * 3.0f);
    const MetronomeFlash first = metronomeFlashFor(true, 0, 2, 4, engine.subDuration());
    EXPECT_FLOAT_EQ(first.duration, engine.subDuration() * 3.0f);
    // With subdivision 1 and a 0.5 s interval, the flash lasts 0.25 s.
    EXPECT_FLOAT_EQ(metronomeFlashFor(true, 0, 0, 1, 0.5f).duration, 0.25f);
}

TEST_F(BeatEngine, NoSoundEventsStillCountAndShow) {
    for (const char* key : {kSettingMetronomeSoundFirstBeat, kSettingMetronomeSoundMainBeat, kSettingMetronomeSoundSubBeat})
        gSettings.set(key, Value("No sound"));
    setBeat(120, 3, 2);
    engine.start();
    render(44100 * 2, 1000);
    EXPECT_TRUE(onsets.empty());
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
    ASSERT_GE(recorder.heard.size(), 8u);
    // Meter 3, subdivision 2: events 0 and 1 belong to beat 0, 2 and 3 to beat 1, 4 and 5 to beat
    // 2, and event 6 wraps back to beat 0.
    EXPECT_EQ(recorder.heard[2].beatCount, 1);
    EXPECT_EQ(recorder.heard[6].beatCount, 0);
    EXPECT_TRUE(EventLog::shared().textsWithPrefix("sound play").empty());
}

TEST_F(BeatEngine, StopCancelsWhatHasNotStartedAndTheBarGoesOnAfterwards) {
    setBeat(120, 4, 1);
    engine.start();
    // Beats fall at frames 0, 22050 and 44100, all inside 44200.
    render(44100 + 100, 441);   // events 0, 1, 2 sounded
    ASSERT_EQ(onsets.size(), 3u);
    render(4000, 1000);
    EXPECT_FALSE(engine.pendingEvents().empty());
    // The fourth beat, at frame 66150, is already handed to the mixer but not yet reached at
    // 48200.
    EXPECT_EQ(Mixer::shared().voiceCount(), 1u);   // the fourth beat waits for its frame
    engine.stop();
    EXPECT_TRUE(engine.pendingEvents().empty());
    EXPECT_EQ(Mixer::shared().voiceCount(), 0u);
    render(44100, 441);
    EXPECT_EQ(onsets.size(), 3u);
    // The counters survive stop(), so the bar resumes on its fourth beat.
    EXPECT_EQ(engine.beatCount(), 3);   // the fourth beat comes next
    engine.start();
    render(200, 100);
    ASSERT_EQ(onsets.size(), 4u);
    EXPECT_FLOAT_EQ(onsets[3].peak, kMainPeak);
    // 44200 + 4000 + 44100 = 92300 frames rendered; the restart sounds at once at the current
    // frame.
    EXPECT_EQ(onsets[3].frame, 2u * 44100 + 4100);   // at once
    render(1000, 100);
    engine.stop();
    // Only after resetCounters does the next event become a first beat again.
    engine.resetCounters();
    engine.start();
    render(200, 100);
    ASSERT_EQ(onsets.size(), 5u);
    EXPECT_FLOAT_EQ(onsets[4].peak, kFirstPeak);
}

TEST_F(BeatEngine, ARestartWhileRunningKeepsTheNewIntervalFromTheLastEvent) {
    setBeat(60, 4, 1);
    engine.start();
    // At 60 bpm the interval is 44100 frames; the restart comes 11025 frames in.
    render(44100 / 4, 441);               // event 0 at 0; a quarter second later:
    setBeat(120, 4, 1);
    engine.start();                        // the new interval (0.5 s) has not passed yet
    render(44100, 441);
    ASSERT_GE(onsets.size(), 2u);
    // The new 22050-frame interval counts from the event at frame 0, not from the restart.
    EXPECT_EQ(onsets[1].frame, 22050u);
    EXPECT_FLOAT_EQ(onsets[1].peak, kMainPeak);   // the bar went on
    // Long after the last event: the first one comes at once.
    engine.stop();
    render(44100 * 3, 441);
    setBeat(200, 4, 1);
    engine.start();
    const uint64_t at = Mixer::shared().framesRendered();
    engine.start();                        // a second start with nothing new: no extra beat
    render(44100, 441);
    const auto first = std::find_if(onsets.begin(), onsets.end(), [&](const Onset& o) { return o.frame >= at; });
    ASSERT_NE(first, onsets.end());
    EXPECT_EQ(first->frame, at);
    for (auto it = first + 1; it != onsets.end(); ++it)
        EXPECT_GE(it->frame - (it - 1)->frame, 13230u - 1) << "at " << it->frame;
}

TEST_F(BeatEngine, TurningTheTempoUpWhilePlayingNeverCrowdsTheBeats) {
    setBeat(120, 4, 2);
    engine.start();
    std::mt19937 rng(5);
    for (int bpm = 120; bpm <= 208; ++bpm) {
        setBeat(bpm, 4, 2);
        engine.start();             // a drag step: the wheel stores the tempo and restarts the beat
        // 735 frames is 1/60 s at 44100.
        render(735, 0, &rng);       // about one screen frame (60 per second) later
    }
    render(44100, 0, &rng);
    // The tightest legal gap: 60 × 44100 / 416 ≈ 6360.6 frames, less one.
    const double minGap = 60.0 * 44100 / (208.0 * 2);
    ASSERT_GT(onsets.size(), 10u);
    for (size_t i = 1; i < onsets.size(); ++i)
        ASSERT_GE(double(onsets[i].frame - onsets[i - 1].frame), minGap - 1) << "onset " << i;
}

TEST_F(BeatEngine, TheBeatGoesOnWhileATouchIsHeld) {
    setBeat(120, 4, 1);
    RunLoop::main().setCurrentMode(RunLoopMode::Tracking);
    engine.start();
    // Three seconds at 120 bpm has onsets at 0, 22050, …, 110250, which makes six, all while in
    // tracking mode.
    render(44100 * 3, 1024);
    RunLoop::main().setCurrentMode(RunLoopMode::Default);
    EXPECT_EQ(onsets.size(), 6u);
    EXPECT_GE(recorder.heard.size(), 5u);
}

TEST_F(BeatEngine, AVolumeChangeReachesTheBeatsAlreadyHandedOver) {
    setBeat(120, 4, 1);
    engine.start();
    render(100, 100);
    gSettings.set(kSettingMetronomeVolume, Value(0.5f));
    engine.volumeChanged();
    render(44100, 441);
    ASSERT_GE(onsets.size(), 2u);
    // The change reaches a beat queued before it: 0.6 × 0.5 = 0.3, still above the 0.2 detection
    // level.
    EXPECT_FLOAT_EQ(onsets[1].peak, kMainPeak * 0.5f);
}

TEST_F(BeatEngine, StoredValuesOutOfRangeCannotStopTheBeat) {
    gSettings.set(kSettingMetronomeBPM, Value(0));
    gSettings.set(kSettingMetronomeMeter, Value("20"));
    // Tempo 0 falls back to 120, meter "20" falls back to 3, and subdivision "9" falls back to 1,
    // as the checks below show.
    gSettings.set(kSettingMetronomeSubdivision, Value("9"));
    engine.start();
    EXPECT_EQ(engine.tempo(), 120);  // a tempo of zero is none: the default
    EXPECT_EQ(engine.subdivision(), 1);
    render(44100 * 5, 4410);
    ASSERT_GE(onsets.size(), 4u);
    EXPECT_EQ(onsets[1].frame - onsets[0].frame, 22050u);   // 120 beats a minute
    EXPECT_FLOAT_EQ(onsets[3].peak, kFirstPeak);            // meter 3, the default
}

}  // namespace
