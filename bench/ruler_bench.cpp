// The ruler's strip: one page drawn (centimetres over inches, 667 x 303 points at scale 2), and
// a scrolling frame, where the three cached pages only move.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Window.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "touch/Ruler/RulerImageView.h"
#include "touch/Ruler/RulerUnits.h"

namespace {

struct Strip {
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scroll;
    ImagePtr base, mm, inch;

    Strip() {
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Paths::setBundle(TALLYRIG_BENCH_BUNDLE);
        Font::registerFontsIn(std::string(TALLYRIG_BENCH_BUNDLE) + "/fonts");
        if (auto d = PropertyList::read(std::string(TALLYRIG_BENCH_BUNDLE) + "/dimens-iPhone6.plist")) gDimens = *d;
        gSettings = Value::dictionary();
        gSettings.set(kSettingRulerPrimaryUnit, Value(0));
        gSettings.set(kSettingRulerSecondaryUnit, Value(1));
        gScreenWidth = 375;
        gScreenHeight = 667;
        gRulerPointsPerInch = 163;
        gRulerBandHeight = 303;
        Screen::main().setBounds(Size(375, 667));
        Screen::main().setScale(2);
        base = loadImageWithName("tile_base.png");
        mm = createMillimeterRuler();
        inch = createInchRuler();
        window = make<Window>(Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        auto holder = make<View>(Rect(0, 0, 667, 375));
        if (!std::getenv("RULER_BENCH_UPRIGHT")) holder->setTransform(AffineTransform::rotation(M_PI / 2).concat(AffineTransform::translation(-146, 146)));
        window->addSubview(holder);
        scroll = make<ScrollView>(Rect(0, 36, 667, 303));
        scroll->setPagingEnabled(true);
        for (int p = 0; p < 3; ++p) scroll->addSubview(page(p));
        scroll->setContentSize(Size(3 * 667, 303));
        scroll->setContentOffset(Point(667, 0));
        holder->addSubview(scroll);
        window->render();
    }
    std::shared_ptr<RulerImageView> page(int p) {
        auto v = std::make_shared<RulerImageView>();
        v->initWithFrame(Rect(p * 667, 0, 667, 303), base, mm, inch);
        v->setRulerPage(p);
        return v;
    }
};

Strip& strip() {
    static Strip s;
    return s;
}

void BM_RulerPageDrawn(benchmark::State& state) {
    Strip& s = strip();
    auto v = s.page(7);
    for (auto _ : state) {
        ImageContext ctx(Size(667, 303), 2);
        v->drawRect(ctx.canvas(), v->bounds());
        benchmark::DoNotOptimize(ctx.image());
    }
}
BENCHMARK(BM_RulerPageDrawn)->Unit(benchmark::kMillisecond);

// A finger's move of 7 points: whole pixels, so the pages' pixels are moved in the frame and
// only the band they uncover is composed. With a quarter point more (RulerScrollingFrameComposed)
// the move is no whole pixel and the whole strip is composed, as every frame was before.
void scrollBy(benchmark::State& state, double step) {
    Strip& s = strip();
    const auto before = s.window->frameStats();
    double x = 0;
    for (auto _ : state) {
        x = std::fmod(x + step, 600);
        s.scroll->setContentOffset(Point(400 + x, 0));
        benchmark::DoNotOptimize(s.window->render());
    }
    // Frame pixels a frame composes and moves.
    const auto& after = s.window->frameStats();
    state.counters["composed_px"] = benchmark::Counter(double(after.pixels - before.pixels), benchmark::Counter::kAvgIterations);
    state.counters["moved_px"] =
        benchmark::Counter(double(after.movedPixels - before.movedPixels), benchmark::Counter::kAvgIterations);
}
void BM_RulerScrollingFrame(benchmark::State& state) { scrollBy(state, 7); }
void BM_RulerScrollingFrameComposed(benchmark::State& state) { scrollBy(state, 7.25); }
// CPU of every thread: the composition runs on a pool thread.
BENCHMARK(BM_RulerScrollingFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_RulerScrollingFrameComposed)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
