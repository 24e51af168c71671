// One second of a running stopwatch in the program launched headless on the 4.7-inch screen at
// scale 2: the engine's 100 polls on the manual clock and 60 composites of the window (the
// LEDs redrawn as their digits change). The goal is 30 ms a second, 3 % of a core.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "OpenInstrument.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "time/StopWatch/CStopWatch.h"
#include "time/StopWatch/StopWatchView.h"

namespace {

struct Program : OpenInstrument {
    StopWatchView* view = nullptr;

    Program() : OpenInstrument("stopwatch", kToolStopWatch) {
        view = dynamic_cast<StopWatchView*>(app->toolView(kToolStopWatch));
        if (!view) std::abort();
        session->run("tap-view img=stopwatch_button_start.png");
        if (!view->engine()->isRunning()) std::abort();
        window->render();
    }
};

Program& program() {
    static Program p;
    return p;
}

void BM_StopWatchRunningSecond(benchmark::State& state) {
    Program& p = program();
    for (auto _ : state) {
        // 60 frames a second; the run loop fires the 0.01 s polls falling in each frame.
        for (int frame = 0; frame < 60; ++frame) {
            RunLoop::main().runFor(1.0 / 60);
            benchmark::DoNotOptimize(p.window->render());
        }
    }
}
BENCHMARK(BM_StopWatchRunningSecond)->Unit(benchmark::kMillisecond);

}  // namespace
