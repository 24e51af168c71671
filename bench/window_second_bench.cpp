// One second of an instrument as the window shows it, in the program launched headless on the
// 4.7-inch phone at scale 2: the run loop on the manual clock, and a frame rendered and presented
// into an offscreen window's backing store whenever the window asks for one, at most one a
// display refresh (60 a second), as the desktop host schedules them. States: the seismometer
// recording, the plumb bob at rest, the metronome running upright and upside down. The CPU time of all threads per second
// of clock is the share of a core the frames and the instrument's own work take (core%, without
// the X server's side); the goals are 10 % busy and 1 % at rest (scripts/measure-cpu measures
// the whole program in a real window).
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "OpenInstrument.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/FramePresenter.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

// Under callgrind (--instr-atstart=no) only the measured seconds are counted, the same
// instructions run after run, where the CPU shares vary with the machine's load.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

constexpr double kRefresh = 1.0 / 60;

struct Program : OpenInstrument {
    QWindow target;
    std::unique_ptr<FramePresenter> presenter;
    bool pending = false;
    double lastFrameAt = -1;

    Program(int tool, const char* start, int orientation) : OpenInstrument("window-second", tool, 1) {
        if (orientation && !(session->run("orientation " + std::to_string(orientation)) && session->run("wait 1")))
            std::abort();
        if (start && !session->run(std::string("tap-view img=") + start)) std::abort();

        target.setSurfaceType(QSurface::RasterSurface);
        target.resize(375, 667);
        target.show();
        for (int i = 0; i < 100 && !target.isExposed(); ++i) QGuiApplication::processEvents();
        presenter = std::make_unique<FramePresenter>(&target);
        presenter->presentAll(window);
        // As the host does: a frame at the end of the pass that asked for it, or at the next
        // refresh when the last frame was less than one ago.
        window->setNeedsRenderHandler([this] {
            if (pending) return;
            pending = true;
            auto run = [this] {
                pending = false;
                lastFrameAt = RunLoop::main().now();
                presenter->renderAndPresent(window);
            };
            const double wait = lastFrameAt + kRefresh - RunLoop::main().now();
            if (wait > 2e-3)
                Timer::scheduled(wait, false, [run](Timer&) { RunLoop::main().performAtEndOfPass(run); },
                                 RunLoopMode::Common);
            else
                RunLoop::main().performAtEndOfPass(run);
        });
    }
    ~Program() {
        if (window) window->setNeedsRenderHandler(nullptr);
        presenter.reset();
    }
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// `span` seconds of clock an iteration, `settle` seconds after the instrument opened (or
// started), the device turned to `orientation` first unless it is 0. A fresh program each
// iteration where the first seconds after opening are the state (a filter still creeping to a
// held tilt), else one program for all.
void runSeconds(benchmark::State& state, int tool, const char* start, double settle, double span, bool fresh,
                int orientation = 0) {
    std::unique_ptr<Program> p;
    Window::FrameStats frames;
    unsigned long presented = 0;
    double cpu = 0, seconds = 0;
    for (auto _ : state) {
        if (!p || fresh) {
            state.PauseTiming();
            p.reset();
            p = std::make_unique<Program>(tool, start, orientation);
            RunLoop::main().runFor(settle);
            state.ResumeTiming();
        }
        const auto before = p->window->frameStats();
        const unsigned long presentedBefore = p->presenter->presented();
        const double cpuBefore = cpuSeconds();
        CALLGRIND_START_INSTRUMENTATION;
        RunLoop::main().runFor(span);
        CALLGRIND_STOP_INSTRUMENTATION;
        cpu += cpuSeconds() - cpuBefore;
        seconds += span;
        const auto& after = p->window->frameStats();
        frames.composed += after.composed - before.composed;
        frames.pixels += after.pixels - before.pixels;
        presented += p->presenter->presented() - presentedBefore;
    }
    state.counters["core%"] = 100 * cpu / seconds;
    state.counters["composed/s"] = double(frames.composed) / seconds;
    state.counters["presented/s"] = double(presented) / seconds;
    state.counters["pixels/frame"] = double(frames.pixels) / std::max(1.0, double(frames.composed));
}

// The recorder's paper moves and its trace is drawn at every sample.
void BM_SeismometerRecording(benchmark::State& state) { runSeconds(state, kToolSeismometer, nullptr, 5, 1, false); }
BENCHMARK(BM_SeismometerRecording)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Lying still (the simulator's flat device): the 5 s after the first half second, while the
// filter creeps to the held tilt and the bob follows it only by visible steps; after that no
// frame is asked for.
void BM_PlumbBobAtRest(benchmark::State& state) { runSeconds(state, kToolPlumbBob, nullptr, 0.5, 5, true); }
BENCHMARK(BM_PlumbBobAtRest)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

// The default tempo, 4 s a round: the beat nodes blink, the screen flashes at every bar's first
// beat and fades.
void BM_MetronomeRunning(benchmark::State& state) {
    runSeconds(state, kToolMetronome, "metronome_button_start.png", 5, 4, false);
}
BENCHMARK(BM_MetronomeRunning)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same round with the device upside down: the screen drawn half turned.
void BM_MetronomeRunningUpsideDown(benchmark::State& state) {
    runSeconds(state, kToolMetronome, "metronome_button_start.png", 5, 4, false, 2);
}
BENCHMARK(BM_MetronomeRunningUpsideDown)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
