// The metronome's beat on the mixer: ten minutes rendered in irregular blocks of 1 to 8192
// frames at 44.1 and 48 kHz, for tempos at both ends of the wheel and every subdivision.
// Reports the worst distance of an onset from F0 + k x 60R/(T S) in samples (goal <= 1), the
// voices that started late (goal 0) and the mixing cost per second of audio.
#include <benchmark/benchmark.h>

#include <sndfile.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/Mixer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "rhythm/Metronome/MetronomeBeatEngine.h"

namespace {

// A bundle folder with a click whose first sample is its peak, at both rates.
const std::string& fixtureBundle() {
    // The lambda runs once per process. If mkdtemp fails, the files go under /tmp itself, and a
    // file that sf_open cannot create is skipped silently.
    static std::string dir = [] {
        char tmpl[] = "/tmp/metronome_bench_XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        Files::makeDirectories(d + "/metronome_beat");
        for (int rate : {44100, 48000}) {
            std::vector<float> s;
            for (int i = 0; i < 300; ++i) {
                // The click falls below 0.5 at frame 12 and below 0.05 at frame 68. The onset
                // detector therefore re-arms long before the shortest interval, about 3180 samples
                // at 44.1 kHz and 208 x 4.
                const float v = 0.8f * std::pow(0.96f, float(i));
                s.push_back(v);
                s.push_back(v);
            }
            SF_INFO info{};
            info.channels = 2;
            info.samplerate = rate;
            info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
            const std::string path = d + "/metronome_beat/click" + std::to_string(rate) + ".wav";
            SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
            if (f) {
                sf_writef_float(f, s.data(), sf_count_t(s.size() / 2));
                sf_close(f);
            }
        }
        return d;
    }();
    return dir;
}

void BM_TenMinutes(benchmark::State& state, int rate, int bpm, int subdivision) {
    Log::setQuiet(true);
    Paths::setBundle(fixtureBundle());
    double worst = 0, late = 0, renderSeconds = 0, audioSeconds = 0;
    for (auto _ : state) {
        // Each iteration resets the run loop, gives it a new manual clock at 0, stops and resets
        // the mixer and replaces every setting, so nothing from an earlier case carries over.
        RunLoop::main().reset();
        RunLoop::main().setClock(std::make_shared<ManualClock>(0.0));
        Mixer& mixer = Mixer::shared();
        mixer.stopOutput();
        mixer.reset();
        mixer.setSampleRate(rate);
        gSettings = Value::dictionary();
        const std::string click = "click" + std::to_string(rate) + ".wav";
        for (const char* key : {kSettingMetronomeSoundFirstBeat, kSettingMetronomeSoundMainBeat, kSettingMetronomeSoundSubBeat})
            gSettings.set(key, Value(click));
        gSettings.set(kSettingMetronomeBPM, Value(bpm));
        gSettings.set(kSettingMetronomeMeter, Value("4"));
        gSettings.set(kSettingMetronomeSubdivision, Value(std::to_string(subdivision)));
        gSettings.set(kSettingMetronomeVolume, Value(1.0f));

        EventLog::shared().clear();
        MetronomeBeatEngine engine;
        engine.start();
        const uint64_t f0 = engine.firstFrame();
        // The interval is the ideal number of samples between onsets. For example, 40 bpm at 44.1
        // kHz with no subdivision gives 66150, and 208 x 4 at 48 kHz gives about 3461.5.
        const double interval = 60.0 * rate / (double(bpm) * subdivision);
        // Seeded from the case's parameters, so a case gets the same block sizes on every run.
        std::mt19937 rng(unsigned(bpm * 31 + subdivision * 7 + rate));
        std::uniform_int_distribution<int> sizes(1, 8192);
        std::vector<float> out(8192 * 2);
        const uint64_t total = uint64_t(600) * uint64_t(rate);
        uint64_t done = 0, k = 0;
        float last = 0;
        double maxOff = 0;
        std::chrono::duration<double> mixing{0};
        while (done < total) {
            const int n = int(std::min<uint64_t>(uint64_t(sizes(rng)), total - done));
            const auto t0 = std::chrono::steady_clock::now();
            mixer.render(out.data(), n);
            mixing += std::chrono::steady_clock::now() - t0;
            for (int i = 0; i < n; ++i) {
                const float v = out[2 * size_t(i)];
                // An onset is a rising edge on the left channel: above 0.5 right after a sample
                // below 0.05. last carries over between blocks, so an edge at a block boundary is
                // still found.
                if (v > 0.5f && last < 0.05f) {
                    // The k-th ideal onset is computed from f0 each time rather than summed, so
                    // rounding does not build up over ten minutes.
                    const double ideal = double(f0) + double(k) * interval;
                    maxOff = std::max(maxOff, std::fabs(double(done + uint64_t(i)) - ideal));
                    ++k;
                }
                last = v;
            }
            done += uint64_t(n);
            // Advancing the manual clock by the block's length keeps run-loop time equal to the
            // audio rendered; for example, 4410 frames at 44.1 kHz move it by 0.1 s.
            RunLoop::main().runFor(double(n) / rate);
        }
        engine.stop();
        worst = std::max(worst, maxOff);
        late += double(mixer.lateVoiceCount());
        renderSeconds += mixing.count();
        audioSeconds += 600;
        // Only the render calls are timed; with manual time, detection and run-loop time are left
        // out.
        state.SetIterationTime(mixing.count());
        benchmark::DoNotOptimize(k);
    }
    state.counters["worst_offset_samples"] = worst;
    state.counters["late_voices"] = late;
    // For example, 0.3 s of mixing for 600 s of audio reports 500.
    state.counters["mix_us_per_audio_s"] = 1e6 * renderSeconds / audioSeconds;
    Mixer::shared().reset();
}

void registerAll() {
    // 2 rates x 6 tempos x 4 subdivisions give 48 cases, named like TenMinutes/48000Hz/208x4, and
    // each runs once.
    for (int rate : {44100, 48000})
        for (int bpm : {40, 41, 119, 173, 207, 208})
            for (int s = 1; s <= 4; ++s)
                benchmark::RegisterBenchmark(
                    ("TenMinutes/" + std::to_string(rate) + "Hz/" + std::to_string(bpm) + "x" + std::to_string(s)).c_str(),
                    [rate, bpm, s](benchmark::State& st) { BM_TenMinutes(st, rate, bpm, s); })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
