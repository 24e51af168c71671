// A window frame end to end: render the 40-view screen (375 x 667 points at scale 2) and present
// it into the backing store of an offscreen window at zoom 1, as the desktop host does. Cases:
// nothing changed, one 40-point view moved, the full screen. Wall time and the CPU time of all
// threads per frame.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include "Screen40.h"
#include "platform/host/FramePresenter.h"

namespace {

struct Presenting {
    QWindow target;
    std::unique_ptr<FramePresenter> presenter;
    benchscreen::Screen40& s = benchscreen::screen();

    Presenting() {
        target.setSurfaceType(QSurface::RasterSurface);
        target.resize(375, 667);
        target.show();
        for (int i = 0; i < 100 && !target.isExposed(); ++i) QGuiApplication::processEvents();
        presenter = std::make_unique<FramePresenter>(&target);
        presenter->presentAll(s.window.get());
    }
};

Presenting& presenting() {
    static Presenting p;
    return p;
}

void BM_PresentNothingChanged(benchmark::State& state) {
    Presenting& p = presenting();
    for (auto _ : state) benchmark::DoNotOptimize(p.presenter->renderAndPresent(p.s.window.get()));
}
BENCHMARK(BM_PresentNothingChanged)->UseRealTime()->MeasureProcessCPUTime();

void BM_PresentOneViewMoved(benchmark::State& state) {
    Presenting& p = presenting();
    double x = 0;
    for (auto _ : state) {
        x = std::fmod(x + 1, 100);
        p.s.mover->setCenter(Point(60 + x, 300));
        benchmark::DoNotOptimize(p.presenter->renderAndPresent(p.s.window.get()));
    }
}
BENCHMARK(BM_PresentOneViewMoved)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The full-screen gradient under everything changes: all 40 views composed from their caches,
// every pixel presented.
void BM_PresentFullScreen(benchmark::State& state) {
    Presenting& p = presenting();
    bool dim = false;
    for (auto _ : state) {
        dim = !dim;
        p.s.views[0]->setAlpha(dim ? 0.98 : 1.0);
        benchmark::DoNotOptimize(p.presenter->renderAndPresent(p.s.window.get()));
    }
}
BENCHMARK(BM_PresentFullScreen)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
