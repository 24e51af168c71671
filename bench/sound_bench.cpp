// The sound-level engine's capture path: one second of 44.1 kHz mono (43 blocks of 1024
// frames) through the block callback, as the capture thread runs it; beside it the same blocks
// with a logarithm per sample, the form the callback avoids.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/Decibel/DecibelCore.h"

namespace {

constexpr int kBlocks = 43;
constexpr int kFrames = 1024;

std::vector<int32_t> oneSecond() {
    std::vector<int32_t> v(size_t(kBlocks) * kFrames);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = int32_t(std::lround(3.0e6 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100) + 1.0e5 * std::sin(double(i))));
    return v;
}

void BM_EngineOneSecond(benchmark::State& state) {
    const std::vector<int32_t> samples = oneSecond();
    auto core = DecibelCore::sharedInstance();
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) core->decibelInputCallback(samples.data() + size_t(b) * kFrames, kFrames);
        benchmark::DoNotOptimize(core->currentValue());
    }
    DecibelCore::destroyInstance();
}
BENCHMARK(BM_EngineOneSecond)->Unit(benchmark::kMicrosecond);

void BM_PerSampleLogarithmOneSecond(benchmark::State& state) {
    const std::vector<int32_t> samples = oneSecond();
    for (auto _ : state) {
        double sum = 0;
        for (int b = 0; b < kBlocks; ++b)
            sum += decibelBlockLevelPerSample(samples.data() + size_t(b) * kFrames, kFrames, 0, false).peak;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PerSampleLogarithmOneSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
