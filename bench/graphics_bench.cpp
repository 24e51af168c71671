// Drawing costs of the graphics layer: a whole instrument face and its main ingredients.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/graphics/Canvas.h"

namespace {

// Stand-ins for bundle art, made once: a brushed plate tile, a round button, an LED hole
// nine-patch with its frame of marks, a needle.
struct Art {
    ImagePtr grain, button, hole, needle;
    std::vector<uint8_t> buttonPng;
};

// The lambda runs on the first call and the result is kept for the process, so a benchmark that
// calls art() before its loop times none of this drawing.
const Art& art() {
    static Art a = [] {
        Art r;
        const double s = 2;
        {
            ImageContext c(Size(16, 16), s, true);
            c.canvas().fillLinearGradient(Rect(0, 0, 16, 16), Color::white(0.16), Color::white(0.22), false);
            c.canvas().setStrokeColor(Color::white(1, 0.05));
            // Horizontal lines every 2 points give the tile its stripes; drawFace tiles it over
            // the whole face.
            for (int y = 0; y < 16; y += 2) c.canvas().strokeLine(Point(0, y + 0.5), Point(16, y + 0.5));
            r.grain = c.image();
        }
        {
            ImageContext c(Size(60, 60), s);
            c.canvas().drawRadialGradient(Gradient(Color::white(0.35), Color::white(0.08)), Point(24, 20), 0,
                                          Point(30, 30), 29);
            c.canvas().setStrokeColor(Color::white(0.5, 0.6));
            c.canvas().setLineWidth(1.5);
            c.canvas().strokeEllipse(Rect(1, 1, 58, 58));
            r.button = c.image();
            // The encoded bytes are kept for BM_DecodePng, which decodes the same PNG on each
            // iteration.
            r.buttonPng = r.button->encodePNG();
        }
        {
            // 24 x 24 points of picture, caps of 8, inside a 1-pixel frame of marks.
            const int n = 48 + 2;
            // n = 50 pixels: 24 points at scale 2 is 48, plus one frame pixel on each side. The
            // buffer is zero-filled, so the frame starts fully transparent.
            std::vector<uint8_t> px(size_t(n) * n * 4, 0);
            for (int y = 1; y < n - 1; ++y)
                for (int x = 1; x < n - 1; ++x) {
                    uint8_t* p = &px[size_t(y * n + x) * 4];
                    // Pixels 1 to 4 and 45 to 48 form a lighter rim.
                    bool edge = x < 5 || y < 5 || x > n - 6 || y > n - 6;
                    p[0] = edge ? 40 : 8; p[1] = edge ? 44 : 12; p[2] = edge ? 52 : 20; p[3] = 255;
                }
            // Opaque black marks over pixels 17 to 32 of the top row and the left column mark the
            // stretched middle. That leaves pixels 1 to 16 and 33 to 48 as the caps: 16 pixels, or
            // 8 points, each.
            for (int i = 17; i <= 32; ++i) {
                px[size_t(i) * 4 + 3] = 255;            // top row
                px[size_t(i * n) * 4 + 3] = 255;        // left column
            }
            r.hole = Image::fromRGBA(n, n, px.data(), s);
        }
        {
            ImageContext c(Size(6, 120), s);
            Path p;
            p.moveTo(Point(3, 0));
            p.lineTo(Point(6, 110));
            p.lineTo(Point(0, 110));
            p.close();
            c.canvas().setFillColor(Color::rgb255(220, 40, 30));
            c.canvas().setShadow(Point(1, 2), 3, Color(0, 0, 0, 0.35));
            c.canvas().fillPath(p);
            r.needle = c.image();
        }
        return r;
    }();
    return a;
}

// One full redraw of an instrument face of `points` at scale 2.
void drawFace(Canvas& c, Size pt, double angle) {
    const Art& a = art();
    const Rect all(0, 0, pt.width, pt.height);
    c.fillLinearGradient(all, Color::rgb255(40, 42, 46), Color::rgb255(18, 19, 22), false);
    c.save();
    c.setAlpha(0.5);
    c.drawTiledImage(a.grain, all);
    c.restore();
    // Dial: a glow, ticks, numerals along the arc, a needle.
    const Point centre(pt.width / 2, pt.height * 0.42);
    const double r = pt.width * 0.4;
    c.drawRadialGradient(Gradient(Color::rgb255(109, 160, 226, 0.35), Color::rgb255(109, 160, 226, 0)), centre, 0,
                         centre, r);
    c.setStrokeColor(Color::white(0.92));
    // 61 ticks over 270 degrees, starting at -225 degrees and 4.5 degrees apart. Every fifth tick
    // is 14 points long and 2 wide; the rest are 7 long and 1 wide.
    for (int i = 0; i <= 60; ++i) {
        double t = -M_PI * 5 / 4 + i * (M_PI * 3 / 2) / 60;
        double len = i % 5 == 0 ? 14 : 7;
        c.setLineWidth(i % 5 == 0 ? 2 : 1);
        c.strokeLine(Point(centre.x + r * std::cos(t), centre.y + r * std::sin(t)),
                     Point(centre.x + (r - len) * std::cos(t), centre.y + (r - len) * std::sin(t)));
    }
    // Static, so the font is made on the first frame and reused in later ones.
    static const Font numerals = Font::boldSystem(13);
    c.setFillColor(Color::white(0.92));
    // Thirteen labels, 0 to 120, sit 22.5 degrees apart. Each is laid along 0.3 radians of a
    // circle 32 points inside the ticks.
    for (int i = 0; i <= 12; ++i) {
        double t = -M_PI * 5 / 4 + i * (M_PI * 3 / 2) / 12;
        c.drawTextOnArc(std::to_string(i * 10), numerals, centre, r - 32, t - 0.15, t + 0.15, true,
                        TextAlignment::Center);
    }
    c.save();
    c.translate(centre.x, centre.y);
    c.rotate(angle);
    // After the translate, the image's point (3, 110), the middle of the needle's base, lands on
    // the centre. The needle therefore turns about its base, with the tip 110 points out.
    c.drawImage(a.needle, Rect(-3, -110, 6, 120));
    c.restore();
    // LED readout in a nine-patch hole.
    const Rect led(20, pt.height * 0.72, pt.width - 40, 56);
    c.drawNinePatch(a.hole, led);
    static const Font digits = Font::system(34);
    // The glow is meant for the readout only; clearShadow below keeps it off the buttons and the
    // caption.
    c.setShadow(Point(0, 0), 6, Color::rgb255(109, 160, 226));
    c.drawText("-12.5", led.insetBy(10, 6), digits, Color::rgb255(109, 160, 226), LineBreak::Clip,
               TextAlignment::Right);
    c.clearShadow();
    // Buttons with labels and a wrapped caption.
    static const Font label = Font::system(11);
    for (int i = 0; i < 4; ++i) {
        // The four buttons divide the width less 24 points. At 375 points they start at x = 12,
        // 99.75, 187.5 and 275.25, 80 points above the bottom.
        Rect b(12 + i * (pt.width - 24) / 4, pt.height - 80, 60, 60);
        c.drawImage(a.button, b);
        c.drawText("MODE", Rect(b.x(), b.maxY() - 18, b.width(), 14), label, Color::white(0.8),
                   LineBreak::TruncateTail, TextAlignment::Center);
    }
    c.drawText("Hold the device flat on the surface and tap the readout to change the unit.",
               Rect(20, 30, pt.width - 40, 60), label, Color::white(0.7), LineBreak::WordWrap,
               TextAlignment::Center);
}

void BM_FullFace(benchmark::State& state) {
    const Size pt(double(state.range(0)), double(state.range(1)));
    // The context is made once, so each iteration times only drawFace. art() is called before the
    // loop, so building the art is not timed.
    ImageContext ctx(pt, 2, true);
    art();
    double angle = 0;
    for (auto _ : state) {
        drawFace(ctx.canvas(), pt, angle);
        angle += 0.01;
    }
    state.SetLabel("points " + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + " @2x");
}
BENCHMARK(BM_FullFace)->Args({320, 480})->Args({375, 667})->Unit(benchmark::kMillisecond);

void BM_FullScreenGradient(benchmark::State& state) {
    ImageContext ctx(Size(375, 667), 2, true);
    for (auto _ : state)
        ctx.canvas().fillLinearGradient(Rect(0, 0, 375, 667), Color::black(), Color::whiteColor(), false);
}
BENCHMARK(BM_FullScreenGradient)->Unit(benchmark::kMicrosecond);

void BM_DrawImage(benchmark::State& state) {
    ImageContext ctx(Size(375, 667), 2);
    const ImagePtr& b = art().button;
    for (auto _ : state) ctx.canvas().drawImage(b, Point(100, 100));
}
BENCHMARK(BM_DrawImage)->Unit(benchmark::kMicrosecond);

void BM_NinePatch(benchmark::State& state) {
    ImageContext ctx(Size(375, 100), 2);
    const ImagePtr& h = art().hole;
    for (auto _ : state) ctx.canvas().drawNinePatch(h, Rect(0, 0, 335, 56));
}
BENCHMARK(BM_NinePatch)->Unit(benchmark::kMicrosecond);

void BM_WrappedTextMeasure(benchmark::State& state) {
    Font f = Font::system(15);
    const std::string text = "Hold the device flat on the surface and tap the readout to change the unit of the angle.";
    for (auto _ : state) benchmark::DoNotOptimize(f.measure(text, 200));
}
BENCHMARK(BM_WrappedTextMeasure)->Unit(benchmark::kMicrosecond);

void BM_FontLookup(benchmark::State& state) {
    // The first lookup happens before timing, so the loop measures repeated lookups of the same
    // font.
    Font::system(15);
    for (auto _ : state) benchmark::DoNotOptimize(Font::system(15).ascender());
}
BENCHMARK(BM_FontLookup);

void BM_DecodePng(benchmark::State& state) {
    const auto& png = art().buttonPng;
    for (auto _ : state) benchmark::DoNotOptimize(Image::fromData(png, 2));
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen is used only when the variable is unset, so a platform chosen by the caller is
    // kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Created before anything is drawn, so a Qt GUI application exists for all the drawing below.
    QGuiApplication app(argc, argv);
    // TALLYRIG_BENCH_FACE=out.png writes the benchmarked face, to look at what is measured.
    if (const char* out = std::getenv("TALLYRIG_BENCH_FACE")) {
        // This runs before benchmark::Initialize, so the face is written whatever filter is given.
        // A failed write exits with 1 before any benchmark runs.
        ImageContext ctx(Size(375, 667), 2, true);
        drawFace(ctx.canvas(), ctx.size(), 0.6);
        if (!ctx.image()->writePNG(out)) return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Arguments left over after Initialize are unknown to the library; they are reported and the
    // run stops with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
