// The unit word at the zero end of the strip on every device class, in the launched program:
// clear of the first number of its scale, for every unit, on both edges, flipped or not.
#include <gtest/gtest.h>

#include <string>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/SettingsKeys.h"
#include "platform/graphics/Canvas.h"
#include "support/TestNames.h"
#include "support/ToolOnDevice.h"
#include "touch/Ruler/RulerImageView.h"
#include "touch/Ruler/RulerUnits.h"

namespace {

using testsupport::ToolOnDevice;

class RulerWord : public ::testing::TestWithParam<const char*> {
protected:
    // Page 0 as the strip draws it, at one pixel a point.
    ImagePtr drawPage0() {
        auto v = std::make_shared<RulerImageView>();
        const Size size(gScreenHeight, gRulerBandHeight);
        EXPECT_TRUE(v->initWithFrame(Rect(Point(0, 0), size), loadImageWithName("tile_base.png"), createMillimeterRuler(),
                                     createInchRuler()));
        v->setRulerPage(0);
        ImageContext ctx(size, 1);
        v->drawRect(ctx.canvas(), v->bounds());
        return ctx.image();
    }
    // Whether a column holds the numbers' and words' light grey between rows y0 and y1.
    static bool inked(const ImagePtr& img, int x, int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Image::Pixel p = img->pixel(x, y);
            if (p.r > 160 && p.g > 160 && p.b > 160) return true;
        }
        return false;
    }
    // The clear columns between the unit word and the first number, whose tick stands `x`
    // points from the zero end (mirrored when flipped): from the tick out to the number's first
    // column (its digits stand at most a quarter of the font size apart), then on to the
    // word's last one.
    static int gapBeforeFirstNumber(const ImagePtr& img, double x, bool flipped, int y0, int y1, double fontSize) {
        const int W = img->pixelWidth();
        const int inner = static_cast<int>(fontSize / 4);
        auto ink = [&](int i) { return i >= 0 && i < W && inked(img, flipped ? W - 1 - i : i, y0, y1); };
        int i = static_cast<int>(x);
        EXPECT_TRUE(ink(i) || ink(i - 1) || ink(i + 1)) << "no number at " << x;
        for (int blank = 0; i >= 0 && blank <= inner; --i) blank = ink(i) ? 0 : blank + 1;
        i += inner + 1;  // the number's first column
        int gap = 0;
        for (--i; i >= 0 && !ink(i); --i) ++gap;
        EXPECT_GE(i, 0) << "no word before the number at " << x;
        return gap;
    }

    ToolOnDevice program;
};

TEST_P(RulerWord, TheWordStandsClearOfTheFirstNumber) {
    ASSERT_TRUE(program.open(kToolRuler, GetParam()));
    ASSERT_GT(gRulerBandHeight, 0);
    const int B = gRulerBandHeight;
    const double fontSize = gIsIpad ? 20 : 15;  // the numbers
    for (bool flipped : {false, true})
        for (int unit = 0; unit < 4; ++unit) {
            gSettings.set(kSettingRulerHFlipped, Value(flipped));
            gSettings.set(kSettingRulerPrimaryUnit, Value(unit));
            gSettings.set(kSettingRulerSecondaryUnit, Value(unit));
            const ImagePtr img = drawPage0();
            ASSERT_TRUE(img);
            // The first number: 1 cm, 1 inch, 100 points, 5 picas.
            const double ppi = gRulerPointsPerInch;
            const double x = unit == 0   ? 10 * static_cast<float>(ppi / 25.4)
                             : unit == 1 ? ppi
                             : unit == 2 ? 100
                                         : 10 * static_cast<float>(ppi / 12);
            for (bool top : {true, false}) {
                const int gap = top ? gapBeforeFirstNumber(img, x, flipped, 40, B / 2, fontSize)
                                    : gapBeforeFirstNumber(img, x, flipped, B / 2, B - 40, fontSize);
                // Half the numbers' size at least: a word space and more, so the two never read
                // as one word ("cm1").
                EXPECT_GE(gap, fontSize / 2) << "unit " << unit << (flipped ? ", flipped" : "") << (top ? ", top" : ", bottom");
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Classes, RulerWord, ::testing::ValuesIn(testsupport::kDeviceClasses),
                         [](const ::testing::TestParamInfo<const char*>& info) { return testsupport::testName(info.param); });

}  // namespace
