#include <gtest/gtest.h>

#include <QImage>

#include "GraphicsTestUtil.h"
#include "platform/graphics/Canvas.h"

using gfxtest::makePng;
using gfxtest::px;
using gfxtest::str;

namespace {

// A picture pixel that differs everywhere: red = 30 x, green = 30 y.
QRgb picturePixel(int x, int y) { return qRgb(30 * x, 30 * y, 77); }

// A framed nine-patch: a (w + 2) x (h + 2) bitmap with the picture inside and marks (black) in
// the frame at the listed frame indices of the top row / left column / bottom row / right column.
struct Marks {
    std::vector<int> top, left, bottom, right;
};
ImagePtr framed(int w, int h, const Marks& m, double scale) {
    auto in = [](const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); };
    return Image::fromData(makePng(w + 2, h + 2,
                                   [&](int x, int y) -> QRgb {
                                       bool fx = x == 0 || x == w + 1, fy = y == 0 || y == h + 1;
                                       if (!fx && !fy) return picturePixel(x - 1, y - 1);
                                       bool mark = (y == 0 && in(m.top, x)) || (x == 0 && in(m.left, y)) ||
                                                   (y == h + 1 && in(m.bottom, x)) || (x == w + 1 && in(m.right, y));
                                       return mark ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0);
                                   }),
                           scale);
}

TEST(NinePatch, CapsAndInsetsFromTheFirstAndLastMarks) {
    // 10 x 10 pixels at scale 2, top row marked in pixels 3 to 5: left cap 1.0, right 1.5 points.
    ImagePtr img = framed(8, 8, {{3, 4, 5}, {}, {2, 7}, {1, 4, 9}}, 2);
    ASSERT_TRUE(img);
    EdgeInsets caps = img->ninePatchCaps();
    EXPECT_DOUBLE_EQ(caps.left, 1.0);
    EXPECT_DOUBLE_EQ(caps.right, 1.5);
    EXPECT_DOUBLE_EQ(caps.top, 0);  // no marks in the left column
    EXPECT_DOUBLE_EQ(caps.bottom, 0);
    EdgeInsets content = img->ninePatchContentInsets();
    EXPECT_DOUBLE_EQ(content.left, 0.5);     // (2 - 1) / 2
    EXPECT_DOUBLE_EQ(content.right, -0.5);   // the corner mark of the right column ends the bottom row too
    EXPECT_DOUBLE_EQ(content.top, 0);        // (1 - 1) / 2, gaps between marks ignored
    EXPECT_DOUBLE_EQ(content.bottom, -0.5);  // the last mark in the corner: (10 - 2 - 9) / 2
}

TEST(NinePatch, CornerMarksGiveMinusOnePixel) {
    ImagePtr img = framed(4, 4, {{0, 5}, {0}, {}, {}}, 1);
    EdgeInsets caps = img->ninePatchCaps();
    EXPECT_DOUBLE_EQ(caps.left, -1);
    EXPECT_DOUBLE_EQ(caps.right, -1);
    EXPECT_DOUBLE_EQ(caps.top, -1);
    EXPECT_DOUBLE_EQ(caps.bottom, 4);  // the only mark is the first pixel: (6 - 2 - 0)
}

TEST(NinePatch, TrimmingTheFrameKeepsThePictureAndScale) {
    ImagePtr img = framed(3, 2, {{1}, {1}, {}, {}}, 2);
    ImagePtr pic = img->trimmingFrame();
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->pixelWidth(), 3);
    EXPECT_EQ(pic->pixelHeight(), 2);
    EXPECT_DOUBLE_EQ(pic->scale(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pic->pixel(x, y).r, qRed(picturePixel(x, y)));
    EXPECT_FALSE(Image::solid(Size(2, 2), Color::red(), 1)->trimmingFrame());
}

// Where a target pixel's colour comes from, for a picture of n pixels with caps a and b drawn
// over N pixels: corners copied, the middle repeated from its first pixel.
int sourceOf(int v, int n, int a, int b, int N) {
    if (v < a) return v;
    if (v >= N - b) return v - (N - b) + (n - b);
    return a + (v - a) % (n - a - b);
}

TEST(NinePatch, DrawnIntoABitmapMatchesTheHandMadeLayout) {
    struct Case {
        double scale;
        int W, H;  // target in points
    } cases[] = {{1, 9, 7}, {1, 6, 6}, {2, 11, 5}, {1, 4, 4}};
    for (const Case& k : cases) {
        // 6 x 6 points of picture with 2-point caps on every side, marks as points * scale.
        const int s = int(k.scale), n = 6 * s;
        Marks m;
        for (int i = 2 * s + 1; i <= 4 * s; ++i) { m.top.push_back(i); m.left.push_back(i); }
        ImagePtr img = framed(n, n, m, k.scale);
        ASSERT_TRUE(img);
        ASSERT_EQ(img->ninePatchCaps(), EdgeInsets(2, 2, 2, 2));
        ImageContext ctx(Size(k.W + 2, k.H + 2), k.scale);
        ctx.canvas().drawNinePatch(img, Rect(1, 1, k.W + 0.7, k.H + 0.7));  // fractions are cut
        ImagePtr out = ctx.image();
        for (int y = 0; y < (k.H + 2) * s; ++y)
            for (int x = 0; x < (k.W + 2) * s; ++x) {
                const int tx = x - s, ty = y - s;
                Image::Pixel want{};
                if (tx >= 0 && ty >= 0 && tx < k.W * s && ty < k.H * s) {
                    QRgb p = picturePixel(sourceOf(tx, n, 2 * s, 2 * s, k.W * s), sourceOf(ty, n, 2 * s, 2 * s, k.H * s));
                    want = px(uint8_t(qRed(p)), uint8_t(qGreen(p)), 77);
                }
                ASSERT_EQ(out->pixel(x, y), want)
                    << "scale " << k.scale << " " << k.W << "x" << k.H << " pixel " << x << "," << y << " got "
                    << str(out->pixel(x, y)) << " want " << str(want);
            }
    }
}

TEST(NinePatch, FractionalCapsDrawAsWholePoints) {
    ImagePtr pic = Image::fromData(makePng(6, 6, picturePixel), 1);
    ImageContext a(Size(10, 10), 1), b(Size(10, 10), 1);
    a.canvas().drawNinePatch(pic, EdgeInsets(2.5, 2.5, 2.5, 2.5), Rect(0, 0, 10, 10));
    b.canvas().drawNinePatch(pic, EdgeInsets(2, 2, 2, 2), Rect(0, 0, 10, 10));
    EXPECT_EQ(a.image()->rgba(), b.image()->rgba());
}

TEST(NinePatch, WithoutMarksTheWholePictureTilesAsTheCentre) {
    ImagePtr img = framed(3, 3, {}, 1);
    EXPECT_EQ(img->ninePatchCaps(), EdgeInsets());
    ImageContext ctx(Size(7, 4), 1);
    ctx.canvas().drawNinePatch(img, Rect(0, 0, 7, 4));
    ImagePtr out = ctx.image();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(out->pixel(x, y).r, qRed(picturePixel(x % 3, y % 3))) << x << "," << y;
    // A null image draws nothing.
    ctx.canvas().drawNinePatch(ImagePtr(), Rect(0, 0, 7, 4));
}

}  // namespace
