/*
 * Checks Canvas drawing pixel by pixel in ImageContext bitmaps: tiled and patterned images, image
 * parts, gradients, blend modes, shadows, clips, transforms, arcs, dashed strokes, stretchable
 * images, odd context sizes and image snapshots, plus some Path geometry. Source images come from
 * makePng with a function per pixel, so every expected colour is computed from coordinates rather
 * than stored. Geometry is given in points, and a context of scale s holds s device pixels per
 * point, which the tests check through pixel indexes. A parametrised suite draws the same noisy
 * images through Canvas and straight through QPainter and requires identical bytes.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "GraphicsTestUtil.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtBridge.h"
#include "tests/support/TestNames.h"

using gfxtest::makePng;
using gfxtest::near;
using gfxtest::px;
using gfxtest::str;

namespace {

// A tile whose every pixel differs: red = 20 x, green = 20 y.
QRgb tilePixel(int x, int y) { return qRgb(20 * x, 20 * y, 90); }

// The area covers pixels 2 to 26 across and 3 to 17 down. Pixel 12 starts the second tile, and
// pixel 26 is tile column 4, so the third tile is cut after five columns; rows cut likewise after
// tile row 4. Pixels outside stay fully transparent.
TEST(Canvas, TiledImageStartsAtTheRectCornerAndCutsTheLastRowAndColumn) {
    ImagePtr tile = Image::fromData(makePng(10, 10, tilePixel), 1);
    ASSERT_TRUE(tile);
    ImageContext ctx(Size(30, 20), 1);
    const Rect area(2, 3, 25, 15);
    ctx.canvas().drawTiledImage(tile, area);
    ImagePtr out = ctx.image();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            Image::Pixel got = out->pixel(x, y);
            Image::Pixel want{};
            if (area.contains(Point(x + 0.5, y + 0.5))) {
                // Inside the area x ≥ 2 and y ≥ 3, so the remainders are never negative here.
                QRgb t = tilePixel((x - 2) % 10, (y - 3) % 10);
                want = px(uint8_t(qRed(t)), uint8_t(qGreen(t)), uint8_t(qBlue(t)));
            }
            ASSERT_EQ(got, want) << "pixel " << x << "," << y << " got " << str(got) << " want " << str(want);
        }
}

TEST(Canvas, TiledImageAtScaleTwoUsesDevicePixels) {
    // A 4 x 4 pixel tile at scale 2 is 2 x 2 points; on a scale-2 context tiles repeat every 4 pixels.
    ImagePtr tile = Image::fromData(makePng(4, 4, tilePixel), 2);
    ImageContext ctx(Size(5, 3), 2);
    ctx.canvas().drawTiledImage(tile, Rect(0, 0, 5, 3));
    ImagePtr out = ctx.image();
    // 5 points at scale 2 make 10 pixels.
    ASSERT_EQ(out->pixelWidth(), 10);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // Both tile and context are at scale 2, so tiles repeat every 4 device pixels, counted
            // from pixel 0.
            QRgb t = tilePixel(x % 4, y % 4);
            ASSERT_EQ(out->pixel(x, y), px(uint8_t(qRed(t)), uint8_t(qGreen(t)), 90)) << x << "," << y;
        }
}

// A phase of (1, 2) moves the tile origin there: pixel (1, 2) shows tile pixel (0, 0), and pixel
// (0, 0) shows tile pixel (2, 1).
TEST(Canvas, PatternColourFillTilesFromThePhase) {
    ImagePtr tile = Image::fromData(makePng(3, 3, tilePixel), 1);
    ImageContext ctx(Size(9, 9), 1);
    Canvas& c = ctx.canvas();
    c.setFillColor(Color::patternImage(tile));
    c.setPatternPhase(Point(1, 2));
    c.fillRect(Rect(0, 0, 9, 9));
    ImagePtr out = ctx.image();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // C++ keeps the sign of a negative remainder, so adding 3 and taking the remainder
            // again maps -1 to 2 and -2 to 1.
            QRgb t = tilePixel(((x - 1) % 3 + 3) % 3, ((y - 2) % 3 + 3) % 3);
            ASSERT_EQ(out->pixel(x, y), px(uint8_t(qRed(t)), uint8_t(qGreen(t)), 90)) << x << "," << y;
        }
}

TEST(Canvas, PatternTilesKeepTheirPointSizeAtEveryScale) {
    // A 2 x 2 point tile drawn at its own scale on a context of the same scale repeats every
    // 2 points, whatever the scale; the phase is in points.
    for (int s : {1, 2, 3}) {
        ImagePtr tile = Image::fromData(makePng(2 * s, 2 * s, tilePixel), s);
        ImageContext ctx(Size(6, 4), s);
        Canvas& c = ctx.canvas();
        c.setFillColor(Color::patternImage(tile));
        c.setPatternPhase(Point(1, 1));
        c.fillRect(Rect(0, 0, 6, 4));
        ImagePtr out = ctx.image();
        ASSERT_EQ(out->pixelWidth(), 6 * s);
        for (int y = 0; y < 4 * s; ++y)
            for (int x = 0; x < 6 * s; ++x) {
                const int n = 2 * s;
                // One point of phase is s pixels. At s = 2, with n = 4, pixel (2, 2) shows tile
                // pixel (0, 0) and pixel (0, 0) shows tile pixel (2, 2).
                QRgb t = tilePixel(((x - s) % n + n) % n, ((y - s) % n + n) % n);
                ASSERT_EQ(out->pixel(x, y), px(uint8_t(qRed(t)), uint8_t(qGreen(t)), 90))
                    << "scale " << s << " pixel " << x << "," << y;
            }
    }
}

// A 4 x 4 pixel image at scale 2 is 2 x 2 points. Placed at point (1, 1) on a scale-2 context, it
// covers device pixels 2 to 5 with no resampling, so only pixel row 2 is red.
TEST(Canvas, ImagesKeepTheTopLeftOriginInBitmapContexts) {
    // Red top row, blue elsewhere.
    ImagePtr img = Image::fromData(makePng(4, 4, [](int, int y) { return y == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); }), 2);
    ImageContext ctx(Size(4, 4), 2);
    ctx.canvas().drawImage(img, Point(1, 1));  // 2 x 2 points at (1, 1)
    ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(2, 2), px(255, 0, 0));
    EXPECT_EQ(out->pixel(5, 2), px(255, 0, 0));
    EXPECT_EQ(out->pixel(2, 3), px(0, 0, 255));
    EXPECT_EQ(out->pixel(5, 5), px(0, 0, 255));
    // Pixels 1 and 6 lie just outside the drawn image and keep the context's transparent start.
    EXPECT_EQ(out->pixel(1, 1).a, 0);
    EXPECT_EQ(out->pixel(6, 6).a, 0);
    // The snapshot keeps the context's scale and reports its size in points.
    EXPECT_DOUBLE_EQ(out->scale(), 2);
    EXPECT_EQ(out->size(), Size(4, 4));
}

TEST(Canvas, ImagePartAndScaledDraw) {
    ImagePtr img = Image::fromData(makePng(4, 4, tilePixel), 1);
    ImageContext ctx(Size(4, 4), 1);
    Canvas& c = ctx.canvas();
    // The 2 x 2 part at (2, 2) drawn over the whole context, doubled (nearest pixel is exact
    // at the part's centre pixels).
    c.drawImagePart(img, Rect(2, 2, 1, 1), Rect(0, 0, 4, 4));
    ImagePtr out = ctx.image();
    // Pixel (2, 2) of the tile is 20 × 2 in red and in green, with blue 90; both corners of the
    // doubled draw must show exactly that colour.
    EXPECT_EQ(out->pixel(0, 0), px(40, 40, 90));
    EXPECT_EQ(out->pixel(3, 3), px(40, 40, 90));
}

TEST(Canvas, LinearGradientWithAndWithoutExtension) {
    struct Case {
        int options;
        bool before, after;
    } cases[] = {{GradientNoExtend, false, false},
                 {GradientDrawsBeforeStart, true, false},
                 {GradientDrawsAfterEnd, false, true},
                 {GradientExtendBoth, true, true}};
    for (const Case& k : cases) {
        ImageContext ctx(Size(20, 2), 1);
        Gradient g(Color::red(), Color::blue());
        ctx.canvas().drawLinearGradient(g, Point(5, 0), Point(15, 0), k.options);
        ImagePtr out = ctx.image();
        for (int x = 0; x < 20; ++x) {
            Image::Pixel got = out->pixel(x, 1);
            Image::Pixel want{};
            // Outside 5 to 15 a pixel is transparent unless the matching extension option paints
            // the end colour there.
            if (x < 5) {
                if (k.before) want = px(255, 0, 0);
            } else if (x >= 15) {
                if (k.after) want = px(0, 0, 255);
            } else {
                // Measured at the pixel centre, pixel 5 gives t = 0.05, so red is lround(242.25) =
                // 242 and blue is lround(12.75) = 13, within a tolerance of 3.
                double t = (x + 0.5 - 5) / 10;
                want = px(uint8_t(std::lround(255 * (1 - t))), 0, uint8_t(std::lround(255 * t)));
            }
            EXPECT_TRUE(near(got, want, 3)) << "options " << k.options << " x " << x << " got " << str(got)
                                            << " want " << str(want);
        }
    }
}

TEST(Canvas, MultiStopVerticalGradientFillsTheClipOnly) {
    ImageContext ctx(Size(4, 30), 1);
    Canvas& c = ctx.canvas();
    // The clip keeps only columns 1 and 2, so columns 0 and 3 stay transparent.
    c.clipToRect(Rect(1, 0, 2, 30));
    Gradient g({{0, Color::red()}, {0.5, Color::green()}, {1, Color::blue()}});
    c.drawLinearGradient(g, Point(0, 0), Point(0, 30));
    ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(0, 15).a, 0);
    EXPECT_EQ(out->pixel(3, 15).a, 0);
    // Row 0's centre is at t = 0.5 / 30, which is 1/30 into the red–green half: red 255 × 29/30 ≈
    // 247 and green ≈ 8. Row 14 at 14.5/30 is nearly green, and row 29 is nearly blue.
    EXPECT_TRUE(near(out->pixel(1, 0), px(247, 8, 0), 4)) << str(out->pixel(1, 0));
    EXPECT_TRUE(near(out->pixel(2, 14), px(8, 247, 0), 4)) << str(out->pixel(2, 14));
    EXPECT_TRUE(near(out->pixel(1, 29), px(0, 8, 247), 4)) << str(out->pixel(1, 29));
}

TEST(Canvas, FillLinearGradientHorizontalStaysInItsRect) {
    ImageContext ctx(Size(12, 4), 1);
    ctx.canvas().fillLinearGradient(Rect(2, 1, 8, 2), Color::black(), Color::whiteColor(), true);
    ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(1, 1).a, 0);
    EXPECT_EQ(out->pixel(10, 1).a, 0);
    EXPECT_EQ(out->pixel(5, 0).a, 0);
    EXPECT_EQ(out->pixel(5, 3).a, 0);
    // Over the 8-point width, pixel 2's centre is at t = 0.5/8, giving ≈ 16, and pixel 9's is at
    // 7.5/8, giving ≈ 239; pixels outside the rect are not touched.
    EXPECT_TRUE(near(out->pixel(2, 1), px(16, 16, 16), 3)) << str(out->pixel(2, 1));
    EXPECT_TRUE(near(out->pixel(9, 2), px(239, 239, 239), 3)) << str(out->pixel(9, 2));
}

TEST(Canvas, RadialGradientWithoutExtensionStopsAtTheEndCircle) {
    ImageContext ctx(Size(21, 21), 1);
    Gradient g(Color::whiteColor(), Color::black());
    ctx.canvas().drawRadialGradient(g, Point(10.5, 10.5), 0, Point(10.5, 10.5), 8);
    ImagePtr out = ctx.image();
    EXPECT_TRUE(near(out->pixel(10, 10), px(255, 255, 255), 30)) << str(out->pixel(10, 10));
    // Pixel (14, 10) has its centre 4 from the middle of an 8 radius, so t = 0.5 and grey ≈ 127.
    EXPECT_TRUE(near(out->pixel(14, 10), px(127, 127, 127), 12)) << str(out->pixel(14, 10));
    EXPECT_EQ(out->pixel(0, 0).a, 0);
    // Pixel (20, 10) has its centre 10 away, past the end circle, so it stays empty; with
    // GradientDrawsAfterEnd the far corner takes the black end colour.
    EXPECT_EQ(out->pixel(20, 10).a, 0);
    ImageContext ext(Size(21, 21), 1);
    ext.canvas().drawRadialGradient(g, Point(10.5, 10.5), 0, Point(10.5, 10.5), 8, GradientDrawsAfterEnd);
    EXPECT_EQ(ext.image()->pixel(0, 0), px(0, 0, 0));
}

TEST(Canvas, MultiplyAlphaClearAndCopyBlendModes) {
    ImageContext ctx(Size(4, 1), 1);
    Canvas& c = ctx.canvas();
    c.setAntialias(false);
    c.fillRect(Rect(0, 0, 4, 1), Color(1, 0.5, 1, 1));
    c.setBlendMode(BlendMode::Multiply);
    c.fillRect(Rect(0, 0, 1, 1), Color(0.5, 1, 0, 1));
    c.setBlendMode(BlendMode::Normal);
    c.setAlpha(0.5);
    c.fillRect(Rect(1, 0, 1, 1), Color::black());
    c.setAlpha(1);
    c.setBlendMode(BlendMode::Clear);
    c.fillRect(Rect(2, 0, 1, 1), Color::black());
    c.setBlendMode(BlendMode::Copy);
    c.fillRect(Rect(3, 0, 1, 1), Color(0, 0, 1, 0.5));
    ImagePtr out = ctx.image();
    // Multiply of (1, 0.5, 1) by (0.5, 1, 0) gives (0.5, 0.5, 0), about 128, 128, 0; black at
    // alpha 0.5 over the same base halves it to 128, 64, 128.
    EXPECT_TRUE(near(out->pixel(0, 0), px(128, 128, 0), 1)) << str(out->pixel(0, 0));
    EXPECT_TRUE(near(out->pixel(1, 0), px(128, 64, 128), 1)) << str(out->pixel(1, 0));
    EXPECT_EQ(out->pixel(2, 0).a, 0);
    // Clear leaves pixel 2 with zero alpha, and Copy replaces pixel 3 outright, keeping the half
    // alpha instead of blending.
    EXPECT_TRUE(near(out->pixel(3, 0), px(0, 0, 255, 128), 1)) << str(out->pixel(3, 0));
}

TEST(Canvas, ScaleTwoContextFillsTwoPixelsAPoint) {
    ImageContext ctx(Size(3, 3), 2);
    ctx.canvas().fillRect(Rect(1, 1, 1, 1), Color::red());
    ImagePtr out = ctx.image();
    ASSERT_EQ(out->pixelWidth(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Point rect (1, 1, 1, 1) at scale 2 is device pixels 2 and 3 on each axis.
            bool in = x >= 2 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(out->pixel(x, y).a, in ? 255 : 0) << x << "," << y;
        }
}

TEST(Canvas, SaveRestoreClipTransformAndColours) {
    ImageContext ctx(Size(10, 10), 1);
    Canvas& c = ctx.canvas();
    c.setFillColor(Color::red());
    c.save();
    // The translation, the clip and the blue fill all belong to the saved state. The clip covers
    // pixels 5 and 6 only, so the oversized fill colours just those.
    c.translate(5, 5);
    c.clipToRect(Rect(0, 0, 2, 2));
    c.setFillColor(Color::blue());
    c.fillRect(Rect(-5, -5, 10, 10));
    EXPECT_EQ(c.transform(), AffineTransform::translation(5, 5));
    c.restore();
    // Restore brings back both the identity transform and the red fill colour, which the next
    // unfilled-colour fill uses.
    EXPECT_TRUE(c.transform().isIdentity());
    EXPECT_EQ(c.fillColor(), Color::red());
    c.fillRect(Rect(0, 0, 1, 1));
    ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(5, 5), px(0, 0, 255));
    EXPECT_EQ(out->pixel(6, 6), px(0, 0, 255));
    EXPECT_EQ(out->pixel(7, 7).a, 0);
    EXPECT_EQ(out->pixel(4, 4).a, 0);
    EXPECT_EQ(out->pixel(0, 0), px(255, 0, 0));
    // An unbalanced restore is ignored.
    c.restore();
    c.fillRect(Rect(9, 9, 1, 1));
}

TEST(Canvas, RotateTurnsClockwiseOnScreen) {
    ImageContext ctx(Size(10, 10), 1);
    Canvas& c = ctx.canvas();
    c.setAntialias(false);
    c.translate(5, 5);
    c.rotate(M_PI / 2);
    c.fillRect(Rect(1, -0.5, 3, 1), Color::red());  // to the right, turned to point down
    ImagePtr out = ctx.image();
    // A quarter turn maps +x to +y on the y-down screen, so the bar to the right of (5, 5) ends up
    // below it.
    EXPECT_EQ(out->pixel(5, 7), px(255, 0, 0));
    EXPECT_EQ(out->pixel(7, 5).a, 0);
}

TEST(Canvas, ArcFlagFollowsTheDrawingContext) {
    // Flag off: increasing angles, which runs clockwise on the y-down screen.
    struct Case {
        bool clockwise;
        bool lowerRightFilled;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& k : cases) {
        Path p;
        p.moveTo(Point(10, 10));
        // With the flag off the arc sweeps from angle 0, pointing right, to π/2, pointing down, so
        // the closed pie covers the lower right. With the flag on it takes the other 270 degrees,
        // filling the upper quadrants.
        p.addArc(Point(10, 10), 8, 0, M_PI / 2, k.clockwise);
        p.close();
        ImageContext ctx(Size(20, 20), 1);
        ctx.canvas().setFillColor(Color::black());
        ctx.canvas().fillPath(p);
        ImagePtr out = ctx.image();
        EXPECT_EQ(out->pixel(13, 13).a == 255, k.lowerRightFilled) << k.clockwise;
        EXPECT_EQ(out->pixel(13, 6).a == 255, !k.lowerRightFilled) << k.clockwise;
        EXPECT_EQ(out->pixel(6, 6).a == 255, !k.lowerRightFilled) << k.clockwise;
    }
    // A 240-degree arc from 150 to 30 degrees with the flag off runs over the top.
    Path top;
    top.addArc(Point(0, 0), 10, 150 * M_PI / 180, 30 * M_PI / 180, false);
    Rect b = top.boundingRect();
    // Increasing from 150 to 390 degrees passes 270, the top at y = -10; the lowest points are the
    // two ends, at 10 × sin 30° = 5.
    EXPECT_NEAR(b.minY(), -10, 0.3);
    EXPECT_NEAR(b.maxY(), 5, 0.3);
}

TEST(Canvas, DashesLineWidthAndAntialiasOff) {
    ImageContext ctx(Size(12, 4), 1);
    Canvas& c = ctx.canvas();
    c.setAntialias(false);
    c.setStrokeColor(Color::black());
    c.setLineWidth(2);
    c.setLineDash(0, {3, 1});
    // A 2-wide line along y = 2 covers pixel rows 1 and 2; the dash of 3 on and 1 off repeats
    // every 4 pixels from x = 0.
    c.strokeLine(Point(0, 2), Point(12, 2));
    ImagePtr out = ctx.image();
    for (int x = 0; x < 12; ++x) {
        bool on = x % 4 < 3;
        EXPECT_EQ(out->pixel(x, 1).a == 255, on) << x;
        EXPECT_EQ(out->pixel(x, 2).a == 255, on) << x;
        EXPECT_EQ(out->pixel(x, 0).a, 0) << x;
        EXPECT_EQ(out->pixel(x, 3).a, 0) << x;
    }
}

TEST(Canvas, StrokeRectAndPolyline) {
    ImageContext ctx(Size(10, 10), 1);
    Canvas& c = ctx.canvas();
    c.setAntialias(false);
    c.setStrokeColor(Color::green());
    // Edges at half coordinates fall on pixel centres, so the outline fills pixel columns and rows
    // 1 and 7 exactly.
    c.strokeRect(Rect(1.5, 1.5, 6, 6));
    // The polyline covers row 9 for x 0 to 4; the repeated last point adds nothing, so pixel 8
    // stays clear.
    c.strokePolyline({Point(0, 9.5), Point(5, 9.5), Point(5, 9.5)});
    ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(1, 1), px(0, 255, 0));
    EXPECT_EQ(out->pixel(7, 4), px(0, 255, 0));
    EXPECT_EQ(out->pixel(4, 4).a, 0);
    EXPECT_EQ(out->pixel(2, 9), px(0, 255, 0));
    EXPECT_EQ(out->pixel(8, 9).a, 0);
}

TEST(Canvas, StretchableImageKeepsCornersAndStretchesTheMiddle) {
    // 3 x 3 pixels, each a different colour; caps of one pixel; drawn into 7 x 5.
    auto colour = [](int x, int y) { return qRgb(x * 100, y * 100, 50); };
    ImagePtr img = Image::fromData(makePng(3, 3, colour), 1)->stretchable(EdgeInsets(1, 1, 1, 1));
    ImageContext ctx(Size(7, 5), 1);
    ctx.canvas().drawImage(img, Rect(0, 0, 7, 5));
    ImagePtr out = ctx.image();
    // The first destination pixel maps to source 0 and the last to source 2, while every middle
    // pixel stretches source 1. Across 7, that is 0 → 0, 1 to 5 → 1 and 6 → 2.
    auto srcOf = [](int v, int n) { return v == 0 ? 0 : v == n - 1 ? 2 : 1; };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            QRgb w = colour(srcOf(x, 7), srcOf(y, 5));
            ASSERT_EQ(out->pixel(x, y), px(uint8_t(qRed(w)), uint8_t(qGreen(w)), 50)) << x << "," << y;
        }
}

TEST(Canvas, ShadowFallsAtTheOffset) {
    ImageContext ctx(Size(20, 10), 1);
    Canvas& c = ctx.canvas();
    c.setShadow(Point(6, 2), 0, Color(0, 0, 0, 1));
    c.fillRect(Rect(2, 2, 4, 4), Color::red());
    c.clearShadow();
    c.fillRect(Rect(15, 0, 2, 2), Color::red());
    ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(3, 3), px(255, 0, 0));
    // The rect covers 2 to 6, so its shadow, moved by (6, 2), covers 8 to 12 across and 4 to 8
    // down; (10, 6) is shadow alone, and (9, 3) lies above it.
    EXPECT_EQ(out->pixel(10, 6), px(0, 0, 0));  // shadow only
    EXPECT_EQ(out->pixel(9, 3).a, 0);
    EXPECT_EQ(out->pixel(15, 3).a, 0);  // no shadow after clearShadow
    // A blurred shadow spreads softly past the shape.
    ImageContext soft(Size(30, 30), 1);
    soft.canvas().setShadow(Point(0, 0), 6, Color(0, 0, 0, 1));
    soft.canvas().fillRect(Rect(10, 10, 10, 10), Color::whiteColor());
    ImagePtr s = soft.image();
    // With a blur of 6, pixel 8 lies two points left of the white square and gets a partial alpha;
    // the far corner gets none.
    EXPECT_GT(s->pixel(8, 15).a, 20);
    EXPECT_LT(s->pixel(8, 15).a, 240);
    EXPECT_EQ(s->pixel(0, 0).a, 0);
}

TEST(Canvas, ClearRectMakesTransparentAndClipToPath) {
    ImageContext ctx(Size(10, 10), 1);
    Canvas& c = ctx.canvas();
    c.fillRect(Rect(0, 0, 10, 10), Color::whiteColor());
    c.clearRect(Rect(0, 0, 2, 2));
    c.save();
    c.clipToPath(Path::ellipse(Rect(4, 4, 6, 6)));
    c.fillRect(Rect(0, 0, 10, 10), Color::blue());
    c.restore();
    ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(1, 1).a, 0);
    EXPECT_EQ(out->pixel(2, 2), px(255, 255, 255));
    EXPECT_EQ(out->pixel(7, 7), px(0, 0, 255));
    // The circle of radius 3 about (7, 7) misses the pixel above its top and the far corner ...
    EXPECT_EQ(out->pixel(6, 3), px(255, 255, 255));
    EXPECT_EQ(out->pixel(9, 0), px(255, 255, 255));
    // ... and cuts into the corner pixel of its box only partly (antialiased clip).
    Image::Pixel corner = out->pixel(4, 4);
    EXPECT_LT(corner.b - corner.r, 255) << str(corner);
    EXPECT_GT(corner.b - corner.r, 0) << str(corner);
    // The clip ended with restore().
    c.fillRect(Rect(0, 9, 1, 1), Color::red());
    EXPECT_EQ(ctx.image()->pixel(0, 9), px(255, 0, 0));
}

TEST(Canvas, OpaqueContextStartsBlackAndClearsToBlack) {
    ImageContext ctx(Size(4, 4), 2, true);
    // The third argument makes the context opaque, so it starts black. Pixel (5, 5) at scale 2 is
    // point 2.5.
    EXPECT_EQ(ctx.image()->pixel(5, 5), px(0, 0, 0));
    ctx.canvas().fillRect(Rect(0, 0, 4, 4), Color::whiteColor());
    ctx.canvas().clearRect(Rect(0, 0, 1, 1));
    ImagePtr out = ctx.image();
    EXPECT_TRUE(out->isOpaque());
    // In an opaque context clearRect paints black instead of transparency; point (0, 0, 1, 1)
    // covers pixels 0 and 1.
    EXPECT_EQ(out->pixel(1, 1), px(0, 0, 0));
    EXPECT_EQ(out->pixel(2, 2), px(255, 255, 255));
}

TEST(Canvas, AbsurdImageContextSizesStayDrawable) {
    Log::setQuiet(true);
    ImageContext nan(Size(NAN, 2), 1);
    nan.canvas().fillRect(Rect(0, 0, 1, 1), Color::red());
    ASSERT_TRUE(nan.image());
    // A NaN width still yields a 1-pixel-wide bitmap, and a zero or negative height at scale 2
    // yields one pixel row.
    EXPECT_EQ(nan.image()->pixelWidth(), 1);
    ImageContext empty(Size(0, -3), 2);
    ASSERT_TRUE(empty.image());
    EXPECT_EQ(empty.image()->pixelHeight(), 1);
}

TEST(Canvas, ImageContextImageIsASnapshot) {
    ImageContext ctx(Size(2, 1), 1);
    ctx.canvas().fillRect(Rect(0, 0, 1, 1), Color::red());
    ImagePtr first = ctx.image();
    ctx.canvas().fillRect(Rect(1, 0, 1, 1), Color::red());
    ImagePtr second = ctx.image();
    // image() copies the current pixels; the second fill reaches only the later snapshot.
    EXPECT_EQ(first->pixel(1, 0).a, 0);
    EXPECT_EQ(second->pixel(1, 0).a, 255);
}

TEST(Canvas, AFinishedImageKeepsWhatWasDrawnEvenIfDrawingGoesOn) {
    ImageContext ctx(Size(2, 1), 2);
    ctx.canvas().fillRect(Rect(0, 0, 1, 1), Color::red());
    ImagePtr finished = ctx.finishedImage();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->size(), Size(2, 1));
    EXPECT_EQ(finished->pixel(0, 0).a, 255);
    ctx.canvas().fillRect(Rect(1, 0, 1, 1), Color::red());
    // Pixel 3 belongs to the second point at scale 2: empty in the finished image, filled in a
    // fresh snapshot.
    EXPECT_EQ(finished->pixel(3, 0).a, 0);
    EXPECT_EQ(ctx.image()->pixel(3, 0).a, 255);
}

TEST(Path, TransformContainsAndBounds) {
    Path p = Path::rect(Rect(0, 0, 4, 2));
    EXPECT_TRUE(p.contains(Point(1, 1)));
    EXPECT_FALSE(p.contains(Point(5, 1)));
    Path t = p.transformed(AffineTransform::translation(10, 0));
    // Translation moves the bounds and keeps their size.
    EXPECT_EQ(t.boundingRect(), Rect(10, 0, 4, 2));
    Path q;
    q.addLines({Point(0, 0), Point(3, 0), Point(3, 3)});
    q.addQuadCurve(Point(0, 3), Point(0, 0));
    // The quad curve ends at (0, 0), which becomes the current point.
    EXPECT_EQ(q.currentPoint(), Point(0, 0));
    Path moved = std::move(q);
    EXPECT_FALSE(moved.isEmpty());
}

// Images laid onto images pixel for pixel (cuts, copies, layer contents) are blended on the
// calling thread; the result must be the painter's own, byte for byte, whatever the offset,
// scale, source and target (large enough that the painter would split the work).
struct PixelForPixelCase {
    // Used by nameFrom to name each instantiated case.
    const char* name;
    double scale;
    QImage::Format source, target;
    Point at;          // points
    // When set, the source rect is the fixed pixel region chosen in the test; otherwise it is the
    // whole image.
    bool part;         // a part of the source rather than all of it
};

// Each parameter is one row of the table below.
class PixelForPixel : public ::testing::TestWithParam<PixelForPixelCase> {};

// Deterministic noise, premultiplied: every alpha from 0 to 255, with colours within it.
QImage noise(int w, int h, QImage::Format format, uint32_t seed) {
    QImage img(w, h, format);
    // A linear congruential sequence seeded by the caller, so both images are the same on every
    // run.
    uint32_t v = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            v = v * 1664525u + 1013904223u;
            // RGB32 is always opaque. Otherwise one draw in five is opaque, and the rest take
            // their alpha from bits 16 to 23.
            const int a = format == QImage::Format_RGB32 ? 255 : int((v >> 24) % 5 == 0 ? 255 : (v >> 16) & 0xff);
            // Each channel is reduced modulo alpha + 1, so no channel exceeds alpha, as
            // premultiplied data requires; alpha 0 gives all zeros.
            const auto c = [&](int shift) { return a == 0 ? 0 : int((v >> shift) & 0xff) % (a + 1); };
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = qRgba(c(0), c(5), c(10), a);
        }
    return img;
}

TEST_P(PixelForPixel, MatchesThePainterByteForByte) {
    const PixelForPixelCase& c = GetParam();
    QImage source = noise(180, 140, c.source, 7);
    source.setDevicePixelRatio(c.scale);
    ImagePtr image = qtbridge::imageFromQt(source, c.scale);
    // The reference painter draws the very QImage held by the Image, so both sides read the same
    // source bytes.
    const QImage& drawn = qtbridge::qImage(*image);
    QImage ours = noise(200, 160, c.target, 11);
    ours.setDevicePixelRatio(c.scale);
    // A copy of the noisy target, so both sides draw onto identical backgrounds.
    QImage theirs = ours.copy();
    theirs.setDevicePixelRatio(c.scale);

    const Size pts = image->size();
    // The part is given in points so that it is always source pixels 10, 20, 100 by 110; at scale
    // 2 that is Rect(5, 10, 50, 55).
    const Rect part = c.part ? Rect(10 / c.scale, 20 / c.scale, 100 / c.scale, 110 / c.scale) : Rect(Point(0, 0), pts);
    {
        QPainter p(&ours);
        Canvas canvas(&p, c.scale);
        // The Canvas draws onto the same painter type, wrapped at the case's scale.
        if (c.part) canvas.drawImagePart(image, part, Rect(c.at, part.size));
        else canvas.drawImage(image, c.at);
    }
    {
        QPainter p(&theirs);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        const QRectF target(c.at.x, c.at.y, part.width(), part.height());
        // The source rect for QPainter is in pixels, so the points of part are multiplied by the
        // scale.
        const QRectF from(part.x() * c.scale, part.y() * c.scale, part.width() * c.scale, part.height() * c.scale);
        p.drawImage(target, drawn, from);
    }
    ASSERT_EQ(ours.format(), theirs.format());
    int differing = 0;
    // Every differing pixel is counted, but only the first five are reported, to keep a failure
    // readable.
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if (ours.pixel(x, y) != theirs.pixel(x, y) && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << ours.pixel(x, y) << " against "
                              << theirs.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The cases cover scales 1 and 2, a target hanging off the top left and bottom right, opaque
// source or target formats, a part of the source, and fractional offsets.
INSTANTIATE_TEST_SUITE_P(
    Table, PixelForPixel,
    ::testing::Values(
        PixelForPixelCase{"translucent_at_scale_one", 1, QImage::Format_ARGB32_Premultiplied,
                          QImage::Format_ARGB32_Premultiplied, Point(7, 9), false},
        PixelForPixelCase{"translucent_at_scale_two", 2, QImage::Format_ARGB32_Premultiplied,
                          QImage::Format_ARGB32_Premultiplied, Point(3.5, 4), false},
        PixelForPixelCase{"hanging_over_the_top_left", 2, QImage::Format_ARGB32_Premultiplied,
                          QImage::Format_ARGB32_Premultiplied, Point(-20, -11.5), false},
        PixelForPixelCase{"hanging_over_the_bottom_right", 1, QImage::Format_ARGB32_Premultiplied,
                          QImage::Format_ARGB32_Premultiplied, Point(90, 100), false},
        PixelForPixelCase{"onto_an_opaque_image", 2, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
                          Point(1, 2), false},
        PixelForPixelCase{"opaque_source", 1, QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, Point(5, 0),
                          false},
        PixelForPixelCase{"a_part_at_scale_two", 2, QImage::Format_ARGB32_Premultiplied,
                          QImage::Format_ARGB32_Premultiplied, Point(2, 1.5), true},
        PixelForPixelCase{"half_pixel_offset_left_to_the_painter", 1, QImage::Format_ARGB32_Premultiplied,
                          QImage::Format_ARGB32_Premultiplied, Point(2.5, 1), false}),
    testsupport::nameFrom(&PixelForPixelCase::name));

}  // namespace
