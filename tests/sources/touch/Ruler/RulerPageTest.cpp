// A page of the strip drawn on its own: where the ticks fall, mirrored when flipped, continuous
// across pages; and the two reference bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "support/TestSupport.h"
#include "touch/Ruler/RulerImageView.h"
#include "touch/Ruler/RulerUnits.h"

namespace {

class RulerPage : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setQuiet(true);
        Paths::setBundle(testsupport::bundleDir());
        Font::registerFontsIn(testsupport::bundleDir() + "/fonts");
        gSettings = Value::dictionary();
        gSettings.set(kSettingRulerPrimaryUnit, Value(2));
        gSettings.set(kSettingRulerSecondaryUnit, Value(0));
        gScreenHeight = 480;
        gRulerBandHeight = 200;
        gRulerPointsPerInch = 163;
        gIsIpad = false;
    }
    void TearDown() override { resetGlobals(); }
    ImagePtr draw(int page) {
        auto v = std::make_shared<RulerImageView>();
        EXPECT_TRUE(v->initWithFrame(Rect(0, 0, 480, 200), loadImageWithName("tile_base.png"), createMillimeterRuler(),
                                     createInchRuler()));
        v->setRulerPage(page);
        ImageContext ctx(Size(480, 200), 1);
        v->drawRect(ctx.canvas(), v->bounds());
        return ctx.image();
    }
    // A tick's grey in one of the columns around x at height y.
    static bool tickNear(const ImagePtr& img, double x, int y) {
        for (int c = static_cast<int>(x) - 1; c <= static_cast<int>(x) + 1; ++c) {
            const Image::Pixel p = img->pixel(c, y);
            if (std::abs(p.r - 122) <= 2 && std::abs(p.g - 122) <= 2 && std::abs(p.b - 122) <= 2) return true;
        }
        return false;
    }
};

TEST_F(RulerPage, PixelTicksHangFromTheTopAndMirrorWhenFlipped) {
    ImagePtr img = draw(0);
    ASSERT_TRUE(img);
    // Every 50 px a long tick (45 points from the edge at 15); only those reach y = 50.
    EXPECT_TRUE(tickNear(img, 100, 50));
    EXPECT_FALSE(tickNear(img, 430, 50));
    gSettings.set(kSettingRulerHFlipped, Value(true));
    img = draw(0);
    EXPECT_TRUE(tickNear(img, 430, 50));  // 50 px from the right edge
    EXPECT_FALSE(tickNear(img, 100, 50));
}

TEST_F(RulerPage, CentimetreTicksRiseFromTheBottomAndContinueOnTheNextPage) {
    // Page 1 of a 480-point page at 163 dpi starts 30.79 points after the 7 cm mark, so the
    // 8 cm mark stands at 64.17 - 30.79 = 33.38 and the 7.5 cm one at 1.29.
    const float ppmm = static_cast<float>(163 / 25.4);
    ImagePtr img = draw(1);
    const double cm8 = 10 * ppmm - (480 - 70 * ppmm);
    EXPECT_NEAR(cm8, 33.38, 0.01);
    EXPECT_TRUE(tickNear(img, cm8, 200 - 15 - 40));   // a centimetre tick is 45 long
    EXPECT_FALSE(tickNear(img, cm8 + 3.2, 200 - 15 - 25));  // half-way to the next millimetre
    // Page 0 has 1 cm at 64.17.
    img = draw(0);
    EXPECT_TRUE(tickNear(img, ppmm * 10, 200 - 15 - 40));
}

TEST_F(RulerPage, ReferenceBitmapsAtTheDensity) {
    ImagePtr mm = createMillimeterRuler();
    ImagePtr inch = createInchRuler();
    ASSERT_TRUE(mm && inch);
    EXPECT_EQ(mm->pixelWidth(), 449);  // trunc(163 / 25.4 * 70)
    EXPECT_EQ(mm->pixelHeight(), 46);
    EXPECT_EQ(inch->pixelWidth(), 326);  // trunc(163 / 16 * 32)
    EXPECT_EQ(inch->pixelHeight(), 65);
    EXPECT_GT(mm->pixel(0, 40).a, 0);      // the 0 mm tick runs the whole height
    EXPECT_EQ(mm->pixel(3, 40).a, 0);
}

// On the small phones' narrow strip (216 points; 184 under a banner) no number or unit word of
// any unit, on either side, is drawn over the two rows of holes.
TEST_F(RulerPage, LabelsKeepOffTheHolesOnANarrowStrip) {
    const ImagePtr hole = loadImageWithName("tile_hole.png");
    ASSERT_TRUE(hole);
    for (int band : {216, 184}) {
        gRulerBandHeight = band;
        const double m = std::round(band / 2.0), s = dimenInt("RULER_STRIPE_OFFSET_FROM_CENTER"), h2 = 2 * hole->size().height;
        for (int unit = 0; unit < 4; ++unit)
            for (int page : {0, 1}) {
                SCOPED_TRACE("band " + std::to_string(band) + " unit " + std::to_string(unit) + " page " + std::to_string(page));
                gSettings.set(kSettingRulerPrimaryUnit, Value(unit));
                gSettings.set(kSettingRulerSecondaryUnit, Value((unit + 1) % 4));
                auto v = std::make_shared<RulerImageView>();
                ASSERT_TRUE(v->initWithFrame(Rect(0, 0, 480, band), loadImageWithName("tile_base.png"), createMillimeterRuler(),
                                             createInchRuler()));
                v->setRulerPage(page);
                ImageContext ctx(Size(480, band), 1);
                v->drawRect(ctx.canvas(), v->bounds());
                const ImagePtr img = ctx.image();
                // Label grey (200) in a hole row: a number or word drawn over the holes.
                int over = 0;
                for (double y0 : {m - s - h2, m + s})
                    for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + h2); ++y)
                        for (int x = 0; x < 480; ++x) {
                            const Image::Pixel p = img->pixel(x, y);
                            if (p.r > 160 && p.g > 160 && p.b > 160) ++over;
                        }
                EXPECT_EQ(over, 0);
            }
    }
}

}  // namespace
