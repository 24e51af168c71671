// Where the wall dot and the swinging arms go for a calibrated tilt.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tilt/PlumbBob/PlumbBobGeometry.h"

namespace {

constexpr float kS = 1.0f;  // the default sensitivity angle
const float sinS = static_cast<float>(std::sin(1.0));

// ---- Wall mark: a 56-point indicator and a 12-point dot, travel 25 ----

struct WallCase {
    const char* name;
    float fx, fz;
    float px, py, d;
};

class WallMarkTable : public ::testing::TestWithParam<WallCase> {};

TEST_P(WallMarkTable, OffsetAndUnclampedDistance) {
    const WallCase& c = GetParam();
    const WallMark m = wallMark(c.fx, c.fz, kS, 56, 12);
    EXPECT_NEAR(m.px, c.px, 1e-4);
    EXPECT_NEAR(m.py, c.py, 1e-4);
    EXPECT_NEAR(m.d, c.d, 1e-4);
    EXPECT_LE(std::hypot(m.px, m.py), 25 + 1e-4);
}

const float r2 = 25 / std::sqrt(2.0f);

INSTANTIATE_TEST_SUITE_P(
    Table, WallMarkTable,
    ::testing::Values(WallCase{"AtRest", 0, 0, 0, 0, 0},
                      WallCase{"FullTravelRight", sinS, 0, 25, 0, 25},
                      WallCase{"FullTravelUp", 0, -sinS, 0, -25, 25},
                      WallCase{"HalfTravelBoth", sinS / 2, sinS / 2, 12.5f, 12.5f, r2},
                      WallCase{"BeyondRightStaysOnTheCircle", 2 * sinS, 0, 25, 0, 50},
                      WallCase{"BeyondLeft", -3 * sinS, 0, -25, 0, 75},
                      WallCase{"BeyondDown", 0, 2 * sinS, 0, 25, 50},
                      WallCase{"DiagonalBeyond", sinS, -sinS, r2, -r2, 25 * std::sqrt(2.0f)},
                      WallCase{"DiagonalBeyondLowerLeft", -2 * sinS, 2 * sinS, -r2, r2, 50 * std::sqrt(2.0f)}),
    [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

TEST(WallMark, SmallerSensitivityMovesFurther) {
    const WallMark wide = wallMark(0.1f, 0, 1.5f, 56, 12);
    const WallMark narrow = wallMark(0.1f, 0, 0.3f, 56, 12);
    EXPECT_GT(narrow.px, wide.px);
    EXPECT_NEAR(narrow.px, 0.1 * 25 / std::sin(0.3), 1e-3);
}

// ---- The oval test ----

struct OvalCase {
    const char* name;
    float px, py, w, h;
    bool outside;
};

class OvalTable : public ::testing::TestWithParam<OvalCase> {};

TEST_P(OvalTable, InsideOrOutside) {
    const OvalCase& c = GetParam();
    EXPECT_EQ(outsideDockOval(c.px, c.py, c.w, c.h), c.outside);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OvalTable,
    ::testing::Values(OvalCase{"Centre", 0, 0, 65, 20, false},
                      OvalCase{"WellInside", 40, 10, 65, 20, false},
                      OvalCase{"PastTheEnd", 66, 0, 65, 20, true},
                      OvalCase{"AboveTheTop", 0, -21, 65, 20, true},
                      // A 5 x 3 oval has its foci at +-4: whole points on it count as inside.
                      OvalCase{"OnTheEnd", 5, 0, 5, 3, false},
                      OvalCase{"OnTheTop", 0, -3, 5, 3, false},
                      OvalCase{"PastTheEndOfTheSmallOval", 6, 0, 5, 3, true},
                      OvalCase{"BelowTheSmallOval", 0, 4, 5, 3, true},
                      OvalCase{"FractionsAreCutOff", 5.9f, -0.9f, 5.5f, 3.7f, false},
                      OvalCase{"Circle", 14, 14, 20, 20, false},
                      OvalCase{"JustOutsideTheCircle", 15, 15, 20, 20, true},
                      // Taller than wide: no real foci, every point is outside, the centre too.
                      OvalCase{"TallerOvalCentre", 0, 0, 20, 30, true},
                      OvalCase{"TallerOvalNearCentre", 1, 1, 20, 21, true}),
    [](const ::testing::TestParamInfo<OvalCase>& i) { return std::string(i.param.name); });

// ---- Swing: a 130 x 40 oval, V = 5, arm 600 points ----

constexpr float kV = 5, kW = 130, kH = 40, kM = 600;

TEST(Swing, AtRestHangsStraightAtItsLength) {
    const Swing s = swingArms(0, 0, kS, kV, kW, kH, kM);
    EXPECT_FALSE(s.outside);
    EXPECT_EQ(s.angle, 0.0f);
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.tx, 0.0f);
    EXPECT_EQ(s.ty, kM);
}

struct SwingCase {
    const char* name;
    float fx, fz, V;
    bool outside;
    float tx, ty;  // relative to the suspension point
};

class SwingTable : public ::testing::TestWithParam<SwingCase> {};

TEST_P(SwingTable, TargetAngleAndScale) {
    const SwingCase& c = GetParam();
    const Swing s = swingArms(c.fx, c.fz, kS, c.V, kW, kH, kM);
    EXPECT_EQ(s.outside, c.outside);
    EXPECT_NEAR(s.tx, c.tx, 2e-3);
    EXPECT_NEAR(s.ty, c.ty, 2e-3);
    EXPECT_NEAR(s.angle, std::atan2(c.tx, c.ty), 1e-5);
    EXPECT_NEAR(s.scale, std::hypot(c.tx, c.ty) / kM, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwingTable,
    ::testing::Values(
        // Sideways by sin S is half the oval's width, mirrored (the arm turns the other way); with
        // the rest point V above the centre that end lies just outside the oval.
        SwingCase{"FullTravelSideways", sinS, 0, kV, true, -65, kM + kV},
        SwingCase{"HalfTravelSideways", -sinS / 2, 0, kV, false, 32.5f, kM},
        // Up towards the wall the gain is (h - V) / sin S, down towards the viewer (h + V) / sin S,
        // both squared over the height's gain.
        SwingCase{"UpByHalf", 0, -sinS / 2, kV, false, 0, kM - 225.0f / 40},
        SwingCase{"DownByHalf", 0, sinS / 2, kV, false, 0, kM + 625.0f / 40},
        SwingCase{"NoPerspectiveUp", 0, -sinS / 2, 0, false, 0, kM - 10},
        SwingCase{"NoPerspectiveDown", 0, sinS / 2, 0, false, 0, kM + 10},
        // Far up or down: back onto the oval straight above or below its centre.
        SwingCase{"FarDown", 0, 2 * sinS, kV, true, 0, kM + kV + 20},
        SwingCase{"FarUp", 0, -2 * sinS, kV, true, 0, kM + kV - 20},
        // Far to the side: onto the oval's end.
        SwingCase{"FarLeft", 2 * sinS, 0, kV, true, -65, kM + kV}),
    [](const ::testing::TestParamInfo<SwingCase>& i) { return std::string(i.param.name); });

TEST(Swing, DiagonalBeyondLandsOnTheOvalInTheSameDirection) {
    const Swing s = swingArms(-3 * sinS, 3 * sinS, kS, kV, kW, kH, kM);
    ASSERT_TRUE(s.outside);
    const double x = s.tx, y = s.ty - (kM + kV);
    EXPECT_NEAR(x * x / (65.0 * 65.0) + y * y / (20.0 * 20.0), 1.0, 1e-4);
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);
}

// A sideways component left over from rounding makes the slope of the direction huge; the target
// must still land at the top or bottom of the oval, not at its centre or nowhere.
TEST(Swing, AlmostStraightBeyondLandsAtTheOvalsTopOrBottom) {
    for (float fx : {1e-20f, -1e-30f, 1e-44f}) {
        for (float fz : {2 * sinS, -2 * sinS}) {
            const Swing s = swingArms(fx, fz, kS, kV, kW, kH, kM);
            ASSERT_TRUE(s.outside);
            EXPECT_TRUE(std::isfinite(s.tx) && std::isfinite(s.ty) && std::isfinite(s.angle) && std::isfinite(s.scale))
                << fx << " " << fz;
            EXPECT_NEAR(s.tx, 0, 1e-3) << fx << " " << fz;
            EXPECT_NEAR(s.ty, kM + kV + (fz > 0 ? 20 : -20), 1e-3) << fx << " " << fz;
        }
    }
}

TEST(Swing, RestPointFurtherFromTheCentreThanTheOvalIsTallCountsAsOutside) {
    // V larger than the half height puts the rest point off the oval.
    const Swing s = swingArms(0, 0, kS, 30, kW, kH, kM);
    EXPECT_TRUE(s.outside);
    EXPECT_EQ(s.tx, 0.0f);
    EXPECT_NEAR(s.ty, kM + 30 + 20, 1e-4);
    EXPECT_EQ(s.angle, 0.0f);
}

TEST(Swing, TallerOvalPullsEveryTargetOntoIt) {
    const Swing s = swingArms(0, 0, kS, 0, 40, 60, kM);
    EXPECT_TRUE(s.outside);
    EXPECT_NEAR(s.ty, kM + 30, 1e-4);
}

TEST(Swing, ZeroArmLengthKeepsScaleOne) {
    EXPECT_EQ(swingArms(0.1f, 0.1f, kS, kV, kW, kH, 0).scale, 1.0f);
}

}  // namespace
