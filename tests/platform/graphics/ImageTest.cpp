#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <array>
#include <cmath>
#include <deque>
#include <set>
#include <tuple>

#include "GraphicsTestUtil.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/QtBridge.h"
#include "tests/support/TestNames.h"

using gfxtest::makePng;
using gfxtest::px;

namespace {

// 4 x 3 pixels: pixel (x, y) has red 10 * x, green 10 * y, blue 200, alpha 255 except the
// bottom-right pixel, which is half transparent.
QRgb fixturePixel(int x, int y) { return qRgba(10 * x, 10 * y, 200, (x == 3 && y == 2) ? 128 : 255); }
std::vector<uint8_t> fixture() { return makePng(4, 3, fixturePixel); }

TEST(Image, DecodesPngWithScaleAndPointSize) {
    ImagePtr img = Image::fromData(fixture(), 2.0);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 4);
    EXPECT_EQ(img->pixelHeight(), 3);
    EXPECT_DOUBLE_EQ(img->scale(), 2.0);
    EXPECT_EQ(img->size(), Size(2, 1.5));
    EXPECT_FALSE(img->isOpaque());
}

TEST(Image, RgbaBytesAreStraightRowsOfWidthTimesFour) {
    ImagePtr img = Image::fromData(fixture());
    ASSERT_TRUE(img);
    std::vector<uint8_t> rgba = img->rgba();
    ASSERT_EQ(rgba.size(), 4u * 3u * 4u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = &rgba[size_t(y * 16 + x * 4)];
            QRgb want = fixturePixel(x, y);
            // Straight alpha: the half-transparent pixel keeps its colour (within rounding).
            EXPECT_NEAR(p[0], qRed(want), 1) << x << "," << y;
            EXPECT_NEAR(p[1], qGreen(want), 1) << x << "," << y;
            EXPECT_NEAR(p[2], qBlue(want), 1) << x << "," << y;
            EXPECT_EQ(p[3], qAlpha(want)) << x << "," << y;
        }
    EXPECT_EQ(img->pixel(1, 2), px(10, 20, 200));
    EXPECT_EQ(img->pixel(4, 0), Image::Pixel{});  // outside
    EXPECT_EQ(img->pixel(-1, 0), Image::Pixel{});
}

TEST(Image, FromRgbaRoundTripsThroughPng) {
    const uint8_t bytes[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 0};
    ImagePtr img = Image::fromRGBA(2, 2, bytes);
    ASSERT_TRUE(img);
    std::vector<uint8_t> png = img->encodePNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    ImagePtr back = Image::fromData(png, 1.0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixel(0, 0), px(255, 0, 0));
    EXPECT_EQ(back->pixel(1, 0), px(0, 255, 0));
    EXPECT_EQ(back->pixel(0, 1), px(0, 0, 255));
    EXPECT_EQ(back->pixel(1, 1).a, 0);
}

TEST(Image, JpegRoundTripKeepsColoursApproximately) {
    ImagePtr img = Image::solid(Size(8, 8), Color::rgb255(200, 100, 50), 1);
    ASSERT_TRUE(img);
    std::vector<uint8_t> jpg = img->encodeJPEG(0.9);
    ASSERT_GT(jpg.size(), 2u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    ImagePtr back = Image::fromData(jpg, 1);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isOpaque());
    EXPECT_TRUE(gfxtest::near(back->pixel(4, 4), px(200, 100, 50), 6)) << gfxtest::str(back->pixel(4, 4));
    // Lower quality gives a smaller or equal file.
    EXPECT_LE(img->encodeJPEG(0.1).size(), jpg.size());
}

TEST(Image, CorruptOrMissingInputGivesNullAndALogLine) {
    Log::setQuiet(true);
    Log::clear();
    std::vector<uint8_t> png = fixture();
    std::vector<uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_FALSE(Image::fromData(truncated));
    EXPECT_FALSE(Image::fromData(std::string("not an image")));
    EXPECT_FALSE(Image::fromData(std::vector<uint8_t>{}));
    EXPECT_FALSE(Image::fromFile("/nonexistent/dir/none.png"));
    EXPECT_GE(Log::lines().size(), 4u);
}

// The size a file's header gives, nothing decoded: what a layout needs before the pixels.
TEST(Image, PixelSizeOfFileReadsTheHeaderOnly) {
    testsupport::TempDir dir;
    std::vector<uint8_t> png = makePng(37, 5, [](int, int) { return qRgba(1, 2, 3, 255); });
    const std::string whole(png.begin(), png.end());
    testsupport::writeFile(dir.file("whole.png"), whole);
    // The header alone: the image data is cut away, so a decoder would fail.
    testsupport::writeFile(dir.file("head.png"), whole.substr(0, 33));
    testsupport::writeFile(dir.file("short.png"), whole.substr(0, 20));
    std::string noSize = whole.substr(0, 33);
    for (int i = 16; i < 20; ++i) noSize[size_t(i)] = '\0';  // width 0
    testsupport::writeFile(dir.file("nosize.png"), noSize);
    testsupport::writeFile(dir.file("text.png"), "not an image at all");
    ImagePtr jpegSource = Image::fromData(png);
    ASSERT_TRUE(jpegSource);
    std::vector<uint8_t> jpeg = jpegSource->encodeJPEG();
    testsupport::writeFile(dir.file("photo.jpg"), std::string(jpeg.begin(), jpeg.end()));

    EXPECT_EQ(Image::pixelSizeOfFile(dir.file("whole.png")), (Image::PixelSize{37, 5}));
    EXPECT_EQ(Image::pixelSizeOfFile(dir.file("head.png")), (Image::PixelSize{37, 5}));
    EXPECT_EQ(Image::pixelSizeOfFile(dir.file("photo.jpg")), (Image::PixelSize{37, 5}));
    EXPECT_FALSE(Image::pixelSizeOfFile(dir.file("short.png")));
    EXPECT_FALSE(Image::pixelSizeOfFile(dir.file("nosize.png")));
    EXPECT_FALSE(Image::pixelSizeOfFile(dir.file("text.png")));
    EXPECT_FALSE(Image::pixelSizeOfFile(dir.file("missing.png")));
}

TEST(Image, FileRoundTripAndName) {
    testsupport::TempDir dir;
    ImagePtr img = Image::fromData(fixture(), 2);
    ASSERT_TRUE(img);
    ASSERT_TRUE(img->writePNG(dir.file("a.png")));
    ImagePtr back = Image::fromFile(dir.file("a.png"), 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba(), img->rgba());
    EXPECT_EQ(back->name(), "");
    back->setName("button_menu.png");
    EXPECT_EQ(back->name(), "button_menu.png");
}

TEST(Image, LoadsBundleFilesByNameAndLogsMissingOnes) {
    testsupport::TempDir dir;
    const std::string oldBundle = Paths::bundle();
    Paths::setBundle(dir.path());
    std::vector<uint8_t> png = fixture();
    testsupport::writeFile(dir.file("button_menu_2x.png"), std::string(png.begin(), png.end()));
    testsupport::writeFile(dir.file("broken_2x.png"), "\x89PNG but not really");
    ImagePtr img = Image::fromBundle("button_menu_2x.png", 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->name(), "button_menu_2x.png");
    EXPECT_EQ(img->size(), Size(2, 1.5));
    EXPECT_EQ(img->pixel(1, 2), px(10, 20, 200));
    Log::setQuiet(true);
    Log::clear();
    EXPECT_FALSE(Image::fromBundle("missing_2x.png", 2));
    EXPECT_FALSE(Image::fromBundle("broken_2x.png", 2));
    EXPECT_EQ(Log::lines().size(), 2u);
    Paths::setBundle(oldBundle);
}

TEST(Image, OpaquePicturesAreMarkedOpaque) {
    EXPECT_TRUE(Image::fromData(makePng(2, 2, [](int, int) { return qRgb(1, 2, 3); }))->isOpaque());
    EXPECT_FALSE(Image::fromData(fixture())->isOpaque());
    EXPECT_EQ(Image::fromData(makePng(2, 2, [](int, int) { return qRgb(1, 2, 3); }))->pixel(1, 1), px(1, 2, 3));
}

TEST(Image, CropInPixelsKeepsScaleAndClamps) {
    ImagePtr img = Image::fromData(fixture(), 2);
    ImagePtr c = img->cropped(1, 1, 2, 2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pixelWidth(), 2);
    EXPECT_EQ(c->pixelHeight(), 2);
    EXPECT_DOUBLE_EQ(c->scale(), 2);
    EXPECT_EQ(c->pixel(0, 0), px(10, 10, 200));
    EXPECT_EQ(c->pixel(1, 1), px(20, 20, 200));
    ImagePtr edge = img->cropped(3, 2, 5, 5);  // clamped to the last pixel
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->pixelWidth(), 1);
    EXPECT_EQ(edge->pixelHeight(), 1);
    EXPECT_FALSE(img->cropped(10, 10, 2, 2));
    EXPECT_FALSE(img->cropped(0, 0, 0, 3));
    // In points: (0.5, 0.5, 1, 1) at scale 2 is the pixels (1, 1, 2, 2).
    EXPECT_EQ(img->croppedPoints(Rect(0.5, 0.5, 1, 1))->rgba(), c->rgba());
}

struct FlipCase {
    const char* name;
    int outW, outH;
    // Where the source pixel (x, y) of the 4 x 3 fixture ends up.
    int (*mapX)(int x, int y);
    int (*mapY)(int x, int y);
};

class ImageCopies : public ::testing::TestWithParam<FlipCase> {};

ImagePtr transformed(const ImagePtr& img, const std::string& name) {
    if (name == "vflip") return img->flippedVertically();
    if (name == "hflip") return img->flippedHorizontally();
    if (name == "rot90") return img->rotatedByDegrees(90);
    if (name == "rot180") return img->rotatedByDegrees(180);
    if (name == "rot-90") return img->rotatedByDegrees(-90);
    if (name == "rot270") return img->rotatedByDegrees(270);
    if (name == "rot450") return img->rotatedByDegrees(450);
    if (name == "rot0") return img->rotatedByDegrees(0);
    return nullptr;
}

TEST_P(ImageCopies, MovesEveryPixelWhereExpected) {
    const FlipCase& c = GetParam();
    ImagePtr img = Image::fromData(fixture(), 2);
    ImagePtr out = transformed(img, c.name);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), c.outW);
    EXPECT_EQ(out->pixelHeight(), c.outH);
    EXPECT_DOUBLE_EQ(out->scale(), 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            Image::Pixel got = out->pixel(c.mapX(x, y), c.mapY(x, y));
            Image::Pixel want = img->pixel(x, y);
            EXPECT_TRUE(gfxtest::near(got, want, 1))
                << c.name << " " << x << "," << y << " got " << gfxtest::str(got) << " want " << gfxtest::str(want);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageCopies,
    ::testing::Values(
        FlipCase{"vflip", 4, 3, [](int x, int) { return x; }, [](int, int y) { return 2 - y; }},
        FlipCase{"hflip", 4, 3, [](int x, int) { return 3 - x; }, [](int, int y) { return y; }},
        // Clockwise on screen: the top-left pixel goes to the top-right.
        FlipCase{"rot90", 3, 4, [](int, int y) { return 2 - y; }, [](int x, int) { return x; }},
        FlipCase{"rot-90", 3, 4, [](int, int y) { return y; }, [](int x, int) { return 3 - x; }},
        FlipCase{"rot180", 4, 3, [](int x, int) { return 3 - x; }, [](int, int y) { return 2 - y; }},
        FlipCase{"rot270", 3, 4, [](int, int y) { return y; }, [](int x, int) { return 3 - x; }},
        FlipCase{"rot450", 3, 4, [](int, int y) { return 2 - y; }, [](int x, int) { return x; }},
        FlipCase{"rot0", 4, 3, [](int x, int) { return x; }, [](int, int y) { return y; }}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (auto& ch : n)
            if (ch == '-') ch = 'm';
        return n;
    });

TEST(Image, RotationByOtherAnglesHoldsThePictureWhole) {
    // A 20 x 10 point bar at 45 degrees needs a canvas of (20 + 10) / sqrt(2) points each way.
    ImagePtr bar = Image::solid(Size(20, 10), Color::red(), 2);
    ImagePtr out = bar->rotatedByDegrees(45);
    ASSERT_TRUE(out);
    EXPECT_DOUBLE_EQ(out->scale(), 2);
    const int side = int(std::ceil(30 / std::sqrt(2.0) * 2 - 1e-6));
    EXPECT_EQ(out->pixelWidth(), side);
    EXPECT_EQ(out->pixelHeight(), side);
    EXPECT_EQ(out->pixel(side / 2, side / 2), px(255, 0, 0));  // the centre stays on the bar
    EXPECT_EQ(out->pixel(0, 0).a, 0);                          // corners of the canvas are empty
    EXPECT_EQ(out->pixel(side - 1, 0).a, 0);
    // Clockwise on screen: the bar runs from top-left to bottom-right.
    EXPECT_EQ(out->pixel(side / 4 + 2, side / 4 + 2), px(255, 0, 0));
    EXPECT_EQ(out->pixel(side - side / 4 - 2, side / 4 + 2).a, 0);
}

TEST(Image, AbsurdSizesGiveNullNotACrash) {
    Log::setQuiet(true);
    ImagePtr img = Image::solid(Size(2, 2), Color::red(), 1);
    EXPECT_FALSE(img->scaledTo(Size(NAN, 3)));
    EXPECT_FALSE(img->scaledTo(Size(1e12, 3)));
    EXPECT_FALSE(Image::solid(Size(INFINITY, 1), Color::red(), 1));
    ImagePtr odd = Image::solid(Size(2, 2), Color::red(), NAN);
    ASSERT_TRUE(odd);
    EXPECT_DOUBLE_EQ(odd->scale(), 1);
    const uint8_t byte[4] = {1, 2, 3, 4};
    EXPECT_FALSE(Image::fromRGBA(1 << 20, 1 << 20, byte));
}

TEST(Image, ScaledToStretches) {
    ImagePtr img = Image::fromData(makePng(2, 1, [](int x, int) { return x == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); }), 1);
    ImagePtr big = img->scaledTo(Size(4, 2), 2);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixelWidth(), 8);
    EXPECT_EQ(big->pixelHeight(), 4);
    EXPECT_EQ(big->size(), Size(4, 2));
    EXPECT_EQ(big->pixel(0, 0).r, 255);
    EXPECT_EQ(big->pixel(7, 3).b, 255);
    EXPECT_FALSE(img->scaledTo(Size(0, 3)));
}

TEST(Image, SolidAlphaAndScale) {
    ImagePtr img = Image::solid(Size(3, 2), Color(1, 0, 0, 0.5), 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 6);
    EXPECT_EQ(img->pixelHeight(), 4);
    EXPECT_TRUE(gfxtest::near(img->pixel(5, 3), px(255, 0, 0, 128), 1)) << gfxtest::str(img->pixel(5, 3));
    ImagePtr faded = Image::solid(Size(1, 1), Color::blue(), 1)->withAlpha(0.25);
    EXPECT_TRUE(gfxtest::near(faded->pixel(0, 0), px(0, 0, 255, 64), 1)) << gfxtest::str(faded->pixel(0, 0));
    ImagePtr rescaled = img->withScale(3);
    EXPECT_EQ(rescaled->size(), Size(2, 4.0 / 3));
    EXPECT_EQ(rescaled->rgba(), img->rgba());
}

TEST(Image, StretchableCopyKeepsPixelsAndCaps) {
    ImagePtr img = Image::fromData(fixture(), 1);
    ImagePtr s = img->stretchable(EdgeInsets(1, 1, 1, 2));
    EXPECT_TRUE(s->isStretchable());
    EXPECT_FALSE(img->isStretchable());
    EXPECT_EQ(s->capInsets(), EdgeInsets(1, 1, 1, 2));
    EXPECT_EQ(s->rgba(), img->rgba());
    // Left/top cap form: the middle stretch is one point.
    ImagePtr s2 = img->stretchable(1, 1);
    EXPECT_EQ(s2->capInsets(), EdgeInsets(1, 1, 1, 2));
}

// PNGs are made draw-ready where they were decoded: premultiplied as Qt premultiplies, opaque
// ones without alpha.
struct DecodeCase {
    const char* name;
    int width, height;
    bool opaque;
};

class PngDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PngDecoding, GivesQtsPremultipliedPixels) {
    const DecodeCase& c = GetParam();
    // Every alpha, with colours that premultiplying rounds differently.
    auto pixel = [&](int x, int y) {
        const int a = c.opaque ? 255 : (x * 7 + y * 13) % 256;
        return qRgba((x * 31) % 256, (y * 17) % 256, (x + y) % 256, a);
    };
    const std::vector<uint8_t> png = makePng(c.width, c.height, pixel);
    ImagePtr img = Image::fromData(png, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->isOpaque(), c.opaque);
    QImage want = QImage::fromData(png.data(), int(png.size())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage& got = qtbridge::qImage(*img);
    EXPECT_EQ(got.format(), c.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    EXPECT_DOUBLE_EQ(got.devicePixelRatio(), 2);
    int differing = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if ((got.pixel(x, y) | (c.opaque ? 0xff000000u : 0u)) != want.pixel(x, y) && differing++ < 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << got.pixel(x, y) << " against " << want.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PngDecoding,
                         ::testing::Values(DecodeCase{"small_translucent", 33, 21, false},
                                           DecodeCase{"small_opaque", 40, 9, true},
                                           DecodeCase{"large_translucent", 400, 300, false},
                                           DecodeCase{"large_opaque", 700, 500, true}),
                         testsupport::nameFrom(&DecodeCase::name));


// Pictures as cameras take them, up to the largest phone sensors, are read at the size the
// photo mode uses (decoded scaled, never whole), upright; beyond the bound the reason names it.
enum class PictureKind { Jpeg, Png, PngHeaderOnly };

struct PictureCase {
    const char* name;
    PictureKind kind;
    int width, height;
    int orientation;  // EXIF, JPEG only; 0 for none
    int wantWidth, wantHeight;  // 0 x 0: refused
    Image::Pixel colour;        // of every pixel read
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
    }
    testsupport::TempDir dir;
};

class PictureFile : public PictureFiles, public ::testing::WithParamInterface<PictureCase> {
protected:
    // The file, made here: one flat colour, a megabyte at most whatever its size.
    std::string make() {
        const PictureCase& c = GetParam();
        const std::string path = dir.file(c.kind == PictureKind::Jpeg ? "photo.jpg" : "photo.png");
        switch (c.kind) {
        case PictureKind::Jpeg: testsupport::writeFile(path, testsupport::flatJpeg(c.width, c.height, c.orientation)); break;
        case PictureKind::Png: testsupport::writeFile(path, testsupport::flatPng(c.width, c.height, 20, 160, 90)); break;
        case PictureKind::PngHeaderOnly:
            // Refused on its size alone: nothing after it is ever read.
            testsupport::writeFile(path, testsupport::pngWithoutRows(c.width, c.height));
            break;
        }
        EXPECT_LT(Files::size(path), 2 << 20) << "a test picture is small on disk";
        return path;
    }
};

TEST_P(PictureFile, IsReadAtThePhotoModesSizeOrRefusedNamingTheBound) {
    const PictureCase& c = GetParam();
    const std::string path = make();
    std::string why;
    const ImagePtr img = Image::fromPictureFile(path, &why);
    if (c.wantWidth == 0) {
        EXPECT_FALSE(img);
        EXPECT_EQ(why, stringWithFormat("larger than 200 megapixels (%d × %d pixels)", c.width, c.height));
        ASSERT_FALSE(Log::lines().empty());
        EXPECT_NE(Log::lines().back().find(why), std::string::npos) << Log::lines().back();
        return;
    }
    ASSERT_TRUE(img) << why;
    EXPECT_EQ(img->pixelWidth(), c.wantWidth);
    EXPECT_EQ(img->pixelHeight(), c.wantHeight);
    EXPECT_LE((long long)img->pixelWidth() * img->pixelHeight(), Image::kMaxPictureDetailPixels);
    EXPECT_DOUBLE_EQ(img->scale(), 1);
    for (const auto& [x, y] : {std::pair{0, 0}, {c.wantWidth / 2, c.wantHeight / 3}, {c.wantWidth - 1, c.wantHeight - 1}})
        EXPECT_EQ(img->pixel(x, y), c.colour) << x << "," << y;
}

constexpr Image::Pixel kGrey{128, 128, 128, 255}, kGreen{20, 160, 90, 255};

INSTANTIATE_TEST_SUITE_P(
    Table, PictureFile,
    ::testing::Values(
        // A 48 MP photo: a JPEG at the largest eighth of its size within 16 million pixels.
        PictureCase{"jpeg_48mp", PictureKind::Jpeg, 8000, 6000, 0, 4000, 3000, kGrey},
        // Taken with the phone held upright: stands upright when read.
        PictureCase{"jpeg_48mp_upright", PictureKind::Jpeg, 8000, 6000, 6, 3000, 4000, kGrey},
        // The largest phone sensor's 200 MP.
        PictureCase{"jpeg_200mp", PictureKind::Jpeg, 16320, 12240, 0, 4080, 3060, kGrey},
        // Other formats at 16 million pixels of the same shape.
        PictureCase{"png_36mp", PictureKind::Png, 6000, 6000, 0, 4000, 4000, kGreen},
        PictureCase{"png_20mp", PictureKind::Png, 5000, 4000, 0, 4472, 3577, kGreen},
        // Within the detail it keeps: read as it is.
        PictureCase{"png_small", PictureKind::Png, 640, 480, 0, 640, 480, kGreen},
        PictureCase{"jpeg_beyond_the_bound", PictureKind::Jpeg, 20000, 10001, 0, 0, 0, {}},
        PictureCase{"png_beyond_the_bound", PictureKind::PngHeaderOnly, 30000, 30000, 0, 0, 0, {}}),
    testsupport::nameFrom(&PictureCase::name));

// A chosen PNG is read within the photo mode's bound whatever its colour type, bit depth or
// interlace, each of its rows averaged into the smaller picture as it comes: the quarters keep
// their colours (made opaque over black), and where two quarters meet a pixel covering both
// halves takes their mean.
struct PngKindCase {
    const char* name;
    int colourType, bitDepth;
    bool interlaced;
    int width, height;          // of the file
    int wantWidth, wantHeight;  // as read
    std::array<std::vector<uint16_t>, 4> quarters;
    std::array<Image::Pixel, 4> want;  // straight RGBA of each quarter
    std::vector<std::array<uint8_t, 4>> palette = {};
    std::vector<uint16_t> transparent = {};
};

void PrintTo(const PngKindCase& c, std::ostream* os) { *os << c.name; }

class PngKind : public PictureFiles, public ::testing::WithParamInterface<PngKindCase> {};

// What a straight colour reads as once flattened over black.
Image::Pixel kept(Image::Pixel p) {
    const QRgb q = qPremultiply(qRgba(p.r, p.g, p.b, p.a));
    return Image::Pixel{uint8_t(qRed(q)), uint8_t(qGreen(q)), uint8_t(qBlue(q)), 255};
}

TEST_P(PngKind, IsReadWithinTheBoundKeepingItsColours) {
    const PngKindCase& c = GetParam();
    testsupport::PngPicture p;
    p.width = c.width;
    p.height = c.height;
    p.colourType = c.colourType;
    p.bitDepth = c.bitDepth;
    p.interlaced = c.interlaced;
    p.quarters = c.quarters;
    p.palette = c.palette;
    p.transparent = c.transparent;
    const std::string path = dir.file("picture.png");
    testsupport::writeFile(path, testsupport::png(p));
    std::string why;
    const ImagePtr img = Image::fromPictureFile(path, &why);
    ASSERT_TRUE(img) << why;
    ASSERT_EQ(img->pixelWidth(), c.wantWidth);
    ASSERT_EQ(img->pixelHeight(), c.wantHeight);
    EXPECT_TRUE(img->isOpaque());
    const int w = c.wantWidth, h = c.wantHeight;
    const std::pair<int, int> probes[4][3] = {{{0, 0}, {w / 4, h / 4}, {w / 2 - 2, h / 2 - 2}},
                                              {{w - 1, 0}, {3 * w / 4, h / 4}, {w / 2 + 2, h / 2 - 2}},
                                              {{0, h - 1}, {w / 4, 3 * h / 4}, {w / 2 - 2, h / 2 + 2}},
                                              {{w - 1, h - 1}, {3 * w / 4, 3 * h / 4}, {w / 2 + 2, h / 2 + 2}}};
    for (int q = 0; q < 4; ++q)
        for (const auto& [x, y] : probes[q])
            EXPECT_EQ(img->pixel(x, y), kept(c.want[size_t(q)])) << "quarter " << q << " at " << x << "," << y;
    // The column where the top quarters meet, half of each when the picture is scaled (6000
    // pixels across into 5657: column 2828 covers the last 0.53 of a pixel of the left quarter
    // and the first 0.53 of the right one).
    if (c.width == 6000 && c.want[0].a == 255 && c.want[1].a == 255) {
        const Image::Pixel a = c.want[0], b = c.want[1], got = img->pixel(2828, h / 4);
        auto mean = [](uint8_t u, uint8_t v) { return int(u + v + 1) / 2; };
        EXPECT_NEAR(got.r, mean(a.r, b.r), 1);
        EXPECT_NEAR(got.g, mean(a.g, b.g), 1);
        EXPECT_NEAR(got.b, mean(a.b, b.b), 1);
    }
}

constexpr Image::Pixel rgba(int r, int g, int b, int a = 255) { return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }
constexpr Image::Pixel grey(int v, int a = 255) { return rgba(v, v, v, a); }
constexpr Image::Pixel kClear{};
const std::vector<std::array<uint8_t, 4>> kPalette = {
    {{200, 30, 30, 255}}, {{30, 200, 30, 255}}, {{30, 30, 200, 128}}, {{240, 240, 240, 255}}};
constexpr Image::Pixel kRed = rgba(200, 30, 30), kGreenish = rgba(30, 200, 30), kBlueHalf = rgba(30, 30, 200, 128),
                       kLight = grey(240);

// Each kind small (read as it is) and at 18 megapixels (6000 x 3000, read at 5657 x 2828).
std::vector<PngKindCase> pngKinds() {
    struct Kind {
        const char* name;
        int colourType, bitDepth;
        std::array<std::vector<uint16_t>, 4> quarters;
        std::array<Image::Pixel, 4> want;
        std::vector<std::array<uint8_t, 4>> palette = {};
        std::vector<uint16_t> transparent = {};
    };
    const uint16_t k = 257;  // 16 bits of an 8-bit value
    const std::vector<Kind> kinds = {
        {"grey_1", 0, 1, {{{0}, {1}, {1}, {0}}}, {grey(0), grey(255), grey(255), grey(0)}},
        {"grey_2", 0, 2, {{{0}, {1}, {2}, {3}}}, {grey(0), grey(85), grey(170), grey(255)}},
        {"grey_4", 0, 4, {{{1}, {5}, {10}, {15}}}, {grey(17), grey(85), grey(170), grey(255)}},
        {"grey_8", 0, 8, {{{10}, {90}, {160}, {250}}}, {grey(10), grey(90), grey(160), grey(250)}},
        {"grey_8_transparent_key", 0, 8, {{{10}, {90}, {160}, {250}}}, {kClear, grey(90), grey(160), grey(250)}, {}, {10}},
        {"grey_16", 0, 16, {{{uint16_t(10 * k)}, {uint16_t(90 * k)}, {uint16_t(160 * k)}, {uint16_t(250 * k)}}},
         {grey(10), grey(90), grey(160), grey(250)}},
        {"grey_alpha_8", 4, 8, {{{200, 255}, {200, 128}, {50, 0}, {100, 64}}}, {grey(200), grey(200, 128), kClear, grey(100, 64)}},
        {"grey_alpha_16", 4, 16,
         {{{uint16_t(200 * k), 65535}, {uint16_t(200 * k), uint16_t(128 * k)}, {uint16_t(50 * k), 0}, {uint16_t(100 * k), uint16_t(64 * k)}}},
         {grey(200), grey(200, 128), kClear, grey(100, 64)}},
        {"palette_1", 3, 1, {{{0}, {1}, {1}, {0}}}, {kRed, kGreenish, kGreenish, kRed}, {kPalette[0], kPalette[1]}},
        {"palette_2", 3, 2, {{{0}, {1}, {2}, {3}}}, {kRed, kGreenish, kBlueHalf, kLight}, kPalette},
        {"palette_4", 3, 4, {{{3}, {2}, {1}, {0}}}, {kLight, kBlueHalf, kGreenish, kRed}, kPalette},
        {"palette_8", 3, 8, {{{0}, {1}, {2}, {3}}}, {kRed, kGreenish, kBlueHalf, kLight}, kPalette},
        {"rgb_8", 2, 8, {{{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 0}}},
         {kRed, kGreenish, rgba(30, 30, 200), rgba(240, 240, 0)}},
        {"rgb_8_transparent_key", 2, 8, {{{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 0}}},
         {kRed, kGreenish, kClear, rgba(240, 240, 0)}, {}, {30, 30, 200}},
        {"rgb_16", 2, 16,
         {{{uint16_t(200 * k), uint16_t(30 * k), uint16_t(30 * k)}, {uint16_t(30 * k), uint16_t(200 * k), uint16_t(30 * k)},
           {uint16_t(30 * k), uint16_t(30 * k), uint16_t(200 * k)}, {65535, 65535, 0}}},
         {kRed, kGreenish, rgba(30, 30, 200), rgba(255, 255, 0)}},
        {"rgba_8", 6, 8, {{{200, 30, 30, 255}, {30, 200, 30, 128}, {30, 30, 200, 0}, {240, 240, 0, 64}}},
         {kRed, rgba(30, 200, 30, 128), kClear, rgba(240, 240, 0, 64)}},
        {"rgba_16", 6, 16,
         {{{uint16_t(200 * k), uint16_t(30 * k), uint16_t(30 * k), 65535},
           {uint16_t(30 * k), uint16_t(200 * k), uint16_t(30 * k), uint16_t(128 * k)},
           {0, 0, 0, 0},
           {uint16_t(240 * k), uint16_t(240 * k), 0, uint16_t(64 * k)}}},
         {kRed, rgba(30, 200, 30, 128), kClear, rgba(240, 240, 0, 64)}},
    };
    std::vector<PngKindCase> cases;
    static std::deque<std::string> names;  // the cases point into it
    // Every kind small, both ways. Large, one of each way libpng builds a row (packed grey, grey,
    // 16 bits, alpha, palette, RGB) and three interlaced: once in BGRA, every picture is averaged
    // alike.
    const std::set<std::string> largeOnes = {"grey_1", "grey_8", "grey_16", "grey_alpha_8", "palette_4", "rgb_8", "rgb_16", "rgba_8"};
    const std::set<std::string> largeInterlaced = {"grey_2", "palette_8", "rgba_16"};
    for (const Kind& kind : kinds)
        for (bool interlaced : {false, true})
            for (bool large : {false, true}) {
                if (large && !(interlaced ? largeInterlaced : largeOnes).count(kind.name)) continue;
                names.push_back(std::string(kind.name) + (interlaced ? "_interlaced" : "") + (large ? "_18mp" : "_small"));
                cases.push_back({names.back().c_str(), kind.colourType, kind.bitDepth, interlaced, large ? 6000 : 37,
                                 large ? 3000 : 23, large ? 5657 : 37, large ? 2828 : 23, kind.quarters, kind.want,
                                 kind.palette, kind.transparent});
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, PngKind, ::testing::ValuesIn(pngKinds()), testsupport::nameFrom(&PngKindCase::name));

// A JPEG that holds no picture data (cut off in or right after its header, even one whose header
// claims 200 megapixels) is refused with the reason before anything is decoded, as a PNG
// without rows is; one cut off within its data is read with what it holds, and the log says it
// is incomplete.
struct CutJpegCase {
    const char* name;
    int width, height;
    testsupport::JpegCut cut;
    bool read;
};

void PrintTo(const CutJpegCase& c, std::ostream* os) { *os << c.name; }

class CutJpeg : public PictureFiles, public ::testing::WithParamInterface<CutJpegCase> {};

TEST_P(CutJpeg, WithoutDataIsRefusedCutShortIsReadAndLogged) {
    const CutJpegCase& c = GetParam();
    const std::string path = dir.file("photo.jpg");
    testsupport::writeFile(path, testsupport::cutJpeg(testsupport::flatJpeg(c.width, c.height), c.cut));
    std::string why;
    const ImagePtr img = Image::fromPictureFile(path, &why);
    ASSERT_FALSE(Log::lines().empty());
    if (!c.read) {
        EXPECT_FALSE(img) << img->pixelWidth() << " x " << img->pixelHeight();
        EXPECT_EQ(why, "not a picture this program reads (a JPEG with no picture data)");
        EXPECT_EQ(Log::lines().back(), "Image: cannot read the picture " + path + " (" + why + ")");
        return;
    }
    ASSERT_TRUE(img) << why;
    EXPECT_EQ(img->pixelWidth(), c.width);
    EXPECT_EQ(img->pixelHeight(), c.height);
    EXPECT_EQ(img->pixel(c.width / 2, c.height / 2), (Image::Pixel{128, 128, 128, 255}));
    EXPECT_EQ(Log::lines().back(), "Image: the picture " + path + " is incomplete (its JPEG data ends before the picture does); what it holds is used");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutJpeg,
    ::testing::Values(CutJpegCase{"in_the_header", 640, 480, testsupport::JpegCut::InTheHeader, false},
                      CutJpegCase{"after_the_header", 640, 480, testsupport::JpegCut::AfterTheHeader, false},
                      CutJpegCase{"after_a_header_of_200mp", 16000, 12500, testsupport::JpegCut::AfterTheHeader, false},
                      CutJpegCase{"near_the_end", 640, 480, testsupport::JpegCut::NearTheEnd, true}),
    testsupport::nameFrom(&CutJpegCase::name));

// A damaged JPEG shows what it holds, grey where its data is missing, as picture viewers do, and
// every kind of damage is logged alike: cut short, cut short and closed with an end marker, a
// header claiming more rows (or 200 megapixels) than its data holds, a progressive one closed
// before its last scans. A whole one is not logged.
enum class JpegDamage { None, CutShort, CutShortAndClosed, ClaimsMoreRows, Claims200mp, ProgressiveClosedEarly };

struct DamagedJpegCase {
    const char* name;
    JpegDamage damage;
    int wantWidth, wantHeight;
    // Where the picture is read: (x, y) and the colour there.
    std::vector<std::tuple<int, int, Image::Pixel>> probes;
};

void PrintTo(const DamagedJpegCase& c, std::ostream* os) { *os << c.name; }

class DamagedJpeg : public PictureFiles, public ::testing::WithParamInterface<DamagedJpegCase> {
protected:
    // 800 x 600 pixels, the top half red and the bottom half blue.
    static std::string picture(bool progressive) {
        QImage img(800, 600, QImage::Format_RGB32);
        img.fill(QColor(220, 40, 40));
        for (int y = 300; y < 600; ++y)
            for (int x = 0; x < 800; ++x) img.setPixel(x, y, qRgb(40, 40, 220));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(writer.write(img));
        return bytes.toStdString();
    }

    static std::string damaged(JpegDamage d) {
        switch (d) {
        case JpegDamage::None: return picture(false);
        case JpegDamage::CutShort: return testsupport::jpegCutHalfway(picture(false), false);
        case JpegDamage::CutShortAndClosed: return testsupport::jpegCutHalfway(picture(false), true);
        case JpegDamage::ClaimsMoreRows: return testsupport::jpegClaiming(picture(false), 800, 1200);
        case JpegDamage::Claims200mp: return testsupport::jpegClaiming(picture(false), 20000, 10000);
        case JpegDamage::ProgressiveClosedEarly: {
            // Closed where its second scan would begin: the first holds the coarse colours only.
            const std::string whole = picture(true);
            const size_t first = whole.find("\xFF\xDA");
            const size_t second = whole.find("\xFF\xDA", first + 2);
            EXPECT_NE(second, std::string::npos) << "a progressive JPEG has more than one scan";
            return whole.substr(0, second) + "\xFF\xD9";
        }
        }
        return {};
    }
};

TEST_P(DamagedJpeg, ShowsWhatItHoldsAndIsLoggedAsIncomplete) {
    const DamagedJpegCase& c = GetParam();
    const std::string path = dir.file("photo.jpg");
    testsupport::writeFile(path, damaged(c.damage));
    std::string why;
    const ImagePtr img = Image::fromPictureFile(path, &why);
    ASSERT_TRUE(img) << why;
    EXPECT_EQ(img->pixelWidth(), c.wantWidth);
    EXPECT_EQ(img->pixelHeight(), c.wantHeight);
    for (const auto& [x, y, want] : c.probes) {
        const Image::Pixel got = img->pixel(x, y);
        EXPECT_NEAR(got.r, want.r, 12) << x << "," << y;
        EXPECT_NEAR(got.g, want.g, 12) << x << "," << y;
        EXPECT_NEAR(got.b, want.b, 12) << x << "," << y;
    }
    const std::string line = "Image: the picture " + path + " is incomplete (its JPEG data ends before the picture does); what it holds is used";
    if (c.damage == JpegDamage::None) {
        for (const std::string& l : Log::lines()) EXPECT_EQ(l.find("incomplete"), std::string::npos) << l;
        return;
    }
    ASSERT_FALSE(Log::lines().empty());
    EXPECT_EQ(Log::lines().back(), line);
}

constexpr Image::Pixel kJpegRed = rgba(220, 40, 40), kJpegBlue = rgba(40, 40, 220), kMissing = grey(128);

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedJpeg,
    ::testing::Values(
        DamagedJpegCase{"whole", JpegDamage::None, 800, 600, {{400, 20, kJpegRed}, {400, 580, kJpegBlue}}},
        DamagedJpegCase{"cut_short", JpegDamage::CutShort, 800, 600, {{400, 20, kJpegRed}, {400, 580, kMissing}}},
        DamagedJpegCase{"cut_short_and_closed", JpegDamage::CutShortAndClosed, 800, 600,
                        {{400, 20, kJpegRed}, {400, 580, kMissing}}},
        DamagedJpegCase{"header_claims_more_rows", JpegDamage::ClaimsMoreRows, 800, 1200,
                        {{400, 20, kJpegRed}, {400, 580, kJpegBlue}, {400, 1100, kMissing}}},
        // Read at a quarter of its claimed size, as any 200-megapixel picture; its data fills the
        // first 1.5 of 625 rows of 16 x 16 blocks (8 rows of pixels at a quarter).
        DamagedJpegCase{"header_claims_200mp", JpegDamage::Claims200mp, 5000, 2500,
                        {{10, 2, kJpegRed}, {10, 40, kMissing}, {4990, 2490, kMissing}}},
        DamagedJpegCase{"progressive_closed_before_its_last_scans", JpegDamage::ProgressiveClosedEarly, 800, 600,
                        {{400, 20, kJpegRed}, {400, 580, kJpegBlue}}}),
    testsupport::nameFrom(&DamagedJpegCase::name));

// The PNG counterpart: a header and no rows.
TEST_F(PictureFiles, APngWithoutRowsIsRefusedWithTheReason) {
    const std::string path = dir.file("photo.png");
    testsupport::writeFile(path, testsupport::pngWithoutRows(640, 480));
    std::string why;
    EXPECT_FALSE(Image::fromPictureFile(path, &why));
    EXPECT_EQ(why.rfind("not a picture this program reads (", 0), 0u) << why;
}

}  // namespace
