/*
 * Builds one scene that screen() constructs on its first call and returns to every later caller.
 * The constructor puts a manual clock on the main run loop and sets the main screen to 375 x 667
 * points at scale 2, so it changes process-wide state. views keeps every subview in the order
 * added, background first, and mover is one of them. The final render leaves a first frame already
 * drawn.
 */
#pragma once
// The benchmarks' screen: the 4.7-inch phone at scale 2 with 40 views over a full-screen
// gradient (icons, labels and drawn dials), one of them a 40-point dial that the moving
// cases move.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace benchscreen {

class GradientView : public View {
public:
    // The rectangle argument is ignored, and the gradient always spans the view's whole current
    // height.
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
        // Twelve ticks 30 degrees apart run from 0.7 to 1.0 of the radius: a 60-point dial insets
        // to 56, so r = 28 and each tick spans 19.6 to 28 points from the centre.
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
        // Five columns 72 points apart and rows 80 apart, so i = 38 lands in row 7 at y = 570.
        for (int i = 0; i < 39; ++i) {
            double x = 10 + (i % 5) * 72, y = 10 + (i / 5) * 80;
            ViewPtr v;
            if (i == 4) {
                v = make<Dial>(Rect(x, y, 40, 40));
                window->addSubview(v);
                views.push_back(v);
                continue;
            }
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
        // views[0] is the background, so index 5 is the view added at i = 4, the 40-point dial at
        // (298, 10); reordering the pushes above changes what this picks.
        mover = views[5];
        window->render();
    }
};

inline Screen40& screen() {
    static Screen40 s;
    return s;
}

}  // namespace benchscreen
