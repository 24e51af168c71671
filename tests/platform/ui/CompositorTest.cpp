// The composed frame, checked pixel by pixel (offscreen, scale 2), the drawing cache and the
// damage: what each frame composes again.
#include <cmath>
#include <tuple>

#include "UiTestUtil.h"
#include "support/AfreshFrame.h"
#include "support/TestNames.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtBridge.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewPrivate.h"

namespace {

class Drawn : public View {
public:
    int draws = 0;
    Color ink = Color::green();
    void drawRect(Canvas& c, const Rect&) override {
        ++draws;
        c.fillRect(Rect(0, 0, bounds().width() / 2, bounds().height()), ink);
    }
};

// The pixel at a window point (scale 2: the centre of its 2x2 block).
Image::Pixel at(const ImagePtr& frame, double x, double y) { return frame->pixel(int(x * 2), int(y * 2)); }

void expectColor(const Image::Pixel& p, int r, int g, int b, int tolerance = 3, const char* what = "") {
    EXPECT_NEAR(p.r, r, tolerance) << what;
    EXPECT_NEAR(p.g, g, tolerance) << what;
    EXPECT_NEAR(p.b, b, tolerance) << what;
}

}  // namespace

class CompositorTest : public UiTest {};

TEST_F(CompositorTest, FrameHasTheScreenScaleAndTheTreeInOrder) {
    auto back = make<View>(Rect(10, 10, 40, 40));
    back->setBackgroundColor(Color::red());
    auto front = make<View>(Rect(30, 30, 40, 40));
    front->setBackgroundColor(Color::blue());
    window->addSubview(back);
    window->addSubview(front);
    ImagePtr f = window->render();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pixelWidth(), 200);
    EXPECT_EQ(f->pixelHeight(), 160);
    expectColor(at(f, 5, 5), 255, 255, 255, 0, "window");
    expectColor(at(f, 20, 20), 255, 0, 0, 0, "back");
    expectColor(at(f, 40, 40), 0, 0, 255, 0, "front over back");
    expectColor(at(f, 60, 20), 255, 255, 255, 0, "outside");
    window->sendSubviewToBack(front.get());
    f = window->render();
    expectColor(at(f, 40, 40), 255, 0, 0, 0, "back now in front");
}

TEST_F(CompositorTest, AlphaHiddenAndClipping) {
    auto parent = make<View>(Rect(10, 10, 20, 20));
    auto child = make<View>(Rect(0, 0, 60, 10));
    child->setBackgroundColor(Color::red());
    parent->addSubview(child);
    window->addSubview(parent);
    ImagePtr f = window->render();
    expectColor(at(f, 50, 15), 255, 0, 0, 0, "not clipped");
    parent->setClipsToBounds(true);
    f = window->render();
    expectColor(at(f, 50, 15), 255, 255, 255, 0, "clipped");
    expectColor(at(f, 20, 15), 255, 0, 0, 0, "inside the clip");
    parent->setAlpha(0.5);
    f = window->render();
    expectColor(at(f, 20, 15), 255, 128, 128, 2, "half transparent");
    child->setHidden(true);
    f = window->render();
    expectColor(at(f, 20, 15), 255, 255, 255, 0, "hidden");
}

TEST_F(CompositorTest, TransformsRotateAndTurnIn3D) {
    auto bar = make<View>(Rect(30, 35, 40, 10));  // centre (50, 40)
    bar->setBackgroundColor(Color::red());
    window->addSubview(bar);
    bar->setTransform(AffineTransform::rotation(M_PI / 2));
    ImagePtr f = window->render();
    expectColor(at(f, 50, 25), 255, 0, 0, 0, "rotated up");
    expectColor(at(f, 35, 40), 255, 255, 255, 0, "no longer wide");
    bar->setTransform(AffineTransform::identity());
    // 60 degrees about y with no perspective: half as wide.
    bar->setLayerTransform(Transform3D::rotation(M_PI / 3, 0, 1, 0));
    f = window->render();
    expectColor(at(f, 50, 40), 255, 0, 0, 0, "middle");
    expectColor(at(f, 37, 40), 255, 255, 255, 0, "narrower");
    // Perspective makes the near edge taller than the far edge.
    bar->setFrame(Rect(30, 20, 40, 40));
    bar->setLayerTransform(Transform3D::rotation(M_PI / 4, 0, 1, 0).concat(Transform3D::perspective(60)));
    f = window->render();
    int leftRows = 0, rightRows = 0;
    for (int y = 0; y < 160; ++y) {
        if (f->pixel(2 * 40, y).g < 100) ++leftRows;
        if (f->pixel(2 * 60, y).g < 100) ++rightRows;
    }
    EXPECT_GT(leftRows, 0);
    EXPECT_GT(rightRows, 0);
    EXPECT_NE(leftRows, rightRows);
}

// A drawing turned by a quarter is blitted from a turned copy: it lands where the turn puts it,
// and a new drawing shows at once (the copy is not stale).
TEST_F(CompositorTest, DrawingTurnedByAQuarterShowsTurnedAndFresh) {
    auto d = make<Drawn>(Rect(30, 30, 40, 20));  // centre (50, 40); its left half inked
    window->addSubview(d);
    d->setTransform(AffineTransform::rotation(M_PI / 2));
    ImagePtr f = window->render();
    expectColor(at(f, 50, 30), 0, 255, 0, 0, "left half turned to the top");
    expectColor(at(f, 50, 50), 255, 255, 255, 0, "right half, not inked");
    expectColor(at(f, 35, 40), 255, 255, 255, 0, "no longer wide");
    d->ink = Color::red();
    d->setNeedsDisplay();
    f = window->render();
    expectColor(at(f, 50, 30), 255, 0, 0, 0, "drawn again");
    d->setTransform(AffineTransform::rotation(-M_PI / 2));
    f = window->render();
    expectColor(at(f, 50, 50), 255, 0, 0, 0, "the other way: to the bottom");
    expectColor(at(f, 50, 30), 255, 255, 255, 0, "top now bare");
    // Nearly a quarter: drawn through the transform, in the same place.
    d->setTransform(AffineTransform::rotation(M_PI / 2 + 1e-3));
    f = window->render();
    expectColor(at(f, 50, 30), 255, 0, 0, 0, "nearly a quarter");
}

TEST_F(CompositorTest, PatternBackgroundTiles) {
    ImageContext ctx(Size(2, 2), 2);
    ctx.canvas().fillRect(Rect(0, 0, 1, 2), Color::red());
    ctx.canvas().fillRect(Rect(1, 0, 1, 2), Color::blue());
    auto v = make<View>(Rect(10, 10, 20, 20));
    v->setBackgroundColor(Color::patternImage(ctx.image()));
    window->addSubview(v);
    ImagePtr f = window->render();
    expectColor(at(f, 10.25, 11), 255, 0, 0, 0, "first column");
    expectColor(at(f, 11.25, 11), 0, 0, 255, 0, "second column");
    expectColor(at(f, 12.25, 11), 255, 0, 0, 0, "next tile");
}

TEST_F(CompositorTest, OwnDrawingIsCachedUntilInvalidated) {
    auto v = make<Drawn>(Rect(0, 0, 20, 20));
    window->addSubview(v);
    ImagePtr f = window->render();
    EXPECT_EQ(v->draws, 1);
    expectColor(at(f, 5, 5), 0, 255, 0, 0, "drawn half");
    expectColor(at(f, 15, 5), 255, 255, 255, 0, "undrawn half");
    v->setCenter(Point(50, 40));  // moving reuses the cache
    window->setAlpha(0.999);
    f = window->render();
    EXPECT_EQ(v->draws, 1);
    expectColor(at(f, 45, 35), 0, 255, 0, 1, "moved");
    v->ink = Color::red();
    f = window->render();
    EXPECT_EQ(v->draws, 1);
    v->setNeedsDisplay();
    f = window->render();
    EXPECT_EQ(v->draws, 2);
    expectColor(at(f, 45, 35), 255, 0, 0, 1, "redrawn");
    v->setBounds(Rect(0, 0, 30, 20));  // a new size draws again
    window->render();
    EXPECT_EQ(v->draws, 3);
    // A plain view never draws: nothing to cache.
    auto plain = make<View>(Rect(0, 0, 10, 10));
    window->addSubview(plain);
    window->render();
    EXPECT_TRUE(plain->priv().content.isNull());
}

// Drawings of views out of sight for a few seconds (hidden, under a hidden or transparent view,
// out of the window) are let go, and drawn again when the view shows again.
TEST_F(CompositorTest, DrawingsOutOfSightAreLetGo) {
    auto box = make<View>(Rect(0, 0, 100, 80));
    window->addSubview(box);
    auto hidden = make<Drawn>(Rect(0, 0, 20, 20)), faded = make<Drawn>(Rect(30, 0, 20, 20)),
         removed = make<Drawn>(Rect(60, 0, 20, 20)), kept = make<Drawn>(Rect(0, 40, 20, 20));
    auto under = make<View>(Rect(0, 0, 100, 30));
    box->addSubview(under);
    under->addSubview(hidden);
    under->addSubview(faded);
    box->addSubview(removed);
    box->addSubview(kept);
    window->render();
    const size_t one = 40 * 40 * 4;
    EXPECT_EQ(Window::cacheBytes().views, 4 * one);
    under->setHidden(true);
    window->render();
    wait(1);  // a short while out of sight keeps them (a blink)
    EXPECT_EQ(Window::cacheBytes().views, 4 * one);
    under->setHidden(false);
    faded->setAlpha(0);
    removed->removeFromSuperview();
    window->render();
    wait(10);
    EXPECT_EQ(Window::cacheBytes().views, 2 * one) << "the faded and the removed views' drawings go";
    EXPECT_FALSE(hidden->priv().content.isNull()) << "shown again before its time was up";
    EXPECT_TRUE(faded->priv().content.isNull());
    EXPECT_FALSE(kept->priv().content.isNull());
    // Shown again: drawn again, in the same place.
    faded->setAlpha(1);
    box->addSubview(removed);
    const ImagePtr f = window->render();
    EXPECT_EQ(faded->draws, 2);
    EXPECT_EQ(removed->draws, 2);
    EXPECT_EQ(kept->draws, 1);
    expectColor(at(f, 35, 5), 0, 255, 0, 0, "drawn again");
    expectColor(at(f, 65, 5), 0, 255, 0, 0, "drawn again");
    EXPECT_EQ(Window::cacheBytes().views, 4 * one);
}

// An image view showing its image at its own size shows the image's own pixels: no drawn copy,
// turned or not, and a new image shows at once.
TEST_F(CompositorTest, AnImageAtItsOwnSizeIsItsOwnDrawing) {
    ImageContext ctx(Size(20, 10), 2);
    ctx.canvas().fillRect(Rect(0, 0, 10, 10), Color::red());
    const ImagePtr red = ctx.image();
    auto v = make<ImageView>(Rect(10, 10, 20, 10));
    v->setImage(red);
    window->addSubview(v);
    ImagePtr f = window->render();
    expectColor(at(f, 15, 15), 255, 0, 0, 0, "the image's left half");
    expectColor(at(f, 25, 15), 255, 255, 255, 0, "its clear right half");
    EXPECT_EQ(Window::cacheBytes().views, 0u);
    EXPECT_EQ(v->priv().content.cacheKey(), qtbridge::qImage(*red).cacheKey());
    // Turned a quarter about its centre (20, 15): the left half on top.
    v->setTransform(AffineTransform::rotation(M_PI / 2));
    f = window->render();
    expectColor(at(f, 20, 12), 255, 0, 0, 0, "turned");
    expectColor(at(f, 20, 18), 255, 255, 255, 0, "turned");
    EXPECT_EQ(qtbridge::qImage(*red).pixel(30, 5), qRgba(0, 0, 0, 0)) << "the image itself is never drawn into";
    // Stretched, it is drawn.
    v->setTransform(AffineTransform::identity());
    v->setBounds(Rect(0, 0, 40, 10));
    f = window->render();
    EXPECT_EQ(Window::cacheBytes().views, 80u * 20 * 4);
    expectColor(at(f, 5, 15), 255, 0, 0, 0, "stretched");
    expectColor(at(f, 35, 15), 255, 255, 255, 0, "stretched");
}

TEST_F(CompositorTest, StillFramesCostNothing) {
    auto v = make<Drawn>(Rect(0, 0, 20, 20));
    window->addSubview(v);
    int asked = 0;
    window->setNeedsRenderHandler([&] { ++asked; });
    ImagePtr first = window->render();
    EXPECT_FALSE(window->needsComposite());
    EXPECT_EQ(window->render(), first);  // the same frame, nothing composed
    v->setCenter(Point(30, 30));
    v->setCenter(Point(31, 30));
    EXPECT_EQ(asked, 1);  // once per change until rendered
    EXPECT_TRUE(window->needsComposite());
    EXPECT_NE(window->render(), first);
    v->setCenter(Point(31, 30));  // the same value: no change
    EXPECT_FALSE(window->needsComposite());
    EXPECT_EQ(asked, 1);
}

TEST_F(CompositorTest, AnimatedValuesAreComposedOnTheClock) {
    auto v = make<View>(Rect(0, 30, 20, 20));
    v->setBackgroundColor(Color::red());
    window->addSubview(v);
    window->render();
    View::beginAnimations("slide");
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    v->setCenter(Point(90, 40));
    View::commitAnimations();
    wait(0.5);
    EXPECT_TRUE(window->needsComposite());
    ImagePtr f = window->render();
    expectColor(at(f, 50, 40), 255, 0, 0, 0, "halfway");
    expectColor(at(f, 85, 40), 255, 255, 255, 0, "not yet there");
    wait(0.6);
    f = window->render();
    expectColor(at(f, 85, 40), 255, 0, 0, 0, "arrived");
}

TEST_F(CompositorTest, FlipShowsOldThenNewLook) {
    auto box = make<View>(Rect(20, 20, 60, 40));
    box->setBackgroundColor(Color::red());
    window->addSubview(box);
    window->render();
    View::beginAnimations("flip");
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    View::setAnimationTransition(AnimationTransition::FlipFromRight, box.get());
    box->setBackgroundColor(Color::blue());
    View::commitAnimations();
    wait(0.25);
    ImagePtr f = window->render();
    expectColor(at(f, 50, 40), 255, 0, 0, 0, "old look turning away");
    expectColor(at(f, 25, 40), 255, 255, 255, 0, "narrowed by the turn");
    wait(0.5);
    f = window->render();
    expectColor(at(f, 50, 40), 0, 0, 255, 0, "new look turning in");
    wait(0.3);
    f = window->render();
    expectColor(at(f, 25, 40), 0, 0, 255, 0, "flat again");
}

TEST_F(CompositorTest, ShadowBorderCornerAndMask) {
    auto v = make<View>(Rect(20, 20, 40, 20));
    v->setBackgroundColor(Color::blue());
    v->layer().setShadowOpacity(1);
    v->layer().setShadowRadius(0);
    v->layer().setShadowOffset(Size(0, 10));
    window->addSubview(v);
    ImagePtr f = window->render();
    expectColor(at(f, 40, 45), 0, 0, 0, 2, "hard shadow below");
    v->layer().setShadowOpacity(0);
    v->layer().setBorderWidth(2);
    v->layer().setBorderColor(Color::red());
    f = window->render();
    expectColor(at(f, 20.5, 30), 255, 0, 0, 0, "border");
    expectColor(at(f, 40, 30), 0, 0, 255, 0, "inside the border");
    v->layer().setBorderWidth(0);
    v->layer().setCornerRadius(10);
    f = window->render();
    expectColor(at(f, 20.5, 20.5), 255, 255, 255, 0, "rounded corner");
    v->layer().setCornerRadius(0);
    ImageContext mask(Size(2, 1), 1);
    mask.canvas().fillRect(Rect(0, 0, 1, 1), Color::black());
    v->layer().setMask(mask.image());
    f = window->render();
    expectColor(at(f, 30, 30), 0, 0, 255, 4, "inside the mask");
    expectColor(at(f, 50, 30), 255, 255, 255, 0, "masked away");
}

// ---------------------------------------------------------------- damage

namespace {

// The frame's pixels as one comparable block.
QImage pixelsOf(const ImagePtr& frame) { return qtbridge::qImage(*frame).convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// The whole tree drawn afresh (no damage, no culling), on the window's opaque background.
QImage wholeRedraw(Window* w) {
    QImage img = uiinternal::renderSubtree(w, 2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(1);
    return img;
}

// Qt rasterises the edge of a rotated image a little differently under different clips: a
// few pixels on such an edge may differ between a damaged frame and a whole redraw.
constexpr int kEdgePixels = 8;
// Smoothing under a different clip may round a colour level or two apart.
constexpr int kLevels = 3;

// "" when the two are the same pixels (up to `allowed` of them apart), else where and how
// they differ.
std::string differences(const QImage& a, const QImage& b, int allowed = 0) {
    if (a.size() != b.size()) return "sizes differ";
    int n = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                std::abs(qRed(p) - qRed(q)) > kLevels || std::abs(qGreen(p) - qGreen(q)) > kLevels ||
                std::abs(qBlue(p) - qBlue(q)) > kLevels) {
                if (n++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + ": " + QString::number(a.pixel(x, y), 16).toStdString() +
                            " vs " + QString::number(b.pixel(x, y), 16).toStdString();
            }
    return n > allowed ? std::to_string(n) + " pixels differ, first at " + first : "";
}

QRect damageBounds(const Window& w) {
    QRect u;
    for (const Rect& r : w.lastDamage()) u = u.united(QRect(int(r.x()), int(r.y()), int(r.width()), int(r.height())));
    return u;
}

// A view's frame in window points as frame pixels (scale 2), grown by the compositor's margin.
QRect pixelsAround(const Rect& r) {
    return QRect(QPoint(int(std::floor(r.x() * 2)) - 3, int(std::floor(r.y() * 2)) - 3),
                 QPoint(int(std::ceil(r.maxX() * 2)) + 3, int(std::ceil(r.maxY() * 2)) + 3));
}

}  // namespace

TEST_F(CompositorTest, AMovedViewDamagesOnlyWhereItWasAndWhereItIs) {
    auto bubble = make<Drawn>(Rect(10, 10, 12, 12));
    auto other = make<View>(Rect(60, 50, 30, 20));
    other->setBackgroundColor(Color::blue());
    window->addSubview(bubble);
    window->addSubview(other);
    window->render();
    ASSERT_EQ(window->lastDamage().size(), 1u);  // the first frame is whole
    EXPECT_EQ(window->lastDamage()[0], Rect(0, 0, 200, 160));

    const Rect before = bubble->frame();
    bubble->setCenter(Point(30, 20));
    const Rect after = bubble->frame();
    window->render();
    QRect allowed = pixelsAround(before).united(pixelsAround(after));
    ASSERT_FALSE(window->lastDamage().empty());
    for (const Rect& r : window->lastDamage()) {
        QRect d(int(r.x()), int(r.y()), int(r.width()), int(r.height()));
        EXPECT_TRUE(allowed.contains(d)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
    // Both places are covered, the other view is not touched.
    QRect damaged = damageBounds(*window);
    EXPECT_TRUE(damaged.contains(QRect(int(before.x() * 2), int(before.y() * 2), 24, 24)));
    EXPECT_TRUE(damaged.contains(QRect(int(after.x() * 2), int(after.y() * 2), 24, 24)));
    EXPECT_FALSE(damaged.intersects(QRect(120, 100, 60, 40)));
    EXPECT_EQ(differences(pixelsOf(window->render()), wholeRedraw(window.get())), "");
}

TEST_F(CompositorTest, ChangesThatShowNothingComposeNothing) {
    auto a = make<Drawn>(Rect(10, 10, 30, 30));
    auto b = make<View>(Rect(20, 20, 30, 30));
    b->setBackgroundColor(Color::red());
    window->addSubview(a);
    window->addSubview(b);
    window->render();
    const auto composed = window->frameStats().composed;

    // Set and restored before the frame, to the front and back again, layer values restated.
    a->setFrame(Rect(10, 10, 500, 30));
    a->setFrame(Rect(10, 10, 30, 30));
    window->bringSubviewToFront(a.get());
    window->bringSubviewToFront(b.get());
    b->layer().setCornerRadius(0);
    b->setBackgroundColor(Color::red());
    window->render();
    EXPECT_TRUE(window->lastDamage().empty());
    EXPECT_EQ(window->frameStats().composed, composed);
    EXPECT_EQ(window->frameStats().still, 1u);

    // A real change of order shows where the two overlap.
    window->bringSubviewToFront(a.get());
    window->render();
    EXPECT_EQ(window->frameStats().composed, composed + 1);
    EXPECT_TRUE(damageBounds(*window).contains(QRect(40, 40, 40, 40)));
    expectColor(at(window->render(), 20, 25), 0, 255, 0, 0, "the drawn view now in front");
}

TEST_F(CompositorTest, WhatLeavesTheScreenIsErasedWhereItWas) {
    auto parent = make<View>(Rect(10, 10, 40, 40));
    auto child = make<View>(Rect(5, 5, 10, 10));
    child->setBackgroundColor(Color::red());
    parent->addSubview(child);
    window->addSubview(parent);
    auto other = make<View>(Rect(60, 10, 20, 20));
    other->setBackgroundColor(Color::blue());
    window->addSubview(other);
    window->render();

    parent->setHidden(true);  // the child goes with it
    ImagePtr f = window->render();
    expectColor(at(f, 20, 20), 255, 255, 255, 0, "hidden with its parent");
    EXPECT_TRUE(damageBounds(*window).contains(QRect(30, 30, 20, 20)));
    EXPECT_FALSE(damageBounds(*window).intersects(QRect(120, 20, 40, 40)));
    parent->setHidden(false);
    window->render();
    other->removeFromSuperview();
    f = window->render();
    expectColor(at(f, 70, 20), 255, 255, 255, 0, "removed");
    expectColor(at(f, 20, 20), 255, 0, 0, 0, "back again");
    EXPECT_EQ(differences(pixelsOf(f), wholeRedraw(window.get())), "");
}

// Many kinds of change in a row, each frame composed from the damage only: every frame equals
// the whole tree drawn afresh.
TEST_F(CompositorTest, DamagedFramesMatchAWholeRedraw) {
    std::vector<std::shared_ptr<Drawn>> views;
    auto box = make<View>(Rect(5, 5, 60, 50));
    box->setClipsToBounds(true);
    window->addSubview(box);
    for (int i = 0; i < 8; ++i) {
        auto d = make<Drawn>(Rect(4 + 9 * i, 3 + 7 * (i % 4), 18, 14));
        d->ink = i % 2 ? Color::red() : Color::blue();
        d->setBackgroundColor(Color(0.2, 0.6, 0.3, 0.7));
        (i < 4 ? static_cast<View*>(box.get()) : static_cast<View*>(window.get()))->addSubview(d);
        views.push_back(d);
    }
    window->render();
    unsigned seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int step = 0; step < 300; ++step) {
        auto& v = views[size_t(next(int(views.size())))];
        switch (next(9)) {
        case 0: v->setCenter(Point(next(100), next(80))); break;
        case 1: v->setBounds(Rect(0, 0, 6 + next(30), 6 + next(24))); break;
        case 2: v->setAlpha(next(4) / 3.0); break;
        case 3: v->setHidden(!v->isHidden()); break;
        case 4: v->superview()->bringSubviewToFront(v.get()); break;
        case 5: v->setTransform(AffineTransform::rotation(next(10) < 8 ? next(8) * 0.3 : (next(2) ? 0.5 : -0.5) * M_PI)); break;
        case 6: v->ink = next(2) ? Color::green() : Color::red(); v->setNeedsDisplay(); break;
        case 7: (v->superview() == box.get() ? window->addSubview(v) : box->addSubview(v)); break;
        default: box->setCenter(Point(25 + next(50), 25 + next(30))); break;
        }
        ImagePtr f = window->render();
        ASSERT_EQ(differences(pixelsOf(f), wholeRedraw(window.get()), kEdgePixels), "") << "step " << step;
    }
    EXPECT_GT(window->frameStats().composed, 60u);
}

// A view wholly off the screen or outside its clip (a part waiting to slide in) is not drawn and
// gets no cache until it can show; then it is drawn, and shows as the whole tree drawn afresh.
TEST_F(CompositorTest, ViewsOffScreenAreDrawnOnlyOnceTheyCanShow) {
    // Held just above the screen (its lower edge on the screen's top edge).
    auto above = make<Drawn>(Rect(10, 10, 30, 20));
    above->setLayerTransform(Transform3D::translation(0, -30));
    window->addSubview(above);
    // Beside the box that clips it.
    auto box = make<View>(Rect(50, 10, 40, 40));
    box->setClipsToBounds(true);
    window->addSubview(box);
    auto clippedAway = make<Drawn>(Rect(45, 0, 20, 20));
    box->addSubview(clippedAway);
    // Below the screen, but its shadow reaches up onto it.
    auto below = make<Drawn>(Rect(10, 80, 20, 10));
    below->layer().setShadowOpacity(1);
    below->layer().setShadowRadius(0);
    below->layer().setShadowOffset(Size(0, -6));
    window->addSubview(below);

    ImagePtr f = window->render();
    EXPECT_EQ(above->draws, 0);
    EXPECT_TRUE(above->priv().content.isNull());
    EXPECT_EQ(clippedAway->draws, 0);
    EXPECT_TRUE(clippedAway->priv().content.isNull());
    EXPECT_EQ(below->draws, 1) << "its shadow shows";
    expectColor(at(f, 14, 77), 0, 0, 0, 2, "the shadow of the view below (of its inked half)");
    expectColor(at(f, 15, 5), 255, 255, 255, 0, "nothing of the view above");

    // Slid half-way in (lower edge at 15), then all the way.
    View::beginAnimations("slide in");
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    above->setLayerTransform(Transform3D());
    View::commitAnimations();
    wait(0.5);
    f = window->render();
    EXPECT_EQ(above->draws, 1);
    expectColor(at(f, 15, 10), 0, 255, 0, 0, "half-way in: its inked half");
    expectColor(at(f, 30, 10), 255, 255, 255, 0, "half-way in: its bare half");
    expectColor(at(f, 15, 20), 255, 255, 255, 0, "not yet this low");
    // Into its box's clip.
    clippedAway->setFrame(Rect(5, 5, 20, 20));
    f = window->render();
    EXPECT_EQ(clippedAway->draws, 1);
    expectColor(at(f, 57, 17), 0, 255, 0, 0, "inside the clip now");
    EXPECT_EQ(differences(pixelsOf(f), wholeRedraw(window.get())), "");
    wait(0.6);
    f = window->render();
    EXPECT_EQ(above->draws, 1) << "sliding reuses the one drawing";
    expectColor(at(f, 15, 25), 0, 255, 0, 0, "all the way in");
    EXPECT_EQ(differences(pixelsOf(f), wholeRedraw(window.get())), "");
}

// ---------------------------------------------------------------- what earlier frames leave

namespace {

// A view whose drawing comes and goes, as a label's does with its text.
class Marked : public View {
public:
    bool ink = true;
    bool hasCustomDrawing() const override { return ink; }
    void drawRect(Canvas& c, const Rect&) override {
        if (ink) c.fillRect(Rect(2, 2, bounds().width() - 4, bounds().height() - 4), Color::red());
    }
    void setInk(bool on) {
        ink = on;
        setNeedsDisplay();
    }
};

// A change made between two frames, after which nothing of what was there before may show.
struct LeftoverCase {
    const char* name;
    // row: a clear view holding `mark`, in the window; shelf: another clear view in the window.
    void (*change)(View& row, Marked& mark, View& shelf);
};

const LeftoverCase kLeftoverCases[] = {
    {"drawing goes", [](View&, Marked& mark, View&) { mark.setInk(false); }},
    {"drawing goes while out of the window",
     [](View& row, Marked& mark, View&) {
         ViewPtr keep = row.sharedFromThis();
         View* parent = row.superview();
         row.removeFromSuperview();
         mark.setInk(false);
         parent->addSubview(keep);
     }},
    // A table's cell reused for another row in the same pass.
    {"taken out and put back elsewhere",
     [](View& row, Marked&, View&) {
         ViewPtr keep = row.sharedFromThis();
         View* parent = row.superview();
         row.removeFromSuperview();
         row.setFrame(row.frame().offsetBy(0, 30));
         parent->insertSubview(keep, 0);
     }},
    {"taken out, emptied and put back elsewhere",
     [](View& row, Marked& mark, View&) {
         ViewPtr keep = row.sharedFromThis();
         View* parent = row.superview();
         const Rect was = row.frame();
         row.removeFromSuperview();
         mark.setInk(false);
         row.setFrame(was.offsetBy(0, 30));
         parent->addSubview(keep);
         // Another takes the place it left, drawing nothing there.
         auto empty = make<Marked>(was);
         empty->ink = false;
         parent->addSubview(empty);
     }},
    {"moved to another superview",
     [](View& row, Marked&, View& shelf) {
         ViewPtr keep = row.sharedFromThis();
         row.removeFromSuperview();
         shelf.addSubview(keep);
     }},
};

// How a whole screen is turned: each way a device is held (half a turn is a scale of -1 to Qt,
// the nearly half one an instrument turns by is not), mirrored either way, and mirrored across a
// diagonal. `square`: its axes lie along the frame's, so content scrolled by whole pixels is moved
// and drawings landing pixel for pixel have only their ink composed; `covers`: unturned, an
// opaque view hides what lies under it.
struct Turn {
    const char* name;
    AffineTransform t;
    bool square = false, covers = false;
};

const Turn kTurns[] = {
    {"upright", AffineTransform::identity(), true, true},
    {"upside down", AffineTransform::rotation(M_PI), true, true},
    {"nearly upside down", AffineTransform::rotation(3.1415927)},
    {"landscape left", AffineTransform::rotation(M_PI / 2), true},
    {"landscape right", AffineTransform::rotation(-M_PI / 2), true},
    {"mirrored", AffineTransform::scale(-1, 1), true, true},
    {"flipped", AffineTransform::scale(1, -1), true, true},
    {"mirrored across a diagonal", AffineTransform::rotation(M_PI / 2).concat(AffineTransform::scale(-1, 1)), true},
};

void PrintTo(const Turn& turn, std::ostream* out) { *out << turn.name; }
void PrintTo(const LeftoverCase& change, std::ostream* out) { *out << change.name; }

// A clear view over the whole window, turned about its centre: the screen a test's views go on.
std::shared_ptr<View> turnedScreen(Window& w, const Turn& turn) {
    auto screen = make<View>(w.bounds());
    screen->setTransform(turn.t);
    w.addSubview(screen);
    return screen;
}

class LeftoverPixels : public CompositorTest, public ::testing::WithParamInterface<std::tuple<LeftoverCase, Turn>> {};

}  // namespace

TEST_P(LeftoverPixels, TheNextFrameIsTheScreenDrawnAfresh) {
    const auto& [change, turn] = GetParam();
    auto screen = turnedScreen(*window, turn);
    auto row = make<View>(Rect(10, 10, 40, 12));
    auto mark = make<Marked>(row->bounds());
    row->addSubview(mark);
    screen->addSubview(row);
    auto shelf = make<View>(Rect(55, 40, 40, 30));
    screen->addSubview(shelf);
    ImagePtr f = window->render();
    const Point inked = screen->convertPoint(Point(20, 16), nullptr);
    expectColor(at(f, inked.x, inked.y), 255, 0, 0, 0, "drawn first");
    change.change(*row, *mark, *shelf);
    f = window->render();
    expectColor(at(f, inked.x, inked.y), 255, 255, 255, 0, "where the drawing was");
    EXPECT_EQ(testsupport::differenceFromAfresh(*window), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, LeftoverPixels, ::testing::Combine(::testing::ValuesIn(kLeftoverCases), ::testing::ValuesIn(kTurns)),
                         [](const ::testing::TestParamInfo<std::tuple<LeftoverCase, Turn>>& info) {
                             return testsupport::testName(std::string(std::get<0>(info.param).name) + " " +
                                                          std::get<1>(info.param).name);
                         });

// A drawing with detail in every pixel: a drawing drawn through its turn and one blitted from its
// turned copy can only match if both put each pixel in the same place.
class Speckled : public View {
public:
    void drawRect(Canvas& c, const Rect&) override {
        const Size s = bounds().size;
        for (int y = 0; y < int(s.height * 2); ++y)
            for (int x = 0; x < int(s.width * 2); ++x)
                c.fillRect(Rect(x / 2.0, y / 2.0, 0.5, 0.5), Color(((x * 7 + y * 3) % 11) / 10.0, (x % 5) / 4.0, (y % 3) / 2.0, 1));
    }
};

class TurnedCopiesTest : public CompositorTest {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        uiinternal::TurnedCopies::shared().clear();
        budget = uiinternal::TurnedCopies::shared().budget();
    }
    void TearDown() override {
        uiinternal::TurnedCopies::shared().setBudget(budget);
        CompositorTest::TearDown();
    }
    // Damages the whole window without changing what shows.
    void damageAll() {
        auto cover = make<View>(window->bounds());
        cover->setBackgroundColor(Color(0, 0, 0, 0.01));
        window->addSubview(cover);
        window->render();
        cover->removeFromSuperview();
    }
    size_t budget = 0;
};

// The first frame draws a new drawing through its turn, later frames blit its copy: the same
// pixels either way, every way a screen turns, at a half-point place too (whole pixels at scale
// 2 only every other point). A quarter turn is copied anywhere (it lands at the nearest whole
// pixel), a mirror or half turn only at whole pixels.
TEST_F(TurnedCopiesTest, ADrawingShowsTheSameThroughItsTurnAndFromItsCopy) {
    for (const Turn& turn : kTurns) {
        for (double x : {20.0, 20.25, 20.5}) {
            SCOPED_TRACE(std::string(turn.name) + " at " + std::to_string(x));
            auto d = make<Speckled>(Rect(x, 25.5, 30, 17));
            d->setTransform(turn.t);
            window->addSubview(d);
            const QImage through = pixelsOf(window->render());
            const auto copies = window->frameStats().turnedCopies;
            damageAll();
            const QImage blitted = pixelsOf(window->render());
            const bool quarter = std::fabs(turn.t.a) < 1e-9;
            const bool copied = turn.square && !turn.t.isIdentity() && (quarter || x != 20.25);
            EXPECT_EQ(window->frameStats().turnedCopies, copies + (copied ? 1 : 0));
            EXPECT_EQ(differences(through, blitted), "");
            d->removeFromSuperview();
            window->render();
        }
    }
}

// A screen of more turned drawings than any count would have held keeps all their copies: a
// frame damaging them all, again and again, makes none anew.
TEST_F(TurnedCopiesTest, EveryCopyAFrameNeedsIsKept) {
    std::vector<std::shared_ptr<Drawn>> views;
    for (int i = 0; i < 24; ++i) {
        auto d = make<Drawn>(Rect(4 * i, 2 * i, 20, 10));
        d->ink = i % 2 ? Color::red() : Color::blue();
        d->setTransform(AffineTransform::rotation(i % 3 ? M_PI / 2 : -M_PI / 2));
        window->addSubview(d);
        views.push_back(d);
    }
    window->render();
    damageAll();
    EXPECT_EQ(window->frameStats().turnedCopies, 24u);
    for (int i = 0; i < 10; ++i) damageAll();
    EXPECT_EQ(window->frameStats().turnedCopies, 24u);
    EXPECT_EQ(window->frameStats().turnedRebuilds, 0u);
    EXPECT_EQ(uiinternal::TurnedCopies::shared().count(), 24u);
    EXPECT_EQ(Window::cacheBytes().turned, 24u * 20 * 40 * 4);
    // A drawing redrawn takes its old copy with it; a view released takes its own.
    views[0]->ink = Color::green();
    views[0]->setNeedsDisplay();
    window->render();
    EXPECT_EQ(Window::cacheBytes().turned, 23u * 20 * 40 * 4);
    for (int i = 1; i < 24; ++i) views[size_t(i)]->removeFromSuperview();
    views.resize(1);
    EXPECT_EQ(Window::cacheBytes().turned, 0u);
}

// The copies are bounded by bytes: past the budget the least recently drawn ones go, and a copy
// made again for a drawing that did not change counts as a rebuild.
TEST_F(TurnedCopiesTest, CopiesAreBoundedByBytes) {
    const size_t one = 20 * 40 * 4;
    uiinternal::TurnedCopies::shared().setBudget(2 * one);
    std::vector<std::shared_ptr<Drawn>> views;
    for (int i = 0; i < 3; ++i) {
        auto d = make<Drawn>(Rect(30 * i, 10, 20, 10));
        d->setTransform(AffineTransform::rotation(M_PI / 2));
        window->addSubview(d);
        views.push_back(d);
    }
    window->render();
    damageAll();  // all three drawn in one frame: kept for it, over the budget
    EXPECT_EQ(window->frameStats().turnedCopies, 3u);
    // Only the last view moves: the two others' copies are the least recently drawn.
    for (int i = 0; i < 4; ++i) {
        views[2]->setCenter(Point(70, 20 + i));
        window->render();
    }
    EXPECT_LE(Window::cacheBytes().turned, 2 * one);
    EXPECT_EQ(window->frameStats().turnedRebuilds, 0u);
    damageAll();  // the given-up drawing is drawn through its turn ...
    damageAll();  // ... and copied again
    EXPECT_GT(window->frameStats().turnedRebuilds, 0u);
    EXPECT_EQ(differences(pixelsOf(window->render()), wholeRedraw(window.get())), "");
}

// A strip that clips its content, as a scroll view does, with opaque detailed pages in it, a
// half-transparent view beneath, one above it and one crossing its edge: its content dragged by
// whole and half points, quarter points (no whole frame pixel), past its end (the view beneath
// shows) and with the view above moving too. The pixels moved with the content instead of
// composed must be those a whole new composition gives, turned a quarter or upright.
class Opaque : public Speckled {
public:
    Opaque() { setOpaque(true); }
};

TEST_F(TurnedCopiesTest, ScrolledContentIsMovedAndShowsAsComposedAfresh) {
    // Large enough that the few rectangles composed again stay apart.
    Screen::main().setBounds(Size(400, 320));
    window->setFrame(Rect(0, 0, 400, 320));
    for (bool turned : {true, false}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        auto beneath = make<View>(Rect(0, 80, 400, 120));
        beneath->setBackgroundColor(Color(0.9, 0.2, 0.1, 0.6));
        window->addSubview(beneath);
        auto holder = make<View>(Rect(40, 40, 320, 240));
        if (turned) holder->setTransform(AffineTransform::rotation(M_PI / 2));
        window->addSubview(holder);
        auto strip = make<View>(Rect(20, 40, 280, 120));
        strip->setClipsToBounds(true);
        holder->addSubview(strip);
        for (int p = 0; p < 3; ++p) strip->addSubview(make<Opaque>(Rect(160 * p, 0, 160, 120)));
        auto above = make<View>(Rect(120, 80, 48, 32));
        above->setBackgroundColor(Color(0.1, 0.2, 0.9, 0.5));
        holder->addSubview(above);
        auto edge = make<View>(Rect(0, 48, 32, 24));
        edge->setBackgroundColor(Color(0.1, 0.9, 0.2, 0.7));
        holder->addSubview(edge);
        window->render();
        damageAll();
        damageAll();  // the pages' copies made: the frames below blit them
        const auto before = window->frameStats();
        const double steps[] = {12, 12, 0.5, 28, -8, 0.25, 0.25, -44, 16, 8, 1, -120, -20, 48, 32, 0.75};
        double x = 40;
        for (size_t i = 0; i < std::size(steps); ++i) {
            x += steps[i];
            strip->setBounds(Rect(x, 0, 280, 120));
            if (i % 5 == 4) above->setCenter(Point(120 + 4 * i, 88));
            const QImage moved = pixelsOf(window->render());
            damageAll();
            ASSERT_EQ(differences(moved, pixelsOf(window->render())), "") << "step " << i << " to " << x;
        }
        EXPECT_GT(window->frameStats().movedPixels, before.movedPixels);
        // A steady drag: whole points one way, nothing else moving.
        const auto steady = window->frameStats();
        for (int i = 0; i < 10; ++i) {
            x += 4;
            strip->setBounds(Rect(x, 0, 280, 120));
            window->render();
        }
        const auto end = window->frameStats();
        const unsigned long long area = 280 * 120 * 4;  // the strip's frame pixels
        EXPECT_GT(end.movedPixels - steady.movedPixels, 10 * area * 9 / 10);
        // Composed: the band the move uncovers and the views above it, not the strip.
        EXPECT_LT(end.pixels - steady.pixels, 10 * area / 4);
        const QImage last = pixelsOf(window->render());
        damageAll();
        EXPECT_EQ(differences(last, pixelsOf(window->render())), "");
        for (const ViewPtr& v : std::vector<ViewPtr>(window->subviews())) v->removeFromSuperview();
        window->render();
    }
}

// ---- What an opaque view hides and what a drawing leaves clear are not composed ----

namespace {

// A frame round a clear middle, as a readout screen's glass has it, with a few screws in it.
class Ring : public View {
public:
    void drawRect(Canvas& c, const Rect&) override {
        const Size s = bounds().size;
        c.fillRect(Rect(0, 0, s.width, 3), Color(0.3, 0.3, 0.35, 1));
        c.fillRect(Rect(0, s.height - 3, s.width, 3), Color(0.2, 0.2, 0.25, 1));
        c.fillRect(Rect(0, 0, 3, s.height), Color(0.25, 0.3, 0.3, 0.8));
        c.fillRect(Rect(s.width - 3, 0, 3, s.height), Color(0.25, 0.3, 0.3, 0.8));
        for (const Point& p : {Point(6.25, 9.5), Point(13, 6), Point(s.width - 7.5, 12.5), Point(s.width / 2 + 0.5, s.height - 7)})
            c.fillRect(Rect(p.x, p.y, 1, 1), Color(0.9, 0.8, 0.2, 0.9));
        // A pixel at the corner of a 16-pixel tile, clear tiles beside it.
        c.fillRect(Rect(15.5, 15.5, 0.5, 0.5), Color(0.9, 0.1, 0.1, 1));
    }
};

// Lines on clear paper, redrawn every frame (a recorder's trace).
class Chart : public View {
public:
    double shift = 0;
    void drawRect(Canvas& c, const Rect&) override {
        c.setAntialias(true);
        c.setStrokeColor(Color(0.3, 0.5, 0.9, 1));
        c.setLineWidth(1.5);
        for (int i = 0; i < 6; ++i)
            c.strokeLine(Point(4 + 7 * i + shift, 2), Point(10 + 5 * i, bounds().height() - 2 - shift));
    }
};

// Exactly the same pixels, or where the first difference lies and how many there are.
std::string exactDifferences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    int n = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff) && n++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + QString::number(a.pixel(x, y), 16).toStdString() +
                        " vs " + QString::number(b.pixel(x, y), 16).toStdString();
    return n ? first + " (" + std::to_string(n) + " pixels)" : "";
}

}  // namespace

// A recorder's screen: an opaque face under a clipping hole; in the hole opaque paper moving by
// fractions of a point, a chart redrawn every frame, translucent light and a frame with a clear
// middle; beside it a box with round corners holding an opaque drawing and a frame, and frames
// drawn at half their size and at a quarter point. Each frame is the tree drawn afresh to the
// bit, though what the face and the paper hide and the frames' clear middles are left out.
TEST_F(CompositorTest, WhatOpaqueViewsHideAndClearPixelsAreLeftOutOfTheSameFrame) {
    auto beneath = make<Drawn>(Rect(4, 14, 40, 30));
    window->addSubview(beneath);
    auto face = make<Opaque>(Rect(0, 8, 100, 72));
    window->addSubview(face);
    auto hole = make<View>(Rect(8, 12, 60, 60));
    hole->setClipsToBounds(true);
    window->addSubview(hole);
    std::vector<uint8_t> tile(8 * 8 * 4);
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = i % 4 == 3 ? 255 : uint8_t(180 + (i * 37) % 70);
    auto paper = make<View>(Rect(3, -16, 54, 100));
    paper->setBackgroundColor(Color::patternImage(Image::fromRGBA(8, 8, tile.data(), 2)));
    hole->addSubview(paper);
    auto chart = make<Chart>(Rect(0, 10, 60, 46));
    hole->addSubview(chart);
    auto light = make<View>(Rect(3, 3, 54, 27));
    light->setBackgroundColor(Color(0.5, 0.5, 0.5, 0.1));
    hole->addSubview(light);
    hole->addSubview(make<Ring>(hole->bounds()));
    // Under the round box's corner, and under a veil: small changes an opaque or a translucent
    // view lies over.
    auto corner = make<View>(Rect(73.2, 12.3, 1.3, 1.3));
    corner->setBackgroundColor(Color::red());
    window->addSubview(corner);
    auto blinker = make<View>(Rect(10, 74, 3, 3));
    blinker->setBackgroundColor(Color::red());
    window->addSubview(blinker);
    auto veil = make<View>(Rect(0, 70, 40, 10));
    veil->setBackgroundColor(Color(0, 0, 0.2, 0.6));
    window->addSubview(veil);
    auto round = make<View>(Rect(72, 10, 24, 30));
    round->setClipsToBounds(true);
    round->layer().setCornerRadius(6);
    round->addSubview(make<Opaque>(Rect(-2, -2, 28, 34)));
    round->addSubview(make<Ring>(Rect(0, 0, 24, 30)));
    window->addSubview(round);
    auto half = make<Ring>(Rect(72, 46, 48, 40));
    half->setTransform(AffineTransform::scale(0.5, 0.5));
    window->addSubview(half);
    auto quarter = make<Ring>(Rect(66.25, 44, 30, 34));
    window->addSubview(quarter);

    window->render();
    const auto before = window->frameStats();
    for (int step = 0; step < 44; ++step) {
        SCOPED_TRACE(step);
        if (step < 24) {
            // The recorder runs.
            paper->setCenter(Point(paper->center().x, paper->center().y + 0.3 + (step % 3) * 0.5));
            chart->shift = step % 7;
            chart->setNeedsDisplay();
            if (step == 12) light->setAlpha(0.5);
        } else if (step < 30) {
            round->setCenter(Point(84, 25 + step % 4));  // alone: its own damage
        } else if (step < 36) {
            quarter->setCenter(Point(81.25 - (step % 3) * 0.75, 61));
        } else {
            (step % 2 ? corner : blinker)->setBackgroundColor(step % 4 < 2 ? Color::blue() : Color::green());
        }
        ASSERT_EQ(exactDifferences(pixelsOf(window->render()), wholeRedraw(window.get())), "");
    }
    const auto& after = window->frameStats();
    // The hole's part under the paper starts at the paper; the frames' middles stay clear.
    EXPECT_GT(after.coveredPixels - before.coveredPixels, 24u * 80 * 80);
    EXPECT_GT(after.clearPixels - before.clearPixels, 24u * 80 * 80);
}

// ---- A screen turned or mirrored as a whole ----

namespace {

class TurnedScreen : public CompositorTest, public ::testing::WithParamInterface<Turn> {};

// The view's bounds as frame pixels (scale 2), grown by the compositor's margin.
QRect framePixels(const View& v) { return pixelsAround(v.convertRect(v.bounds(), nullptr)); }

}  // namespace

// A dial as an instrument has it, on a screen turned each way: an opaque face, a ring with a clear
// middle, numbers inked on half their drawing, a needle turning over them, a lamp, a clipping list
// of opaque rows with an indicator, and a readout redrawn. Frames are composed from the damage a
// step at a time, each change damaging only where it was and where it is, and then show what the
// screen drawn afresh shows. Where the screen lies square the list's pixels are moved and what the
// drawings leave clear is not composed; unturned or mirrored, what the face hides is not either.
TEST_P(TurnedScreen, FramesAlongTheWayAreTheScreenDrawnAfresh) {
    const Turn& turn = GetParam();
    auto screen = turnedScreen(*window, turn);
    screen->addSubview(make<Opaque>(Rect(0, 0, 100, 80)));
    screen->addSubview(make<Ring>(Rect(6, 6, 56, 56)));
    auto numbers = make<Drawn>(Rect(12, 28, 44, 14));
    screen->addSubview(numbers);
    auto needle = make<Drawn>(Rect(32, 10, 6, 26));
    needle->ink = Color::red();
    screen->addSubview(needle);
    auto readout = make<Chart>(Rect(10, 62, 50, 16));
    screen->addSubview(readout);
    auto lamp = make<View>(Rect(70, 6, 8, 8));
    screen->addSubview(lamp);
    auto list = make<View>(Rect(68, 20, 28, 56));
    list->setClipsToBounds(true);
    screen->addSubview(list);
    for (int r = 0; r < 6; ++r) list->addSubview(make<Opaque>(Rect(0, 16 * r, 28, 16)));
    auto indicator = make<View>(Rect(24, 2, 3, 12));
    indicator->setBackgroundColor(Color(0.1, 0.1, 0.1, 0.5));
    list->addSubview(indicator);
    window->render();
    window->render();  // every drawing composed unchanged once: its ink is known
    const auto before = window->frameStats();
    double scrolled = 0;
    for (int step = 1; step <= 36; ++step) {
        SCOPED_TRACE(step);
        if (step <= 12) {
            // The needle dragged round, the lamp blinking.
            const QRect was = framePixels(*needle);
            needle->setTransform(AffineTransform::rotation(0.4 * step));
            const QRect around = was.united(framePixels(*needle));
            if (step % 3 == 0) lamp->setBackgroundColor(step % 2 ? Color::green() : Color::clear());
            window->render();
            if (step % 3 == 0) continue;
            for (const Rect& r : window->lastDamage())
                EXPECT_TRUE(around.contains(QRect(int(r.x()), int(r.y()), int(r.width()), int(r.height()))))
                    << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " outside the needle's places";
            continue;
        }
        if (step <= 24) {
            // The list scrolled with its indicator, the numbers and the readout redrawn.
            scrolled += 3;
            indicator->setCenter(Point(indicator->center().x, 8 + scrolled * 1.2));
            if (step % 4 == 0) {
                numbers->ink = step % 8 ? Color::blue() : Color::green();
                numbers->setNeedsDisplay();
            }
        } else {
            // The list alone scrolled by whole points: its pixels moved.
            scrolled -= 2;
        }
        list->setBounds(Rect(0, scrolled, 28, 56));
        readout->shift = step % 5;
        readout->setNeedsDisplay();
        window->render();
        if (step % 6 == 0) ASSERT_EQ(testsupport::differenceFromAfresh(*window), "");
    }
    ASSERT_EQ(testsupport::differenceFromAfresh(*window), "");
    const auto& after = window->frameStats();
    if (turn.square) {
        EXPECT_GT(after.movedPixels, before.movedPixels);
        EXPECT_GT(after.clearPixels, before.clearPixels);
    }
    if (turn.covers) EXPECT_GT(after.coveredPixels, before.coveredPixels);
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedScreen, ::testing::ValuesIn(kTurns), testsupport::nameFrom(&Turn::name));
