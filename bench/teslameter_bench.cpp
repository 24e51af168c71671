// Frame costs of the teslameter on the 4.7-inch phone screen at scale 2, in the program
// launched headless: one sample with a full history (readouts, graph, paper, the start of the
// tape's slide) and one frame of the tape's slide (compositing the cached tapes only).
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Common/Globals.h"
#include "OpenInstrument.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "field/Teslameter/TeslameterData.h"
#include "field/Teslameter/TeslameterView.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

struct Program : OpenInstrument {
    TeslameterView* view = nullptr;

    Program() : OpenInstrument("teslameter", kToolTeslameter) {
        view = dynamic_cast<TeslameterView*>(app->toolView(kToolTeslameter));
        if (!view) std::abort();
        // A full history, then the sampling timer stops: the benchmark takes the samples.
        session->run("magnet 30 20 40");
        RunLoop::main().runFor(0.2 * 310);
        view->pause();
        window->render();
    }
};

Program& program() {
    static Program p;
    return p;
}

void BM_TeslameterSampleWithFullHistory(benchmark::State& state) {
    Program& p = program();
    LocationManager* heading = p.view->locationManager();
    heading->startUpdatingHeading();
    RunLoop::main().runFor(0.05);
    int i = 0;
    for (auto _ : state) {
        // A field wandering within one tape's range: each sample slides the tape.
        Simulator::shared().magneticField = {30 + 20 * std::sin(i * 0.3), 20, 40};
        ++i;
        state.PauseTiming();
        RunLoop::main().runFor(0.05);  // the reading arrives
        state.ResumeTiming();
        p.view->displayData();
        benchmark::DoNotOptimize(p.window->render());
    }
    heading->stopUpdatingHeading();
}
BENCHMARK(BM_TeslameterSampleWithFullHistory)->Unit(benchmark::kMillisecond);

void BM_TeslameterTapeSlideFrame(benchmark::State& state) {
    Program& p = program();
    double v = 60;
    int frame = 0;
    for (auto _ : state) {
        if (frame % 15 == 0) {
            // A new slide every quarter second, as the samples bring them.
            state.PauseTiming();
            gTeslameterPreviousValue = static_cast<float>(v);
            v = v == 60 ? 120 : 60;
            gTeslameterCurrentValue = static_cast<float>(v);
            p.view->tape()->danceWithValue();
            p.window->render();
            state.ResumeTiming();
        }
        ++frame;
        RunLoop::main().runFor(1.0 / 60);
        benchmark::DoNotOptimize(p.window->render());
    }
}
BENCHMARK(BM_TeslameterTapeSlideFrame)->Unit(benchmark::kMillisecond);

}  // namespace
