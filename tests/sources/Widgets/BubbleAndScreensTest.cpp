// The nine-patch view, the speech bubble's pieces and arrow against a fixture bubble, and the
// stacking and geometry of the readout screens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/HoleScreenView.h"
#include "Common/NinePatchImageView.h"
#include "Common/TooltipView.h"
#include "Common/UIBorderView.h"
#include "platform/ui/Label.h"
#include "WidgetTestSupport.h"
#include "tests/support/TestNames.h"

using namespace widgets;

namespace {

// Fixture bubble: K = 10, E = 4, A = 20, second edge 4, content inset 6. In the picture,
// corners are red, edge pieces blue, arrow pieces green and the centre white.
const Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kWhite{255, 255, 255, 255};
// The five spans add up to the fixture's side: 10 + 4 + 20 + 4 + 10 = 48 picture pixels, which the
// tests below expect as the frame bitmap's size and use to work out every piece rectangle.
constexpr int K = 10, E = 4, A = 20, E2 = 4, kInset = 6;

// The side a bubble's arrow is on, by its type (the names of the table cases).
std::string arrowSide(int type) {
    // Types 0 to 4 give the side names used in the parameterised test names; any other type still
    // gets a distinct name, such as "Type7", so a new table case cannot collide with an existing
    // one.
    static const char* const kSides[] = {"None", "Left", "Top", "Right", "Bottom"};
    return type >= 0 && type <= 4 ? kSides[type] : "Type" + std::to_string(type);
}

ImagePtr bubbleFixture() {
    // Each side of the picture holds a corner, an edge, the arrow span, a second edge and another
    // corner. The canvas is two pixels larger so that a one-pixel mark border surrounds the
    // picture.
    const int n = K + E + A + E2 + K;  // 48 picture pixels a side
    PixelCanvas c(n + 2, n + 2);
    // With these constants, coordinates 0..9 and 38..47 are corner, 14..33 are arrow, and 10..13
    // and 34..37 are edge. For example, zone(20) is 2 and zone(12) is 1.
    auto zone = [](int p) {  // 0 corner, 1 edge, 2 arrow
        if (p < K || p >= K + E + A + E2) return 0;
        if (p >= K + E && p < K + E + A) return 2;
        return 1;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // A pixel is red only where both coordinates are in a corner zone. Along the outer
            // bands it is green where the other coordinate falls in the arrow zone and blue
            // elsewhere. Every interior pixel is white, including those where both coordinates are
            // in the arrow zone. For example, (20, 5) has zx = 2 and zy = 0, so it is green.
            const int zx = zone(x), zy = zone(y);
            Pixel p = kWhite;
            if (zx == 0 && zy == 0) p = kRed;
            else if (zx == 0) p = zy == 2 ? kGreen : kBlue;
            else if (zy == 0) p = zx == 2 ? kGreen : kBlue;
            // The picture is drawn one pixel in, leaving row 0, row n + 1 and the outer columns
            // free for marks.
            c.set(x + 1, y + 1, p);
        }
    // The top mark row covers canvas columns 11..14, which are picture columns 10..13. The first
    // test expects the scan to read the corner cap as 10 from where this run starts and the edge
    // cap as 4 from its length.
    for (int x = 1 + K; x < 1 + K + E; ++x) c.set(x, 0, kMark);
    // A second top run starts at picture column 34. The gap of 20 between the two runs is what the
    // first test expects as the arrow cap, and the end of the second run gives capPoints()[3] =
    // 38.
    for (int x = 1 + K + E + A; x < 1 + K + E + A + E2; ++x) c.set(x, 0, kMark);
    // The single bottom mark at canvas column 7, which is picture column 6, is where the content
    // inset of 6 is expected to come from.
    c.set(1 + kInset, n + 1, kMark);
    return c.image();
}

// Every test in this group writes the fixture as the 1x bubble background before making a bubble.
// The tests that remove the file therefore start from a loaded image.
class BubbleTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        writeImage("tooltip_background_1x.png", bubbleFixture());
    }
    // The point's coordinates are truncated to whole pixels. For example, (120.9, 35) reads pixel
    // (120, 35) of the rendered window.
    Pixel shown(Point p) { return window->render()->pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }
};

}  // namespace

TEST_F(BubbleTest, ReadsCapsAndInsetFromTheMarkRows) {
    // Type 2 is the top side in arrowSide's table; 0.5f places the arrow halfway along the free
    // length.
    auto bubble = make<UIBorderView>(Rect(0, 0, 100, 60), 2, 0.5f);
    EXPECT_FLOAT_EQ(bubble->getCornerCapSize(), K);
    EXPECT_FLOAT_EQ(bubble->getEdgeCapSize(), E);
    EXPECT_FLOAT_EQ(bubble->getArrowCapSize(), A);
    EXPECT_FLOAT_EQ(bubble->capPoints()[3], K + E + A + E2);
    EXPECT_FLOAT_EQ(bubble->getContentCapSize(), kInset);
    ASSERT_TRUE(bubble->frameBitmap());
    // The frame bitmap is the 50 x 50 canvas with the one-pixel mark border removed.
    EXPECT_EQ(bubble->frameBitmap()->size(), Size(48, 48));
}

TEST_F(BubbleTest, ANarrowImageIsNotScanned) {
    // A one-pixel-wide image leaves no room for a mark border around a picture, so every cap size
    // is expected to stay 0.
    writeImage("tooltip_background_1x.png", Image::solid(Size(1, 8), Color::red(), 1));
    auto bubble = make<UIBorderView>(Rect(0, 0, 100, 60), 2, 0.5f);
    EXPECT_EQ(bubble->getCornerCapSize(), 0);
    EXPECT_EQ(bubble->getArrowCapSize(), 0);
    EXPECT_EQ(bubble->getContentCapSize(), 0);
}

TEST_F(BubbleTest, AMissingImageDrawsAPlainBoxWithoutCaps) {
    Files::remove(bundle.file("tooltip_background_1x.png"));
    // The cache is cleared so that the fixture loaded in SetUp cannot satisfy the lookup after its
    // file is gone.
    clearImageCache();
    auto bubble = make<UIBorderView>(Rect(10, 10, 100, 60), 2, 0.5f);
    EXPECT_FALSE(bubble->frameBitmap());
    EXPECT_TRUE(bubble->pieces().empty());
    window->addSubview(bubble);
    // With no bitmap and no pieces, something is still expected to be painted inside the frame:
    // (60, 40) is the middle of the box at (10, 10) of size 100 x 60.
    EXPECT_GT(shown(Point(60, 40)).a, 0);
}

struct ArrowCase {
    int type;
    float fraction;
    Size size;
    Rect arrowDest;   // the arrow piece's destination
    // This is the arrow piece's rectangle inside the 48 x 48 frame bitmap. It is used to find that
    // piece among all the pieces.
    Rect arrowSource;
};

class BubbleArrow : public BubbleTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(BubbleArrow, ArrowPieceGoesWhereTheFractionSays) {
    const ArrowCase& c = GetParam();
    auto bubble = make<UIBorderView>(Rect(Point(), c.size), c.type, c.fraction);
    const auto pieces = bubble->pieces();
    // An arrow adds two pieces to the nine of a plain bubble. The plain bubble's pieces are
    // checked here by their first four entries, the corners, and their last, the centre.
    ASSERT_EQ(pieces.size(), c.type == 0 ? 9u : 11u);
    // Corners first, in the table's order.
    EXPECT_EQ(pieces[0].dest, Rect(0, 0, K, K));
    EXPECT_EQ(pieces[1].dest, Rect(c.size.width - K, 0, K, K));
    EXPECT_EQ(pieces[2].dest, Rect(0, c.size.height - K, K, K));
    EXPECT_EQ(pieces[3].dest, Rect(c.size.width - K, c.size.height - K, K, K));
    // The centre piece is last. It takes the bitmap's 10 x 10 white middle and stretches it over
    // the inside of the frame; for 100 x 60 that inside is Rect(10, 10, 80, 40).
    EXPECT_EQ(pieces.back().source, Rect(K, K, K, K));
    EXPECT_EQ(pieces.back().dest, Rect(K, K, c.size.width - 2 * K, c.size.height - 2 * K));
    if (c.type == 0) return;
    // The arrow piece is found by its source rectangle, not by its index, so only its destination
    // and the two pieces after it are tied to position.
    bool found = false;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].source == c.arrowSource) {
            EXPECT_EQ(pieces[i].dest, c.arrowDest);
            found = true;
            // Then the two edge runs on either side of it.
            ASSERT_LT(i + 2, pieces.size());
            const bool horizontal = c.type == 2 || c.type == 4;
            // The free length is the side minus two corners and the arrow. For a 200-wide top
            // bubble it is 200 - 20 - 20 = 160, and the two edge runs must cover it exactly with
            // no overlap or gap.
            const double free = (horizontal ? c.size.width : c.size.height) - 2 * K - A;
            const double lenA = horizontal ? pieces[i + 1].dest.width() : pieces[i + 1].dest.height();
            const double lenB = horizontal ? pieces[i + 2].dest.width() : pieces[i + 2].dest.height();
            EXPECT_DOUBLE_EQ(lenA + lenB, free);
        }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BubbleArrow,
    ::testing::Values(
        // Top: fraction 0 right after the corner, 1 right before the other corner.
        ArrowCase{2, 0.0f, Size(100, 60), Rect(K, 0, A, K), Rect(K + E, 0, A, K)},
        ArrowCase{2, 1.0f, Size(100, 60), Rect(100 - K - A, 0, A, K), Rect(K + E, 0, A, K)},
        // Free length 200 - 20 - 20 = 160, half of it 80.
        ArrowCase{2, 0.5f, Size(200, 60), Rect(K + 80, 0, A, K), Rect(K + E, 0, A, K)},
        // 47 x 0.5 = 23.5 rounds away from zero to 24.
        ArrowCase{4, 0.5f, Size(87, 60), Rect(K + 24, 60 - K, A, K), Rect(K + E, 48 - K, A, K)},
        ArrowCase{1, 0.25f, Size(80, 120), Rect(0, K + 20, K, A), Rect(0, K + E, K, A)},
        ArrowCase{3, 0.5f, Size(80, 120), Rect(80 - K, K + 40, K, A), Rect(48 - K, K + E, K, A)},
        ArrowCase{0, 0.7f, Size(80, 120), Rect(), Rect()}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) {
        // The fraction is given as a whole percentage, so the cases are named, for example,
        // TopAt50, LeftAt25 and NoneAt70.
        return arrowSide(info.param.type) + "At" + std::to_string(std::lround(info.param.fraction * 100));
    });

TEST_F(BubbleTest, DrawnArrowAndEdgesComeFromTheirPieces) {
    // The free length is 160, so at 0.5 the arrow starts at 10 + 80 = 90 and ends at 110 along the
    // top of the bubble.
    auto bubble = make<UIBorderView>(Rect(20, 30, 200, 60), 2, 0.5f);
    window->addSubview(bubble);
    // Arrow from x = 90 to 110 in the bubble.
    EXPECT_EQ(shown(Point(20 + 100, 30 + 5)), kGreen);
    // x = 50 falls in the first edge run (10..90), and x = 150 on the next line falls in the
    // second (110..190). Both sample the fixture's blue edge.
    EXPECT_EQ(shown(Point(20 + 50, 30 + 5)), kBlue);    // first edge run
    EXPECT_EQ(shown(Point(20 + 150, 30 + 5)), kBlue);   // second edge run
    // The bottom band is rows 50..60 of the bubble, where only edge pieces lie for a top arrow.
    EXPECT_EQ(shown(Point(20 + 100, 30 + 55)), kBlue);  // no arrow at the bottom
    EXPECT_EQ(shown(Point(20 + 3, 30 + 3)), kRed);
    // (196, 56) lies inside the bottom-right corner, which spans 190..200 by 50..60.
    EXPECT_EQ(shown(Point(20 + 196, 30 + 56)), kRed);
    // (100, 30) lies in the stretched centre piece.
    EXPECT_EQ(shown(Point(20 + 100, 30 + 30)), kWhite);
}

struct AnchorCase {
    int type;
    Point expectedOrigin;
};
class BubbleAnchor : public BubbleTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(BubbleAnchor, TipLandsOnThePoint) {
    auto bubble = make<UIBorderView>(Rect(0, 0, 200, 100), GetParam().type, 0.5f);
    // The anchor moves the frame so the arrow's tip sits on the point, without changing the
    // frame's size. Reading the anchor back returns the same point.
    bubble->setAnchorPosition(Point(150, 40));
    EXPECT_EQ(bubble->frame().origin, GetParam().expectedOrigin);
    EXPECT_EQ(bubble->getAnchorPosition(), Point(150, 40));
    // Worked cases, where Fh = 160 and Fv = 60. Top: origin.x = 150 - (10 + 80 + 10) = 50, with
    // the tip on the top edge at y = 40. Bottom: origin.y = 40 - 100 = -60. Left: origin.y = 40 -
    // 10 - 30 - 10 = -10. Right: origin.x = 150 - 200 = -50. No arrow: the origin is the point
    // itself.
    EXPECT_EQ(bubble->frame().size, Size(200, 100));
}

// Fh = 200 - 20 - 20 = 160, Fv = 100 - 20 - 20 = 60.
INSTANTIATE_TEST_SUITE_P(Table, BubbleAnchor,
                         ::testing::Values(AnchorCase{2, Point(50, 40)}, AnchorCase{4, Point(50, -60)},
                                           AnchorCase{1, Point(150, 40 - 10 - 30 - 10)},
                                           AnchorCase{3, Point(-50, 40 - 10 - 30 - 10)},
                                           AnchorCase{0, Point(150, 40)}),
                         [](const ::testing::TestParamInfo<AnchorCase>& info) { return arrowSide(info.param.type); });

// The help bubble is the speech bubble: the fixture's pieces, the text at the content inset,
// the arrow's tip on the point whatever the side.
struct TooltipCase {
    int type;
    // The offset reaches 3 points from the tip into the bubble, on the side of the arrow, so it
    // lands inside the green arrow piece.
    Point arrowInside;  // a point of the arrow piece, relative to the tip
};
class TooltipBubble : public BubbleTest, public ::testing::WithParamInterface<TooltipCase> {};

TEST_P(TooltipBubble, IsASpeechBubbleAroundItsTextPointingAtThePoint) {
    const Point tip(150, 120);
    // The message holds a line break, so the label is expected to lay out two lines.
    auto tooltip = makeWith<TooltipView>(&TooltipView::initWithMessage, std::string("Tap to lock or\nunlock"),
                                         GetParam().type, 0.5f, tip);
    ASSERT_TRUE(tooltip);
    // The help bubble is checked as a UIBorderView, which is what lets it share the anchor and
    // piece behaviour tested above.
    ASSERT_TRUE(dynamic_cast<UIBorderView*>(tooltip.get()));
    EXPECT_EQ(tooltip->debugImageName(), "tooltip_background.png");
    EXPECT_EQ(tooltip->getAnchorPosition(), tip);
    const Label* label = tooltip->messageLabel();
    ASSERT_TRUE(label);
    // The label sits at the fixture's content inset of 6 on each side, and the bubble is 2 x 6
    // larger than the label in each direction.
    EXPECT_EQ(label->frame().origin, Point(kInset, kInset));
    // A height above 1.5 times the font size is taken as evidence that the text wrapped onto a
    // second line.
    EXPECT_GT(label->frame().height(), label->font().pointSize() * 1.5);  // two lines
    EXPECT_EQ(tooltip->frame().size, Size(label->frame().width() + 2 * kInset, label->frame().height() + 2 * kInset));
    const Rect f = tooltip->frame();
    switch (GetParam().type) {
    // For each side, the frame edge nearest the tip lies exactly on the tip. The frame's middle on
    // the other axis matches the tip to within half a point, which allows for rounding of the
    // frame.
    case 1: EXPECT_DOUBLE_EQ(f.minX(), tip.x); EXPECT_NEAR(f.midY(), tip.y, 0.5); break;
    case 2: EXPECT_DOUBLE_EQ(f.minY(), tip.y); EXPECT_NEAR(f.midX(), tip.x, 0.5); break;
    case 3: EXPECT_DOUBLE_EQ(f.maxX(), tip.x); EXPECT_NEAR(f.midY(), tip.y, 0.5); break;
    case 4: EXPECT_DOUBLE_EQ(f.maxY(), tip.y); EXPECT_NEAR(f.midX(), tip.x, 0.5); break;
    }
    // Drawn from the bubble's pieces, the arrow's piece at the tip; touches pass through.
    window->addSubview(tooltip);
    EXPECT_EQ(shown(Point(tip.x + GetParam().arrowInside.x, tip.y + GetParam().arrowInside.y)), kGreen);
    EXPECT_EQ(shown(Point(f.minX() + 2, f.minY() + 2)), kRed);
    EXPECT_EQ(shown(Point(f.maxX() - 2, f.maxY() - 2)), kRed);
    // hitTest at the bubble's centre returns null, so touches on the bubble reach whatever lies
    // beneath it.
    EXPECT_EQ(tooltip->hitTest(Point(f.width() / 2, f.height() / 2), nullptr), nullptr);
    EXPECT_FALSE(tooltip->isUserInteractionEnabled());
}

INSTANTIATE_TEST_SUITE_P(Sides, TooltipBubble,
                         ::testing::Values(TooltipCase{1, Point(3, 0)}, TooltipCase{2, Point(0, 3)},
                                           TooltipCase{3, Point(-3, 0)}, TooltipCase{4, Point(0, -3)}),
                         [](const ::testing::TestParamInfo<TooltipCase>& info) { return arrowSide(info.param.type); });

TEST_F(BubbleTest, TooltipWithoutTheBubbleImageStillHoldsItsText) {
    Files::remove(bundle.file("tooltip_background_1x.png"));
    clearImageCache();
    // With no image, every cap and inset is 0, so the label sits at the origin and the bubble is
    // exactly the label's size.
    auto tooltip = makeWith<TooltipView>(&TooltipView::initWithMessage, std::string("Tap here"), 2, 0.5f, Point(50, 20));
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(tooltip->debugText(), "Tap here");
    EXPECT_EQ(tooltip->messageLabel()->frame().origin, Point(0, 0));
    EXPECT_EQ(tooltip->frame().size, tooltip->messageLabel()->frame().size);
    window->addSubview(tooltip);
    // Rendering must still produce an image when the bubble has no pieces to draw.
    EXPECT_TRUE(window->render());
}

// ---------------------------------------------------------------------------------------------

namespace {

class ScreensTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Content insets left 8 and top 6.
        const int caps[4] = {4, 4, 4, 4}, content[4] = {8, 6, 8, 6};
        writeImage("led_screen_hole_ninepatch_1x.png", ninePatch(20, 20, Pixel{40, 40, 40, 255}, caps, content));
        writeImage("led_screen_hole_small_ninepatch_1x.png", ninePatch(20, 20, Pixel{60, 60, 60, 255}, caps, content));
        // This small tile is loaded by the dot screens for their dot background.
        writeImage("tile_dot_1x.png", Image::solid(Size(4, 4), Color::blue(), 1));
    }
    static long indexOf(const View& parent, const View* child) { return parent.indexOfSubview(child); }
};

}  // namespace

TEST_F(ScreensTest, NinePatchViewKeepsInsetsAndRedrawsOnResize) {
    auto v = make<NinePatchImageView>(Rect(0, 0, 50, 50));
    EXPECT_FALSE(v->getContentSizes().has_value());
    // Before an image is set the view reports no insets; the image's mark rows supply them.
    v->setImageName("led_screen_hole_ninepatch.png");
    ASSERT_TRUE(v->getContentSizes().has_value());
    EXPECT_EQ(*v->getContentSizes(), (NinePatchSizes{8, 6, 8, 6}));
    // A name that does not load keeps the insets it had.
    v->setImageName("no_such_image.png");
    // A failed load leaves the earlier insets in place rather than clearing them.
    EXPECT_EQ(v->contentSizes(), (NinePatchSizes{8, 6, 8, 6}));
    v->setImageName("led_screen_hole_ninepatch.png");
    window->addSubview(v);
    window->render();
    // The needs-display flag is cleared first, so only the resize can cause the frame to be drawn
    // again.
    v->clearNeedsDisplay();
    v->setFrame(Rect(0, 0, 80, 30));
    window->render();  // lays out: the frame is drawn again at the new size
    // x = 79 is the last column of the new 80-wide frame. It shows the frame colour only if the
    // nine-patch was drawn again at the new width.
    EXPECT_EQ(window->render()->pixel(79, 15), (Pixel{40, 40, 40, 255}));
}

TEST_F(ScreensTest, ContentRectAndLightStripFollowTheInsets) {
    auto screen = make<DotHoleScreenView>(Rect(0, 0, 100, 40));
    // The content rectangle is 4 in from each side and 3 in from top and bottom: 100 - 2 x 4 = 92
    // and 40 - 2 x 3 = 34.
    EXPECT_EQ(screen->contentRect(), Rect(4, 3, 92, 34));
    // The light strip is the upper half of the content rectangle: 34 / 2 = 17.
    EXPECT_EQ(screen->lightStripRect(), Rect(4, 3, 92, 17));
    EXPECT_EQ(screen->lightEffectView()->frame(), Rect(4, 3, 92, 17));
    EXPECT_EQ(screen->dotBackgroundView()->frame(), Rect(4, 3, 92, 34));
    screen->setFrame(Rect(0, 0, 200, 80));
    screen->layoutIfNeeded();
    // After resizing to 200 x 80, the content is 192 x 74, so the strip becomes 37 high. The frame
    // view always covers the whole screen.
    EXPECT_EQ(screen->lightEffectView()->frame(), Rect(4, 3, 192, 37));
    EXPECT_EQ(screen->dotBackgroundView()->frame(), Rect(4, 3, 192, 74));
    EXPECT_EQ(screen->frameView()->frame(), Rect(0, 0, 200, 80));
}

TEST_F(ScreensTest, WithoutAFrameImageTheStripCoversTheUpperHalf) {
    auto screen = make<HoleScreenView>(Rect(0, 0, 100, 40), std::string("missing_ninepatch.png"));
    // A frame image that does not load gives zero insets, so the strip is half of the whole frame:
    // 40 / 2 = 20.
    EXPECT_EQ(screen->getContentSizes(), (NinePatchSizes{0, 0, 0, 0}));
    EXPECT_EQ(screen->lightStripRect(), Rect(0, 0, 100, 20));
}

TEST_F(ScreensTest, HoleScreenKeepsChildrenUnderStripAndFrame) {
    auto screen = make<HoleScreenView>(Rect(0, 0, 100, 40));
    auto a = make<Label>(Rect(0, 0, 10, 10)), b = make<Label>(Rect(0, 0, 10, 10));
    screen->addSubview(a);
    screen->addSubviewBelowHoleFrame(b);
    const auto& subs = screen->subviews();
    // Both kinds of add keep the child below the light effect and the frame view. The result is
    // the two children, then the light view, then the frame view.
    ASSERT_EQ(subs.size(), 4u);
    EXPECT_EQ(subs[0].get(), a.get());
    EXPECT_EQ(subs[1].get(), b.get());
    EXPECT_EQ(subs[2].get(), screen->lightEffectView());
    EXPECT_EQ(subs[3].get(), screen->frameView());
}

TEST_F(ScreensTest, DotScreenKeepsTheDotsBehindEveryChild) {
    auto screen = make<DotHoleScreenView>(Rect(0, 0, 100, 40));
    auto a = make<Label>(Rect()), b = make<Label>(Rect()), c = make<Label>(Rect());
    screen->addSubview(a);
    screen->addSubview(b);
    // Even a child inserted at index 0 lands above the dot background. With two more children, the
    // six entries are: dots, three children, light view, frame view.
    screen->insertSubview(c, 0);
    const auto& subs = screen->subviews();
    ASSERT_EQ(subs.size(), 6u);
    EXPECT_EQ(subs.front().get(), screen->dotBackgroundView());
    EXPECT_EQ(subs[subs.size() - 2].get(), screen->lightEffectView());
    EXPECT_EQ(subs.back().get(), screen->frameView());
    EXPECT_LT(indexOf(*screen, a.get()), indexOf(*screen, b.get()));
}

TEST_F(ScreensTest, LedScreenPutsOrdinaryChildrenAboveTheFrame) {
    auto screen = make<LedScreenView>(Rect(0, 0, 100, 40));
    auto over = make<Label>(Rect()), under = make<Label>(Rect());
    screen->addSubview(over);
    screen->addSubviewBelowHoleFrame(under);
    const auto& subs = screen->subviews();
    ASSERT_EQ(subs.size(), 5u);
    // On the LED screen the dot background and light sit at the bottom. Only children added below
    // the hole frame go under the frame view; a plain addSubview goes above it.
    EXPECT_EQ(subs[0].get(), screen->mDotBackgroundView());
    EXPECT_EQ(subs[1].get(), screen->lightEffectView());
    EXPECT_EQ(subs[2].get(), under.get());
    EXPECT_EQ(subs[3].get(), screen->frameView());
    EXPECT_EQ(subs[4].get(), over.get());
    EXPECT_EQ(screen->frameView()->imageName(), "led_screen_hole_small_ninepatch.png");
}

TEST_F(ScreensTest, AfterTurningOffTheLightOnlyTheFrameRises) {
    auto screen = make<HoleScreenView>(Rect(0, 0, 100, 40));
    screen->turnOffLightEffect();
    // After the light effect is turned off, the screen holds only the frame view and its children.
    EXPECT_EQ(screen->lightEffectView(), nullptr);
    auto a = make<Label>(Rect());
    screen->addSubview(a);
    ASSERT_EQ(screen->subviews().size(), 2u);
    EXPECT_EQ(screen->subviews().back().get(), screen->frameView());
    screen->setFrame(Rect(0, 0, 50, 50));
    // Laying out again after a resize must not bring the light view back; the count stays at the
    // child plus the frame view.
    screen->layoutIfNeeded();
    EXPECT_EQ(screen->subviews().size(), 2u);
}
