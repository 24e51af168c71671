// Frame costs of the view compositor on the 4.7-inch phone screen at scale 2:
// a still frame, a composite with one view moving, and a full redraw of 40 views.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

class GradientView : public View {
public:
    void drawRect(Canvas& c, const Rect&) override {
        c.drawLinearGradient(Gradient(Color::fromHex("203a70"), Color::fromHex("b0502a")), Point(0, 0),
                             Point(0, bounds().height()));
    }
};

class Dial : public View {
public:
    void drawRect(Canvas& c, const Rect&) override {
        Rect b = bounds().insetBy(2, 2);
        c.setFillColor(Color::fromHex("f4e2b8"));
        c.fillEllipse(b);
        c.setStrokeColor(Color::fromHex("5a2d0c"));
        c.setLineWidth(1.5);
        for (int i = 0; i < 12; ++i) {
            double a = i * M_PI / 6, r = b.width() / 2;
            c.strokeLine(Point(b.midX() + 0.7 * r * std::cos(a), b.midY() + 0.7 * r * std::sin(a)),
                         Point(b.midX() + r * std::cos(a), b.midY() + r * std::sin(a)));
        }
    }
};

struct Screen40 {
    std::shared_ptr<Window> window;
    std::vector<ViewPtr> views;
    ViewPtr mover;

    Screen40() {
        RunLoop::main().setClock(std::make_shared<ManualClock>());
        Screen::main().setBounds(Size(375, 667));
        Screen::main().setScale(2);
        window = make<Window>(Rect(0, 0, 375, 667));
        window->makeKeyAndVisible();
        auto bg = make<GradientView>(Rect(0, 0, 375, 667));
        window->addSubview(bg);
        views.push_back(bg);
        ImageContext ctx(Size(60, 60), 2);
        ctx.canvas().drawRadialGradient(Gradient(Color::whiteColor(), Color::fromHex("3070d0")), Point(30, 30), 0,
                                        Point(30, 30), 30);
        ImagePtr icon = ctx.image();
        for (int i = 0; i < 39; ++i) {
            double x = 10 + (i % 5) * 72, y = 10 + (i / 5) * 80;
            ViewPtr v;
            switch (i % 3) {
            case 0: v = makeWith<ImageView>(&ImageView::initWithImage, icon); v->setFrame(Rect(x, y, 60, 60)); break;
            case 1: {
                auto l = make<Label>(Rect(x, y, 66, 24));
                l->setText("Reading " + std::to_string(i));
                l->setFont(Font::system(13));
                l->setTextColor(Color::whiteColor());
                v = l;
                break;
            }
            default: v = make<Dial>(Rect(x, y, 60, 60)); break;
            }
            window->addSubview(v);
            views.push_back(v);
        }
        mover = views[5];
        window->render();
    }
};

Screen40& screen() {
    static Screen40 s;
    return s;
}

void BM_StillFrame(benchmark::State& state) {
    Screen40& s = screen();
    s.window->render();
    for (auto _ : state) benchmark::DoNotOptimize(s.window->render());
}
BENCHMARK(BM_StillFrame);

void BM_CompositeOneViewMoving(benchmark::State& state) {
    Screen40& s = screen();
    double x = 0;
    for (auto _ : state) {
        x = std::fmod(x + 1, 100);
        s.mover->setCenter(Point(60 + x, 300));
        benchmark::DoNotOptimize(s.window->render());
    }
}
BENCHMARK(BM_CompositeOneViewMoving)->Unit(benchmark::kMillisecond);

void BM_FullRedrawAndComposite(benchmark::State& state) {
    Screen40& s = screen();
    for (auto _ : state) {
        for (auto& v : s.views) v->setNeedsDisplay();
        benchmark::DoNotOptimize(s.window->render());
    }
}
BENCHMARK(BM_FullRedrawAndComposite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
