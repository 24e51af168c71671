// Frame costs of the view compositor on the 4.7-inch phone screen at scale 2:
// a still frame, a composite with one 40-point view moving, and a full redraw of 40 views.
// Wall time and the CPU time of all threads (frames are painted on a pool thread).
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <cmath>
#include <cstdlib>

#include "Screen40.h"

namespace {

using benchscreen::Screen40;
using benchscreen::screen;

void BM_StillFrame(benchmark::State& state) {
    Screen40& s = screen();
    s.window->render();
    for (auto _ : state) benchmark::DoNotOptimize(s.window->render());
}
BENCHMARK(BM_StillFrame)->UseRealTime()->MeasureProcessCPUTime();

void BM_CompositeOneViewMoving(benchmark::State& state) {
    Screen40& s = screen();
    double x = 0;
    for (auto _ : state) {
        x = std::fmod(x + 1, 100);
        s.mover->setCenter(Point(60 + x, 300));
        benchmark::DoNotOptimize(s.window->render());
    }
}
BENCHMARK(BM_CompositeOneViewMoving)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_FullRedrawAndComposite(benchmark::State& state) {
    Screen40& s = screen();
    for (auto _ : state) {
        for (auto& v : s.views) v->setNeedsDisplay();
        benchmark::DoNotOptimize(s.window->render());
    }
}
BENCHMARK(BM_FullRedrawAndComposite)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
