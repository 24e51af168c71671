// Frame costs of the compass and the altimeter on the 4.7-inch phone screen at scale 2, in the
// program launched headless: a heading update (labels rewritten, the face's turn begun), a
// frame of the face's turn, a step of the glow's pulse (compositing only), and an altitude
// update (labels, ring and hand turned).
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "OpenInstrument.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "field/Altimeter/AltimeterView.h"
#include "field/Compass/CompassView.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

struct Program : OpenInstrument {
    explicit Program(int tool) : OpenInstrument("field", tool) { window->render(); }
};

void BM_CompassHeadingUpdate(benchmark::State& state) {
    Program p(kToolCompass);
    auto* view = dynamic_cast<CompassView*>(p.app->toolView(kToolCompass));
    if (!view) std::abort();
    Heading h;
    int i = 0;
    for (auto _ : state) {
        h.magneticHeading = h.trueHeading = (i * 7) % 360;
        ++i;
        view->locationManagerDidUpdateHeading(*view->locationManager(), h);
        benchmark::DoNotOptimize(p.window->render());
        state.PauseTiming();
        RunLoop::main().runFor(0.3);  // the turn ends
        p.window->render();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompassHeadingUpdate)->Unit(benchmark::kMillisecond);

// A frame of the face's turn: a heading every 15 frames (a 20 Hz compass turning by 5 degrees a
// sample keeps the turn going), the frames between only composite the turning face. The glow
// is held still, so only the turn is measured. CPU time counts every thread (frames are painted
// on a pool thread).
void BM_CompassTurnFrame(benchmark::State& state) {
    Program p(kToolCompass);
    auto* view = dynamic_cast<CompassView*>(p.app->toolView(kToolCompass));
    if (!view) std::abort();
    view->glowView()->setHidden(true);
    Heading h;
    int frame = 0;
    for (auto _ : state) {
        if (frame % 15 == 0) {
            state.PauseTiming();
            h.magneticHeading = h.trueHeading = (frame / 3) % 360;
            view->locationManagerDidUpdateHeading(*view->locationManager(), h);
            p.window->render();
            state.ResumeTiming();
        }
        ++frame;
        RunLoop::main().runFor(1.0 / 60);
        benchmark::DoNotOptimize(p.window->render());
    }
    state.counters["pixels/frame"] = benchmark::Counter(double(p.window->frameStats().pixels) /
                                                        double(std::max(1ul, p.window->frameStats().composed)));
}
BENCHMARK(BM_CompassTurnFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A step of the glow's pulse at rest: the time to the next step, then the frame (the arrow's
// rectangle composed).
void BM_CompassGlowFrame(benchmark::State& state) {
    Program p(kToolCompass);
    auto* view = dynamic_cast<CompassView*>(p.app->toolView(kToolCompass));
    if (!view) std::abort();
    const auto before = p.window->frameStats();
    for (auto _ : state) {
        state.PauseTiming();
        RunLoop::main().runFor(1.0 / CompassView::kGlowStepsPerSecond);
        state.ResumeTiming();
        benchmark::DoNotOptimize(p.window->render());
    }
    const auto& after = p.window->frameStats();
    state.counters["pixels/frame"] =
        benchmark::Counter(double(after.pixels - before.pixels) / double(std::max(1ul, after.composed - before.composed)));
}
BENCHMARK(BM_CompassGlowFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_AltimeterAltitudeUpdate(benchmark::State& state) {
    Program p(kToolAltimeter);
    auto* view = dynamic_cast<AltimeterView*>(p.app->toolView(kToolAltimeter));
    if (!view) std::abort();
    Location l;
    l.latitude = 45.9;
    l.longitude = 6.8;
    l.verticalAccuracy = 5;
    int i = 0;
    for (auto _ : state) {
        l.altitude = 900 + (i % 40) * 7;
        ++i;
        view->locationManagerDidUpdateLocations(*view->locationManager(), {l});
        benchmark::DoNotOptimize(p.window->render());
        state.PauseTiming();
        RunLoop::main().runFor(1.0);
        p.window->render();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AltimeterAltitudeUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
