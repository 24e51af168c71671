/*
 * Tests the image helpers. They cover how bundle file names are chosen from the device class and
 * screen scale, loading through a cache bounded by bytes, reading nine-patch marks, trimming,
 * tiling, nine-patch drawing, flips and rotation, alpha, crops, scaling and gradient fills. Source
 * images are built in memory by `pixels`, and results are checked pixel by pixel against exact
 * colours. Device facts, the iPad flag and the screen scale are global, so `DeviceScope` and the
 * fixture set them per test and put back no facts source, not iPad and scale 2 afterwards.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/UIDeviceHardware.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestNames.h"

namespace {

using Pixel = Image::Pixel;
// Opaque primaries plus fully transparent; pixels are compared exactly, so drawn areas are
// expected to match these bytes with no blending.
const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kNone{0, 0, 0, 0};

// An image from a pixel function.
template <class F>
ImagePtr pixels(int w, int h, double scale, F f) {
    // Row-major RGBA, 4 bytes per pixel, with the size formed in size_t rather than int; pixel (3,
    // 2) of a 10-wide image starts at (2 * 10 + 3) * 4 = 92.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = f(x, y);
            uint8_t* o = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            o[0] = p.r, o[1] = p.g, o[2] = p.b, o[3] = p.a;
        }
    return Image::fromRGBA(w, h, rgba.data(), scale);
}

// RAII override of the device: the constructor installs fake facts, the iPad flag and the screen
// scale, and the destructor restores the same defaults the fixture's TearDown uses.
class DeviceScope {
public:
    DeviceScope(const std::string& identifier, const std::string& model, bool ipad, double scale) {
        // The lambda captures by copy, so the facts stay valid after the constructor's arguments
        // are gone.
        UIDeviceHardware::setFactsSource([=] { return UIDeviceHardware::Facts{identifier, model, scale}; });
        gIsIpad = ipad;
        Screen::main().setScale(scale);
    }
    ~DeviceScope() {
        UIDeviceHardware::setFactsSource(nullptr);
        gIsIpad = false;
        Screen::main().setScale(2);
    }
};

// Device identity and screen scale go in; the expected bundle file name and the scale reported for
// it come out.
struct LoaderCase {
    const char* identifier;
    const char* model;
    bool ipad;
    double screenScale;
    const char* name;
    const char* file;
    double imageScale;
};

// Gives gtest a readable description of a case in failure messages.
void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.identifier << " @" << c.screenScale << " " << c.name; }

class LoaderFileNames : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderFileNames, FollowTheDeviceClassAndScale) {
    const LoaderCase& c = GetParam();
    DeviceScope device(c.identifier, c.model, c.ipad, c.screenScale);
    // Starts at 0 so the check shows that the loader writes the scale.
    double scale = 0;
    EXPECT_EQ(bundleFileNameForImage(c.name, &scale), c.file);
    EXPECT_EQ(scale, c.imageScale);
}

// The cases show that an iPhone at 1 or 2 gets _2x and an iPad at 1 gets _2x. An iPad at 2 and an
// iPhone at 3 get _4x, and x86_64 at 3 gets _3x. The reported scale is the screen's except for the
// iPhone at 1, which reports 2. A missing or empty extension becomes .png, and the suffix goes
// before the last dot only.
INSTANTIATE_TEST_SUITE_P(
    ImageExtensions, LoaderFileNames,
    ::testing::Values(LoaderCase{"iPhone5,1", "iPhone", false, 2.0, "tile_canvas", "tile_canvas_2x.png", 2.0},
                      LoaderCase{"iPad2,1", "iPad", true, 1.0, "button_menu.png", "button_menu_2x.png", 1.0},
                      LoaderCase{"iPad3,4", "iPad", true, 2.0, "button_menu.png", "button_menu_4x.png", 2.0},
                      LoaderCase{"iPhone7,1", "iPhone", false, 3.0, "button_menu.png", "button_menu_4x.png", 3.0},
                      LoaderCase{"iPhone7,2", "iPhone", false, 2.0, "button_menu.png", "button_menu_2x.png", 2.0},
                      LoaderCase{"iPhone2,1", "iPhone", false, 1.0, "button_menu.png", "button_menu_2x.png", 2.0},
                      LoaderCase{"iPhone3,1", "iPhone", false, 2.0, "photo.jpg", "photo_2x.jpg", 2.0},
                      LoaderCase{"iPhone3,1", "iPhone", false, 2.0, "name.", "name_2x.png", 2.0},
                      LoaderCase{"x86_64", "iPhone", false, 3.0, "a.b.png", "a.b_3x.png", 3.0}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) {
        const LoaderCase& c = info.param;
        // gtest accepts only letters, digits and underscores in parameter names, so the formatted
        // text goes through testsupport::testName.
        return testsupport::testName(stringWithFormat("%s at %g %s", c.identifier, c.screenScale, c.name));
    });

class ImageFixture : public ::testing::Test {
protected:
    // The bundle is pointed at the temp dir before the cache is cleared, and the screen and device
    // are set to scale 1 so loads look for the *_1x.png files the tests write.
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setBundle(bundle.path());
        clearImageCache();
        Screen::main().setScale(1);
        UIDeviceHardware::setFactsSource([] { return UIDeviceHardware::Facts{"iPhone5,1", "iPhone", 1.0}; });
    }
    void TearDown() override {
        UIDeviceHardware::setFactsSource(nullptr);
        Screen::main().setScale(2);
        clearImageCache();
    }
    // The picture drawn by `draw` on a canvas of w x h points at scale 1.
    template <class F>
    ImagePtr render(double w, double h, F draw) {
        // Scale 1 makes canvas points and image pixels the same, so drawn rectangles can be
        // checked by pixel coordinates.
        ImageContext ctx(Size(w, h), 1, false);
        draw(ctx.canvas());
        return ctx.image();
    }
    // Serves as the bundle; files land in it through bundle.file.
    testsupport::TempDir bundle;
};

TEST_F(ImageFixture, LoadsTheScaledFileAndMissingGivesNull) {
    // Written under the scaled name but asked for under the plain one, and the image keeps the
    // name it was asked for.
    pixels(4, 6, 1, [](int, int) { return kRed; })->writePNG(bundle.file("knob_1x.png"));
    const ImagePtr knob = loadImageWithName("knob.png");
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->size(), Size(4, 6));
    EXPECT_EQ(knob->name(), "knob.png");
    EXPECT_FALSE(loadImageWithName("absent.png"));
    EXPECT_FALSE(loadImageWithName(""));
}

TEST_F(ImageFixture, ACorruptFileLoadsAsNull) {
    // Content that is not a decodable PNG gives null rather than an image.
    testsupport::writeFile(bundle.file("broken_1x.png"), "\x89PNG not really");
    EXPECT_FALSE(loadImageWithName("broken.png"));
}

// Decoded images are kept for the next ask within a byte budget, the least recently asked for
// going first; an image given up is read again when asked for, and a file changed on disk too.
TEST_F(ImageFixture, TheCacheIsBoundedByBytes) {
    // Decoded RGBA size of a 10 x 10 image, 400 bytes; a budget of 3 * one holds exactly three.
    const size_t one = 10 * 10 * 4;
    for (const char* name : {"a", "b", "c", "d"})
        pixels(10, 10, 1, [](int, int) { return kRed; })->writePNG(bundle.file(std::string(name) + "_1x.png"));
    setBundleImageCacheBudget(3 * one);
    const ImagePtr a = loadImageWithName("a.png");
    loadImageWithName("b.png");
    loadImageWithName("c.png");
    EXPECT_EQ(bundleImageCacheBytes(), 3 * one);
    EXPECT_EQ(cachedImageBytes().bundle, 3 * one);
    loadImageWithName("a.png");  // asked again: now the most recent
    // Recency order before this is b, c, a, so adding d drops b and the total stays 1200.
    loadImageWithName("d.png");  // b goes
    EXPECT_EQ(bundleImageCacheBytes(), 3 * one);
    pixels(10, 10, 1, [](int, int) { return kBlue; })->writePNG(bundle.file("b_1x.png"));
    const ImagePtr b = loadImageWithName("b.png");  // read again, as it is now on disk
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pixel(3, 3), kBlue);
    // Order was c, a, d, so loading b drops c and the total stays at three images.
    EXPECT_EQ(bundleImageCacheBytes(), 3 * one);
    // An image the cache gave up stays whole for whoever holds it.
    setBundleImageCacheBudget(0);
    EXPECT_EQ(bundleImageCacheBytes(), 0u);
    EXPECT_EQ(a->pixel(3, 3), kRed);
    // With nothing kept, a load still returns an image.
    EXPECT_TRUE(loadImageWithName("c.png"));
    // The fixture does not reset the budget, so the default is put back here for later tests.
    setBundleImageCacheBudget(kBundleImageCacheBudget);
}

// 10 x 10 at scale 2, top row marked in pixels 3 to 5, bottom row in 2 to 7, left column 1 to 8,
// right column only at 4.
ImagePtr ninePatchFixture() {
    // The bottom marks have alpha 1 and the left marks are not black, yet the expectations count
    // them, so any non-transparent frame pixel is a mark.
    return pixels(10, 10, 2.0, [](int x, int y) {
        const bool frame = x == 0 || y == 0 || x == 9 || y == 9;
        if (!frame) return kWhite;
        if (y == 0 && x >= 3 && x <= 5) return Pixel{0, 0, 0, 255};
        if (y == 9 && x >= 2 && x <= 7) return Pixel{0, 0, 0, 1};
        if (x == 0 && y >= 1 && y <= 8) return Pixel{10, 20, 30, 255};
        if (x == 9 && y == 4) return Pixel{0, 0, 0, 255};
        return kNone;
    });
}

TEST_F(ImageFixture, NinePatchCapsAndInsetsComeFromFirstAndLastMarks) {
    const NinePatchSizes caps = getNinePatchCapSizes(ninePatchFixture());
    EXPECT_DOUBLE_EQ(caps[kNinePatchLeft], 1.0);    // (3 - 1) / 2
    EXPECT_DOUBLE_EQ(caps[kNinePatchRight], 1.5);   // (10 - 2 - 5) / 2
    EXPECT_DOUBLE_EQ(caps[kNinePatchTop], 0.0);     // (1 - 1) / 2
    EXPECT_DOUBLE_EQ(caps[kNinePatchBottom], 0.0);  // (10 - 2 - 8) / 2
    const NinePatchSizes insets = getNinePatchContentSizes(ninePatchFixture());
    // From the bottom row, marks 2 to 7: (2 - 1) / 2 = 0.5 and (10 - 2 - 7) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(insets[kNinePatchLeft], 0.5);
    EXPECT_DOUBLE_EQ(insets[kNinePatchRight], 0.5);
    // From the right column, single mark at 4: (4 - 1) / 2 = 1.5 on top and (10 - 2 - 4) / 2 = 2.0
    // below, so content insets use the bottom row and right column while caps use the top row and
    // left column.
    EXPECT_DOUBLE_EQ(insets[kNinePatchTop], 1.5);
    EXPECT_DOUBLE_EQ(insets[kNinePatchBottom], 2.0);
}

TEST_F(ImageFixture, NinePatchWithoutMarksHasZeroSizesAndNullIsSafe) {
    const ImagePtr plain = pixels(6, 6, 1, [](int, int) { return kNone; });
    EXPECT_EQ(getNinePatchCapSizes(plain), (NinePatchSizes{0, 0, 0, 0}));
    EXPECT_EQ(getNinePatchContentSizes(nullptr), (NinePatchSizes{0, 0, 0, 0}));
    // A mark in the very first pixel gives -1 / scale.
    const ImagePtr corner = pixels(6, 6, 1, [](int x, int y) { return x == 0 && y == 0 ? kRed : kNone; });
    EXPECT_DOUBLE_EQ(getNinePatchCapSizes(corner)[kNinePatchLeft], -1.0);
}

TEST_F(ImageFixture, TrimmingCutsTheFramePixels) {
    // One pixel goes from each side: 10 becomes 8, the scale is kept, and (0, 0) is the old (1,
    // 1), which is white.
    const ImagePtr inner = imageByTrim1PixelBorder(ninePatchFixture());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->pixelWidth(), 8);
    EXPECT_EQ(inner->scale(), 2.0);
    EXPECT_EQ(inner->pixel(0, 0), kWhite);
    // A 2 x 2 image has nothing left after trimming, so the result is null.
    EXPECT_FALSE(imageByTrim1PixelBorder(pixels(2, 2, 1, [](int, int) { return kRed; })));
}

// A 10 x 10 tile: red top-left 5 x 5 quadrant, green top-right, blue bottom.
ImagePtr quadrantTile() {
    return pixels(10, 10, 1, [](int x, int y) { return y < 5 ? (x < 5 ? kRed : kGreen) : kBlue; });
}

TEST_F(ImageFixture, TilingStartsTopLeftAndCutsTheLastRowAndColumn) {
    // A 25 x 15 area with a 10 x 10 tile gives columns 0-10, 10-20 and 20-25, and rows 0-10 and
    // 10-15, all starting from the top left.
    const ImagePtr out = render(30, 20, [](Canvas& c) { drawWithPatternBitmap(c, quadrantTile(), Rect(0, 0, 25, 15)); });
    // Two full tiles.
    EXPECT_EQ(out->pixel(2, 2), kRed);
    EXPECT_EQ(out->pixel(17, 2), kGreen);
    EXPECT_EQ(out->pixel(12, 8), kBlue);
    // Under them, 10 x 5 strips: the tile's top (red, green).
    EXPECT_EQ(out->pixel(2, 12), kRed);
    EXPECT_EQ(out->pixel(17, 12), kGreen);
    // At the right a 5 x 10 strip: the tile's left (red over blue), and a red 5 x 5 corner.
    EXPECT_EQ(out->pixel(22, 2), kRed);
    EXPECT_EQ(out->pixel(22, 8), kBlue);
    EXPECT_EQ(out->pixel(22, 12), kRed);
    // Nothing outside the rectangle.
    EXPECT_EQ(out->pixel(26, 2), kNone);
    EXPECT_EQ(out->pixel(2, 16), kNone);
}

TEST_F(ImageFixture, TilingSkipsEmptyImagesAndAreas) {
    const ImagePtr out = render(10, 10, [](Canvas& c) {
        // A zero width, a negative size, a null image and a NaN width each draw nothing.
        drawWithPatternBitmap(c, quadrantTile(), Rect(0, 0, 0, 10));
        drawWithPatternBitmap(c, quadrantTile(), Rect(0, 0, -5, -5));
        drawWithPatternBitmap(c, nullptr, Rect(0, 0, 10, 10));
        drawWithPatternBitmap(c, quadrantTile(), Rect(0, 0, std::nan(""), 10));
    });
    EXPECT_EQ(out->pixel(2, 2), kNone);
}

TEST_F(ImageFixture, NinePatchDrawingKeepsCornersAndRepeatsTheMiddle) {
    // A 6 x 6 picture with 2-point caps: red corners, green edges, blue centre.
    const ImagePtr picture = pixels(6, 6, 1, [](int x, int y) {
        const bool ex = x < 2 || x >= 4, ey = y < 2 || y >= 4;
        return ex && ey ? kRed : (ex || ey ? kGreen : kBlue);
    });
    // Caps of 2.5 points draw as 2-point corners.
    const ImagePtr out = render(20, 12, [&](Canvas& c) {
        // The rectangle's origin is 50,50, yet the corners are read at 0,0 of the 20 x 12 canvas,
        // so only its size decides the drawing here. The middle 16 x 8 is filled from the
        // picture's 2 x 2 centre and edges.
        drawWith9PatchBitmap(c, picture, NinePatchSizes{2.5, 2.5, 2.5, 2.5}, Rect(50, 50, 20, 12));
    });
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 11}, {19, 11}, {1, 1}}) EXPECT_EQ(out->pixel(x, y), kRed) << x << "," << y;
    EXPECT_EQ(out->pixel(2, 2), kBlue);
    EXPECT_EQ(out->pixel(10, 0), kGreen);
    EXPECT_EQ(out->pixel(10, 11), kGreen);
    EXPECT_EQ(out->pixel(0, 6), kGreen);
    EXPECT_EQ(out->pixel(18, 6), kGreen);
    EXPECT_EQ(out->pixel(10, 6), kBlue);
}

TEST_F(ImageFixture, NinePatchWithCapsLargerThanTheTargetDoesNotLoop) {
    const ImagePtr picture = pixels(6, 6, 1, [](int, int) { return kRed; });
    const ImagePtr out = render(4, 4, [&](Canvas& c) {
        drawWith9PatchBitmap(c, picture, NinePatchSizes{5, 5, 5, 5}, Rect(0, 0, 4, 4));
        // Negative, NaN, huge and zero caps, then a null image with no caps given; the test only
        // needs drawing to return.
        drawWith9PatchBitmap(c, picture, NinePatchSizes{-3, std::nan(""), 1e12, 0}, Rect(0, 0, 4, 4));
        drawWith9PatchBitmap(c, ImagePtr(), Rect(0, 0, 4, 4));
    });
    EXPECT_TRUE(out);
}

TEST_F(ImageFixture, FramedNinePatchDrawsStretched) {
    // 8 x 8 framed picture at scale 1: caps of 2 each way from marks at 3..4.
    const ImagePtr framed = pixels(8, 8, 1, [](int x, int y) {
        if (y == 0) return x >= 3 && x <= 4 ? kRed : kNone;
        if (x == 0) return y >= 3 && y <= 4 ? kRed : kNone;
        if (x == 7 || y == 7) return kNone;
        const bool edge = x < 3 || x > 4 || y < 3 || y > 4;
        return edge ? kGreen : kBlue;
    });
    // The 1-pixel frame is not drawn, so corners come out green and the stretched centre blue.
    const ImagePtr out = createBitmapFrom9PatchBitmap(framed, Size(12, 12));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), Size(12, 12));
    EXPECT_EQ(out->pixel(0, 0), kGreen);
    EXPECT_EQ(out->pixel(6, 6), kBlue);
    EXPECT_EQ(out->pixel(11, 11), kGreen);
}

TEST_F(ImageFixture, CopiesKeepTheirOrientation) {
    const ImagePtr tile = quadrantTile();
    // Vertical flip moves the blue bottom half to the top; horizontal flip swaps red and green.
    const ImagePtr v = imageByVFlipping(tile);
    EXPECT_EQ(v->pixel(1, 1), kBlue);
    EXPECT_EQ(v->pixel(1, 8), kRed);
    const ImagePtr h = imageByHFlipping(tile);
    EXPECT_EQ(h->pixel(1, 1), kGreen);
    EXPECT_EQ(h->pixel(8, 1), kRed);
    // The translucent copy stays upright.
    const ImagePtr a = imageByApplyingAlpha(tile, 0.5);
    EXPECT_EQ(a->pixel(1, 1).r, 255);
    EXPECT_EQ(a->pixel(1, 1).b, 0);
    // 255 * 0.5 = 127.5, with a tolerance of 2 for rounding; the colour channels read back at full
    // value.
    EXPECT_NEAR(a->pixel(1, 1).a, 128, 2);
    EXPECT_EQ(a->pixel(1, 8).b, 255);
    // Turned 90 degrees clockwise: the red top-left quadrant goes to the top right.
    const ImagePtr wide = pixels(10, 4, 1, [](int x, int) { return x < 5 ? kRed : kGreen; });
    // A 10 x 4 image becomes 4 x 10 and its left half becomes the top rows.
    const ImagePtr r = imageRotatedByDegrees(wide, 90);
    EXPECT_EQ(r->size(), Size(4, 10));
    EXPECT_EQ(r->pixel(2, 1), kRed);
    EXPECT_EQ(r->pixel(2, 8), kGreen);
}

TEST_F(ImageFixture, CropsAndScaledCopies) {
    // Rect (5, 0, 5, 5) is exactly the green quadrant.
    const ImagePtr part = imageInRect(quadrantTile(), Rect(5, 0, 5, 5));
    EXPECT_EQ(part->size(), Size(5, 5));
    EXPECT_EQ(part->pixel(2, 2), kGreen);
    const ImagePtr part2 = imageInRect2(quadrantTile(), Rect(0, 5, 10, 5));
    EXPECT_EQ(part2->pixel(1, 1), kBlue);
    // x is doubled and y quadrupled, so (15, 5) maps back to about (7.5, 1.25), green, and (15,
    // 35) to about (7.5, 8.75), blue.
    const ImagePtr big = imageByScalingToSize(quadrantTile(), Size(20, 40));
    EXPECT_EQ(big->size(), Size(20, 40));
    EXPECT_EQ(big->pixel(15, 5), kGreen);
    EXPECT_EQ(big->pixel(15, 35), kBlue);
    const ImagePtr filled = createImage(Size(3, 3), Color::blue());
    EXPECT_EQ(filled->pixel(1, 1), kBlue);
    // A zero-width size gives null, as does a null source for cropping.
    EXPECT_FALSE(createImage(Size(0, 3), Color::blue()));
    EXPECT_FALSE(imageInRect(nullptr, Rect(0, 0, 1, 1)));
}

TEST_F(ImageFixture, LinearGradientFillsOnlyItsRectangle) {
    const ImagePtr out = render(30, 10, [](Canvas& c) {
        // The last argument true runs the gradient left to right across x 10 to 30: near black at
        // 11, near white at 28, and nothing at 5.
        fillLinearGradient(c, Rect(10, 0, 20, 10), Color::black(), Color::whiteColor(), true);
    });
    EXPECT_EQ(out->pixel(5, 5), kNone);
    EXPECT_LT(out->pixel(11, 5).r, 40);
    EXPECT_GT(out->pixel(28, 5).r, 215);
    EXPECT_LT(out->pixel(15, 5).r, out->pixel(25, 5).r);
    const ImagePtr vertical = render(10, 20, [](Canvas& c) {
        fillLinearGradient(c, Rect(0, 0, 10, 20), Color::black(), Color::whiteColor(), false);
    });
    // With false the gradient runs top to bottom, so a row is uniform and red grows downward.
    EXPECT_EQ(vertical->pixel(1, 5).r, vertical->pixel(8, 5).r);
    EXPECT_LT(vertical->pixel(5, 2).r, vertical->pixel(5, 17).r);
}

}  // namespace
