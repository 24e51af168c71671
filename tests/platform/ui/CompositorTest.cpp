// The composed frame, checked pixel by pixel (offscreen, scale 2), and the drawing cache.
#include <cmath>

#include "UiTestUtil.h"
#include "platform/graphics/Canvas.h"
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
