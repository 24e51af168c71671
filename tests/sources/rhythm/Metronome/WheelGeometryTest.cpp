// The tempo wheel's arithmetic and its curved text, without a screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "rhythm/Metronome/MetronomeWheelGeometry.h"
#include "rhythm/Metronome/MetronomeWheelView.h"

namespace {

using namespace MetronomeWheelGeometry;

// One snap case gives an input angle in degrees, the tempo it should select, and the angle at
// which that tempo is drawn.
struct SnapCase {
    const char* name;
    double degrees;
    int tempo;
    double angle;
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

class WheelSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(WheelSnap, GivesTheTempoAndTheAngleThatShowsIt) {
    const SnapCase& c = GetParam();
    const Snap s = snapDegrees(c.degrees);
    EXPECT_EQ(s.tempo, c.tempo);
    EXPECT_NEAR(s.angle, c.angle, 1e-9);
}

// Angles wrap by whole turns: 360, -360 and 720 all read as 0 and tempo 92, and -9 reads as 351
// and tempo 86. Angles inside the gap between 171 and 189 go to the nearer end stop, so 175 gives
// 208 and 185 gives 40. The half-step input 1.125 resolves to the lower tempo, 92 at 0.
INSTANTIATE_TEST_SUITE_P(
    Angles, WheelSnap,
    ::testing::Values(SnapCase{"Deg11_25", 11.25, 97, 11.25}, SnapCase{"Deg346_5", 346.5, 85, 346.5},
                      SnapCase{"Deg62_99", 62.99, 120, 62.98}, SnapCase{"Deg63", 63, 120, 63},
                      SnapCase{"StopAt171", 171, 208, 171}, SnapCase{"JustBelow171", 170.99, 208, 170.98},
                      SnapCase{"StopAt189", 189, 40, 189}, SnapCase{"Top", 0, 92, 0},
                      SnapCase{"WholeTurn", 360, 92, 0}, SnapCase{"WholeTurnBack", -360, 92, 0},
                      SnapCase{"TwoTurns", 720, 92, 0}, SnapCase{"Negative", -9, 86, 351},
                      SnapCase{"Between84And86", 344, 84, 342}, SnapCase{"Gives88", 354, 88, 354},
                      SnapCase{"TieGoesLow", 1.125, 92, 0}, SnapCase{"GapNear171", 175, 208, 171},
                      SnapCase{"GapNear189", 185, 40, 189}, SnapCase{"Sixty", 279, 60, 279}),
    [](const ::testing::TestParamInfo<SnapCase>& i) { return std::string(i.param.name); });

// Every tempo from kMinBPM to kMaxBPM must come back from its own angle within 1e-4 degrees.
// Tempos just outside that range, 39 and 209, give an angle of 0.
TEST(WheelAngle, EveryTempoSnapsBackToItself) {
    for (int t = kMinBPM; t <= kMaxBPM; ++t) {
        const float a = angleFromBPM(t);
        const Snap s = snapDegrees(a);
        EXPECT_EQ(s.tempo, t) << "tempo " << t << " at " << a;
        EXPECT_NEAR(s.angle, a, 1e-4) << "tempo " << t;
    }
    EXPECT_FLOAT_EQ(angleFromBPM(97), 11.25f);
    EXPECT_FLOAT_EQ(angleFromBPM(120), 63.0f);
    EXPECT_FLOAT_EQ(angleFromBPM(208), 171.0f);
    EXPECT_FLOAT_EQ(angleFromBPM(40), 189.0f);
    EXPECT_EQ(angleFromBPM(39), 0.0f);
    EXPECT_EQ(angleFromBPM(209), 0.0f);
}

// The angle is in radians, measured clockwise from straight up with y growing downward. So a point
// right of the centre gives pi/2, and a point up and to the left gives 7pi/4. The centre itself
// has no direction and yields an empty optional.
TEST(WheelAngle, FingerAngleIsClockwiseFromStraightUpAndNoneAtTheCentre) {
    const Point c(100, 100);
    EXPECT_NEAR(*angleFromPoint(Point(100, 50), c), 0, 1e-6);
    EXPECT_NEAR(*angleFromPoint(Point(150, 100), c), M_PI / 2, 1e-6);
    EXPECT_NEAR(*angleFromPoint(Point(100, 150), c), M_PI, 1e-6);
    EXPECT_NEAR(*angleFromPoint(Point(50, 100), c), 3 * M_PI / 2, 1e-6);
    EXPECT_NEAR(*angleFromPoint(Point(90, 90), c), 7 * M_PI / 4, 1e-6);
    EXPECT_FALSE(angleFromPoint(c, c).has_value());
}

// Ink of a picture as polar statistics about its centre.
struct Ink {
    // minAngle starts at 10 and maxAngle at -10, both outside atan2's range of -pi to pi, so the
    // first inked pixel sets both.
    double meanAngle = 0, meanRadius = 0, minAngle = 10, maxAngle = -10;
};
// Pixel centres are divided by scale to get points, then measured from (cx, cy). The mean angle
// and mean radius are weighted by alpha, and the mean angle is a plain average, meaningful only
// while the ink does not straddle the ±pi seam. An image with no qualifying pixel leaves both
// means at 0.
Ink inkAbout(const ImagePtr& img, double cx, double cy, double scale) {
    Ink ink;
    double weight = 0, sa = 0, sr = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x) {
            const double a = img->pixel(x, y).a;
            // Pixels with alpha below 128 are skipped, so faint antialiased fringes do not shift
            // the statistics.
            if (a < 128) continue;
            const double px = (x + 0.5) / scale - cx, py = (y + 0.5) / scale - cy;
            const double ang = std::atan2(py, px);
            weight += a;
            sa += a * ang;
            sr += a * std::hypot(px, py);
            ink.minAngle = std::min(ink.minAngle, ang);
            ink.maxAngle = std::max(ink.maxAngle, ang);
        }
    if (weight > 0) {
        ink.meanAngle = sa / weight;
        ink.meanRadius = sr / weight;
    }
    return ink;
}

// The image is 300 by 300 points at scale 2, with the origin moved to its centre. This is why
// every caller passes cx = cy = 150 and scale 2 to inkAbout.
ImagePtr drawArcText(const std::string& text, float begin, float end, float radius, bool clockwise, int alignment) {
    ImageContext ctx(Size(300, 300), 2);
    Canvas& c = ctx.canvas();
    c.setFillColor(Color::black());
    c.translate(150, 150);
    MetronomeWheelView::drawString(text, c, begin, end, radius, clockwise, alignment, Font::boldSystem(20));
    return ctx.image();
}

TEST(CurvedText, CentredClockwiseTextSpreadsAboutTheMiddleWithItsTopsOutward) {
    const float r = 100;
    // Clockwise text centred (alignment 1) on the arc from 0 to pi/2 should have its ink centred
    // at pi/4.
    const Ink ink = inkAbout(drawArcText("HIH", 0, float(M_PI / 2), r, true, 1), 150, 150, 2);
    EXPECT_NEAR(ink.meanAngle, M_PI / 4, 0.03);
    EXPECT_GT(ink.meanRadius, r);         // above the baseline, away from the centre
    // The ink should lie within one 20-point font size beyond the baseline circle.
    EXPECT_LT(ink.meanRadius, r + 20);
}

TEST(CurvedText, AnticlockwiseTextStandsWithItsTopsTowardsTheCentre) {
    const float r = 100;
    // Anticlockwise from pi back to pi/2, the centred ink sits at 3pi/4, and its tops point
    // inward, so the mean radius falls below the baseline circle.
    const Ink ink = inkAbout(drawArcText("HIH", float(M_PI), float(M_PI / 2), r, false, 1), 150, 150, 2);
    EXPECT_NEAR(ink.meanAngle, 3 * M_PI / 4, 0.03);
    EXPECT_LT(ink.meanRadius, r);
}

TEST(CurvedText, AlignmentsStartAtTheBeginOrEndAtTheEnd) {
    const float r = 100;
    const Font font = Font::boldSystem(20);
    // stringSpan is the angle, in radians, that the text covers at radius r. It must exceed 0.1 so
    // that the start-aligned and end-aligned results can be told apart.
    const float span = MetronomeWheelView::stringSpan("HH", r, font);
    ASSERT_GT(span, 0.1f);
    // Alignment 0 starts the text at the begin angle, and alignment 2 ends it at the end angle.
    // The far edge of each is allowed a looser tolerance than the aligned edge.
    const Ink left = inkAbout(drawArcText("HH", 0.2f, 1.4f, r, true, 0), 150, 150, 2);
    EXPECT_NEAR(left.minAngle, 0.2, 0.04);
    EXPECT_NEAR(left.maxAngle, 0.2 + span, 0.06);
    const Ink right = inkAbout(drawArcText("HH", 0.2f, 1.4f, r, true, 2), 150, 150, 2);
    EXPECT_NEAR(right.maxAngle, 1.4, 0.06);
    EXPECT_NEAR(right.minAngle, 1.4 - span, 0.04);
}

TEST(CurvedText, NoCircleDrawsNothing) {
    // A radius of zero, or a NaN begin angle, must leave no pixel above the alpha threshold, which
    // inkAbout reports as a mean radius of 0.
    const Ink ink = inkAbout(drawArcText("ABC", 0, 1, 0, true, 1), 150, 150, 2);
    EXPECT_EQ(ink.meanRadius, 0);
    const Ink nan = inkAbout(drawArcText("ABC", NAN, 1, 50, true, 1), 150, 150, 2);
    EXPECT_EQ(nan.meanRadius, 0);
}

}  // namespace
