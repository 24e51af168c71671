// The protractor: the face drawn (degrees over radians, 667 x 375 points at scale 2), and one
// drag frame, where the arm and its guide line turn and the two readout rows change while the
// face stays a finished bitmap.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Window.h"
#include "touch/Protractor/ProtractorFace.h"
#include "touch/Protractor/ProtractorView.h"

namespace {

struct Screen667 {
    std::shared_ptr<Window> window;
    std::shared_ptr<ProtractorView> view;

    Screen667() {
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Paths::setBundle(TALLYRIG_BENCH_BUNDLE);
        Font::registerFontsIn(std::string(TALLYRIG_BENCH_BUNDLE) + "/fonts");
        if (auto d = PropertyList::read(std::string(TALLYRIG_BENCH_BUNDLE) + "/dimens-iPhone6.plist")) gDimens = *d;
        gSettings = Value::dictionary();
        gSettings.set(kSettingProtractorPrimaryUnit, Value(0));
        gSettings.set(kSettingProtractorSecondaryUnit, Value(1));
        gSettings.set(kProtractorLastAngle, Value(1.5707964f));
        gSettings.set(kSettingProtractorShowHandLine, Value(true));
        gScreenWidth = 375;
        gScreenHeight = 667;
        Screen::main().setBounds(Size(375, 667));
        Screen::main().setScale(2);
        window = make<Window>(Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        view = make<ProtractorView>(Rect(0, 0, 667, 375));
        // As on the screen, turned a quarter into landscape; upright to leave the rotated blit out.
        if (std::getenv("PROTRACTOR_BENCH_UPRIGHT")) view->setTransform(AffineTransform::identity());
        window->addSubview(view);
        window->render();
    }
};

Screen667& screen() {
    static Screen667 s;
    return s;
}

void BM_ProtractorFaceDrawn(benchmark::State& state) {
    screen();
    for (auto _ : state) benchmark::DoNotOptimize(createProtractorFace(0, 1));
}
BENCHMARK(BM_ProtractorFaceDrawn)->Unit(benchmark::kMillisecond);

void BM_ProtractorDragFrame(benchmark::State& state) {
    Screen667& s = screen();
    ProtractorView& v = *s.view;
    const int faces = v.faceDrawCount();
    const unsigned long turnedBefore = s.window->frameStats().turnedRebuilds;
    v.onTouchDown(Point(183.5, 225));
    double a = 0;
    for (auto _ : state) {
        // The finger sweeps back and forth about the pivot, 150 points out.
        a = std::fmod(a + 0.013, 2.0);
        const double angle = 0.6 + std::fabs(a - 1.0);
        v.onTouchMove(Point(333.5 - 150 * std::cos(angle), 375 - 150 * std::sin(angle)));
        benchmark::DoNotOptimize(s.window->render());
    }
    if (v.faceDrawCount() != faces) state.SkipWithError("the face was redrawn during the drag");
    // Turned copies made again during the drag (none while the cache holds what a frame draws).
    state.counters["turned_rebuilds"] = double(s.window->frameStats().turnedRebuilds - turnedBefore);
}
BENCHMARK(BM_ProtractorDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace
