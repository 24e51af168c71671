// Frame costs of the barometer on the 4.7-inch phone screen at scale 2, in the program launched
// headless: a pressure reading (two labels and the start of the hand's turn), one frame of the
// hand turning (compositing only), and the face drawn on its own, as on a unit change.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "OpenInstrument.h"
#include "app/TallyrigAppDelegate.h"
#include "app/ToolRegistry.h"
#include "field/Barometer/BarometerView.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/host/AppDelegateHook.h"
#include "platform/host/Host.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

struct Program : OpenInstrument {
    BarometerView* view = nullptr;

    Program() : OpenInstrument("barometer", kToolBarometer) {
        view = dynamic_cast<BarometerView*>(app->toolView(kToolBarometer));
        if (!view) std::abort();
        // The benchmark gives the readings itself.
        if (view->altimeter()) view->altimeter()->stopRelativeAltitudeUpdates();
        window->render();
    }
};

Program& program() {
    static Program p;
    return p;
}

void BM_BarometerReading(benchmark::State& state) {
    Program& p = program();
    int i = 0;
    for (auto _ : state) {
        AltitudeData d;
        d.pressure = 100.0 + (i++ % 40) * 0.1;
        p.view->barometerPressureHandler(&d);
        benchmark::DoNotOptimize(p.window->render());
        state.PauseTiming();
        RunLoop::main().runFor(0.5);  // the turn ends
        p.window->render();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarometerReading)->Unit(benchmark::kMillisecond);

void BM_BarometerHandTurnFrame(benchmark::State& state) {
    Program& p = program();
    int frame = 0;
    bool high = false;
    for (auto _ : state) {
        if (frame % 30 == 0) {
            // A swing across the dial every half second.
            state.PauseTiming();
            AltitudeData d;
            d.pressure = high ? 97.0 : 107.0;
            high = !high;
            p.view->barometerPressureHandler(&d);
            p.window->render();
            state.ResumeTiming();
        }
        ++frame;
        RunLoop::main().runFor(1.0 / 60);
        benchmark::DoNotOptimize(p.window->render());
    }
}
BENCHMARK(BM_BarometerHandTurnFrame)->Unit(benchmark::kMillisecond);

void BM_BarometerFaceDraw(benchmark::State& state) {
    Program& p = program();
    BarometerFaceView* face = p.view->faceView();
    const Size size = face->bounds().size;
    int unit = 0;
    for (auto _ : state) {
        gSettings.set(kSettingBarometerUnit, Value(unit));
        unit = (unit + 1) % 7;
        ImageContext context(size, 2.0);
        face->drawRect(context.canvas(), face->bounds());
        benchmark::DoNotOptimize(context.image());
    }
    gSettings.set(kSettingBarometerUnit, Value(1));
}
BENCHMARK(BM_BarometerFaceDraw)->Unit(benchmark::kMillisecond);

}  // namespace
