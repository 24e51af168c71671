// The photo mode's picture arithmetic and stamping: the still's square under the preview's
// aspect-fill, the crop editor's fit and cut, the three stamped styles read back pixel by
// pixel, and the photo effects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Globals.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/PhotoEffects.h"
#include "sound/Phonoshot/CaptureSessionManager.h"
#include "sound/Phonoshot/PhotoStamp.h"
#include "support/TestNames.h"
#include "support/TestSupport.h"

namespace {

// Checks the photo mode's picture geometry and stamping through PhotoStamp's static functions,
// with no camera running. stillCropRect is checked against hand-worked squares. cropLayout's start
// offset and maximum zoom feed straight into cropRect, so those two are tested as a pair. The
// Stamp fixture registers the bundled fonts and fills gDimens before each stamp test, then empties
// gDimens afterwards; layout and render get the same arguments so a test can find drawn pixels
// where layout says they are. The photo effects and the flash value mapping are checked on their
// own.
struct StillCase {
    const char* name;
    Size still, screen;
    double top;
    Rect expected;
};

class StillCut : public ::testing::TestWithParam<StillCase> {};

// Besides matching the exact rect, every case must give a square lying wholly inside the still,
// wherever the viewfinder's top is.
TEST_P(StillCut, IsTheSquareTheViewfinderShowedAndStaysInsideTheStill) {
    const StillCase& c = GetParam();
    const Rect r = PhotoStamp::stillCropRect(c.still, c.screen, c.top);
    EXPECT_EQ(r, c.expected);
    EXPECT_GE(r.x(), 0);
    EXPECT_GE(r.y(), 0);
    EXPECT_LE(r.maxX(), c.still.width);
    EXPECT_LE(r.maxY(), c.still.height);
    EXPECT_EQ(r.width(), r.height());
}

// Worked for portrait_3x4: the fill scale is max(375/960, 667/1280) ≈ 0.521, so the screen's 375
// points cover about 719.6 still pixels centred at x ≈ 120, and top 100 maps to y ≈ 192. In
// landscape_viewfinder_low the scale is 667/720 ≈ 0.926, so 500 points map to about 540, which
// would overrun the 720 height; the square is pushed up to 720 − 404.8 ≈ 315.
INSTANTIATE_TEST_SUITE_P(
    Stills, StillCut,
    ::testing::Values(
        // The screen's own shape: the band at top x s, as wide as the still.
        StillCase{"screen_shaped_750x1334", Size(750, 1334), Size(375, 667), 100, Rect(0, 200, 750, 750)},
        // A 3:4 portrait still is cut at the sides by the preview: the square it showed.
        StillCase{"portrait_3x4", Size(960, 1280), Size(375, 667), 100, Rect(120, 192, 719, 719)},
        // A landscape webcam still: the preview shows its middle, the square is as tall as the screen width shows.
        StillCase{"landscape_16x9", Size(1280, 720), Size(375, 667), 100, Rect(438, 108, 404, 404)},
        StillCase{"landscape_viewfinder_low", Size(1280, 720), Size(375, 667), 500, Rect(438, 315, 404, 404)}),
    testsupport::nameFrom(&StillCase::name));

// The photo's width fills the 320-point window, giving a 320x640 view and a maximum zoom of 1000 /
// 320 = 3.125 pixels a point; windowY is (480 − 320) / 2 = 80. At zoom 1 the cut spans all 1000
// pixels, and the centred start offset of 160 points times 3.125 gives y 500.
TEST(CropEditor, APortraitPhotoFitsTheWindowWidthAndChoosingAtOnceCutsTheMiddle) {
    const Size photo(1000, 2000);
    const PhotoStamp::CropLayout l = PhotoStamp::cropLayout(Size(320, 480), photo);
    EXPECT_DOUBLE_EQ(l.maximumZoom, 3.125);
    EXPECT_EQ(l.imageView, Size(320, 640));
    EXPECT_DOUBLE_EQ(l.windowY, 80);
    const Rect cut = PhotoStamp::cropRect(l.startOffset, l.maximumZoom, 1.0, 320, photo);
    EXPECT_EQ(cut, Rect(0, 500, 1000, 1000));
}

// Here the height fills 320 points, so the view is 640 wide and the start offset is (640 − 320) /
// 2 = 160. Scaled by 1500 / 320 pixels a point, that gives x 750, the left edge of the centred
// 1500 square.
TEST(CropEditor, ALandscapePhotoStartsCentredAndTheMaximumZoomIsOnePixelAPoint) {
    const Size photo(3000, 1500);
    const PhotoStamp::CropLayout l = PhotoStamp::cropLayout(Size(320, 480), photo);
    EXPECT_EQ(l.imageView, Size(640, 320));
    EXPECT_DOUBLE_EQ(l.startOffset.x, 160);
    EXPECT_EQ(PhotoStamp::cropRect(l.startOffset, l.maximumZoom, 1.0, 320, photo), Rect(750, 0, 1500, 1500));
    // At the maximum zoom the side is the window's width in pixels.
    EXPECT_EQ(PhotoStamp::cropRect(Point(100, 50), l.maximumZoom, l.maximumZoom, 320, photo).width(), 320);
}

TEST(CropEditor, ACutPastThePhotosEdgeIsMovedBackInside) {
    const Size photo(1000, 2000);
    // Worked: x −40 is clamped to 0, and y 900 × 3.125 = 2812.5 would start the 1000 side past the
    // photo, so it is placed at 2000 − 1000.
    const Rect cut = PhotoStamp::cropRect(Point(-40, 900), 3.125, 1.0, 320, photo);
    EXPECT_EQ(cut, Rect(0, 1000, 1000, 1000));
}

// Zooms made of steps (a pinch, wheel notches) land a hair off: the side is still the whole one.
TEST(CropEditor, AZoomAHairOffStillCutsTheWholeSide) {
    const Size photo(1000, 2000);
    // Just above zoom 2 the side must still be 1000 / 2 = 500, with offsets 160 and 480 scaled by
    // 3.125 / 2 to 250 and 750. Just below the maximum zoom the side must stay 320, not drop to
    // 319.
    const double twoFromSteps = std::nextafter(2.0, 3.0);
    EXPECT_EQ(PhotoStamp::cropRect(Point(160, 480), 3.125, twoFromSteps, 320, photo), Rect(250, 750, 500, 500));
    EXPECT_EQ(PhotoStamp::cropRect(Point(340, 840), 3.125, std::nextafter(3.125, 0.0), 320, photo).width(), 320);
}

// Pins the stored integers 0, 1 and 2 to their flash modes, so saved settings keep their meaning.
TEST(CaptureSessionManager, StoredFlashValuesMapToAutomaticOnAndOff) {
    EXPECT_EQ(CaptureSessionManager::flashModeForValue(0), CameraFlashMode::Auto);
    EXPECT_EQ(CaptureSessionManager::flashModeForValue(1), CameraFlashMode::On);
    EXPECT_EQ(CaptureSessionManager::flashModeForValue(2), CameraFlashMode::Off);
}

class Stamp : public ::testing::Test {
protected:
    void SetUp() override {
        Font::registerFontsIn(testsupport::bundleDir() + "/fonts");
        gDimens = Value{{"PHONOSHOT_INFO_VIEW_MARGIN", Value(8)},
                        {"PHONOSHOT_INFO_BIG_VALUE_FONT_SIZE", Value(48)},
                        {"PHONOSHOT_INFO_UNIT_FONT_SIZE", Value(20)},
                        {"PHONOSHOT_INFO_SMALL_VALUE_FONT_SIZE", Value(14)},
                        {"PHONOSHOT_INFO_TIME_FONT_SIZE", Value(13)},
                        {"PHONOSHOT_INFO_DATE_FONT_SIZE", Value(11)},
                        {"PHONOSHOT_INFO_COPYRIGHT_FONT_SIZE", Value(10)}};
        // The default readings are all two-digit; tests change snapshot.current to move the value
        // column or add a sign.
        snapshot.current = 72;
        snapshot.average = 65;
        snapshot.peak = 80;
        snapshot.max = 91;
        snapshot.time = "Paris, 12:00 PM";
        snapshot.date = "Thursday, January 1, 2026";
    }
    // gDimens is global, so it is emptied after each test and no later test sees these sizes.
    void TearDown() override { gDimens = Value(); }
    // A plain mid-grey photo of 640 points.
    static ImagePtr grey() { return Image::solid(Size(640, 640), Color::white(0.5)); }
    PhonoshotSnapshot snapshot;
};

TEST_F(Stamp, StyleZeroDrawsTheBandTheSeparatorAndTheSignatureIntoAsManyPixelsAsPoints) {
    // Rendered at scale 2 from a 640-point photo, the output must still be 640 pixels across.
    const ImagePtr out = PhotoStamp::render(0, grey(), snapshot, "", 2.0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), 640);
    EXPECT_EQ(out->pixelHeight(), 640);
    // layout takes the same arguments as render, so its rects locate the band, separator and
    // signature among the output's pixels.
    const PhotoStamp::Layout l = PhotoStamp::layout(0, Size(640, 640), snapshot, "", 2.0);
    // Band: black at 0.5 over grey 128 gives about 64; below it the photo is untouched.
    const Image::Pixel inBand = out->pixel(630, static_cast<int>(l.band.maxY()) - 2);
    EXPECT_NEAR(inBand.r, 64, 3);
    EXPECT_NEAR(out->pixel(630, static_cast<int>(l.band.maxY()) + 3).r, 128, 2);
    // The separator is opaque white, 2 pixels high.
    const Image::Pixel sep = out->pixel(320, static_cast<int>(l.separator.y()) + 1);
    EXPECT_EQ(sep.r, 255);
    EXPECT_DOUBLE_EQ(l.separator.height(), 2);
    // The signature brightens the bottom-right corner (white at 0.5).
    int brighter = 0;
    for (int y = static_cast<int>(l.signature.y); y < 640; ++y)
        for (int x = static_cast<int>(l.signature.x); x < 640; ++x) brighter += out->pixel(x, y).r > 150;
    EXPECT_GT(brighter, 20);
    EXPECT_LT(l.signature.x, 640);
}

TEST_F(Stamp, TheValueColumnMovesFromTwoDigitsToThree) {
    // Going from 99 to 100, the value must shift right by exactly one more digit of the big font,
    // measured on 8s.
    snapshot.current = 99;
    const double x99 = PhotoStamp::layout(0, Size(640, 640), snapshot, "", 2.0).values[0].x;
    snapshot.current = 100;
    const double x100 = PhotoStamp::layout(0, Size(640, 640), snapshot, "", 2.0).values[0].x;
    const PhotoStamp::Fonts F = PhotoStamp::fonts(2.0);
    EXPECT_NEAR(x100 - x99, F.big.measure("888").width - F.big.measure("88").width, 0.01);
    EXPECT_GT(x100, x99);
}

TEST_F(Stamp, StyleOneIsRightAlignedWithoutSeparatorAndStyleTwoCarriesThePlace) {
    const PhotoStamp::Fonts F = PhotoStamp::fonts(2.0);
    const PhotoStamp::Layout one = PhotoStamp::layout(1, Size(640, 640), snapshot, "", 2.0);
    EXPECT_TRUE(one.separator.isEmpty());
    // Style one right-aligns its time and unit, so each ends at the width less the margin F.f.
    EXPECT_NEAR(one.time.x + F.time.measure(snapshot.time).width, 640 - F.f, 0.01);
    EXPECT_NEAR(one.unit.x + F.unit.measure("dB").width, 640 - F.f, 0.01);
    const PhotoStamp::Layout two = PhotoStamp::layout(2, Size(640, 640), snapshot, "Paris", 2.0);
    EXPECT_NEAR(two.place.x + F.time.measure("Paris").width, 640 - F.f, 0.01);
    // Style two's band is shorter than style one's, and its place ends at the same right margin.
    EXPECT_LT(two.band.height(), one.band.height());
    // Without a place the compact band draws nothing at the right.
    const ImagePtr bare = PhotoStamp::render(2, grey(), snapshot, "", 2.0);
    EXPECT_NEAR(bare->pixel(630, static_cast<int>(two.band.maxY()) - 3).r, 64, 3);
}

TEST_F(Stamp, ATabletDrawsAtScaleOneAndAPhoneAtItsScreenScale) {
    const PhotoStamp::Layout tablet = PhotoStamp::layout(0, Size(640, 640), snapshot, "", 1.0);
    const PhotoStamp::Layout phone = PhotoStamp::layout(0, Size(640, 640), snapshot, "", 2.0);
    // Scale 2 doubles the layout: the band height within 2 points for rounding, the level's x
    // exactly.
    EXPECT_NEAR(phone.band.height(), 2 * tablet.band.height(), 2.0);
    EXPECT_DOUBLE_EQ(phone.level.x, 2 * tablet.level.x);
}

TEST_F(Stamp, ANegativeLevelIsPrintedWithItsSign) {
    snapshot.current = -5;
    const PhotoStamp::Layout l = PhotoStamp::layout(0, Size(640, 640), snapshot, "", 2.0);
    const PhotoStamp::Fonts F = PhotoStamp::fonts(2.0);
    // The unit starts right after the level text, so their gap must equal the width of "-5", sign
    // included.
    EXPECT_NEAR(l.unit.x - l.level.x, F.big.measure("-5").width, 0.01);
}

TEST_F(Stamp, TheTimeLineShortensThePlaceAndKeepsTheTimeWhole) {
    const Font font = PhotoStamp::fonts(1.0).time;
    const std::string time = "12:00 PM", place = "Saint-Rémy-de-Provence-sur-Mer-les-Bains";
    // At the full line's own width the line comes back unchanged; with an empty place the time
    // alone is returned even at width 10.
    const double whole = font.measure(place + ", " + time).width;
    EXPECT_EQ(PhotoStamp::timeLine(place, time, font, whole), place + ", " + time);
    EXPECT_EQ(PhotoStamp::timeLine("", time, font, 10), time);
    // At each narrower width, down to room for one letter and an ellipsis, the line must fit, end
    // with the whole time, and shorten the place with an ellipsis.
    for (double width : {whole - 1, whole / 2, font.measure("S…, " + time).width}) {
        const std::string line = PhotoStamp::timeLine(place, time, font, width);
        EXPECT_LE(font.measure(line).width, width) << line;
        EXPECT_EQ(line.substr(line.size() - time.size() - 2), ", " + time) << line;
        EXPECT_NE(line.find("…"), std::string::npos) << line;
    }
    // No room for even an ellipsis of the place: the time alone, whole.
    EXPECT_EQ(PhotoStamp::timeLine(place, time, font, font.measure(time).width + 2), time);
    // With only 3 points, fitted drops the place entirely and returns an empty string.
    EXPECT_EQ(PhotoStamp::fitted(place, font, 3), "");
}

TEST(PhotoEffects, EveryNamedEffectExistsAndNoneIsTheOriginal) {
    const ImagePtr photo = Image::solid(Size(8, 8), Color::rgb255(200, 80, 40));
    // Each of the nine named effects must return an image of the same 8-pixel width.
    ASSERT_EQ(PhotoEffects::names().size(), 9u);
    for (const std::string& n : PhotoEffects::names()) {
        const ImagePtr out = PhotoEffects::apply(n, photo);
        ASSERT_TRUE(out) << n;
        EXPECT_EQ(out->pixelWidth(), 8);
    }
    // "None" returns the very same image pointer, an unknown name like "Sepia" returns null, and
    // Noir gives equal channels, a grey.
    EXPECT_EQ(PhotoEffects::apply("None", photo), photo);
    EXPECT_FALSE(PhotoEffects::apply("Sepia", photo));
    const Image::Pixel noir = PhotoEffects::apply("CIPhotoEffectNoir", photo)->pixel(3, 3);
    EXPECT_EQ(noir.r, noir.g);
    EXPECT_EQ(noir.g, noir.b);
}

}  // namespace
