// The protractor's arithmetic: angles of touch points, drag steps with snapping and ticks, the
// readouts, the keypad's entry rules and typed angles, and stored settings out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/AngleMath.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "support/TestNames.h"
#include "tests/support/CommaLocale.h"
#include "touch/Protractor/ProtractorMath.h"

namespace {

// The landscape screen in points. The pivot is at (W/2, H), the middle of the bottom edge.
constexpr double W = 667, H = 375;
// A float pi, so that expected angles match the float results of the code under test.
constexpr float kPi = 3.14159265f;

struct PointCase {
    const char* name;
    Point p;
    bool usable;
    // Measured from the left end of the baseline: 0 there, pi at the right end.
    double angle;  // radians
};

class AngleOfPoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(AngleOfPoint, AboutThePivot) {
    const PointCase& c = GetParam();
    // Returns no value for points too near the pivot.
    const std::optional<float> a = protractorAngleOfPoint(c.p, W, H);
    ASSERT_EQ(a.has_value(), c.usable);
    if (a) {
        EXPECT_TRUE(std::isfinite(*a));
        EXPECT_NEAR(*a, c.angle, 1e-6);
    }
}

// A point 0.6 off on each axis, about 0.85 from the pivot, is rejected, while 1.5 to the right on
// the baseline gives pi. Points below the baseline read as 0 or pi, depending on their side of the
// pivot.
INSTANTIATE_TEST_SUITE_P(
    Table, AngleOfPoint,
    ::testing::Values(PointCase{"left end of the baseline", Point(0, H), true, 0},
                      PointCase{"right end of the baseline", Point(W, H), true, kPi},
                      PointCase{"just right of the pivot on the baseline", Point(W / 2 + 1.5, H), true, kPi},
                      PointCase{"straight up", Point(W / 2, 0), true, kPi / 2},
                      PointCase{"up left at 45 degrees", Point(W / 2 - 100, H - 100), true, kPi / 4},
                      PointCase{"up right at 135 degrees", Point(W / 2 + 50, H - 50), true, 3 * kPi / 4},
                      PointCase{"below the baseline on the right", Point(W - 10, H + 40), true, kPi},
                      PointCase{"below the baseline on the left", Point(10, H + 40), true, 0},
                      PointCase{"on the pivot", Point(W / 2, H), false, 0},
                      PointCase{"near the pivot after the landscape turn", Point(W / 2 + 1e-5, H - 1e-5), false, 0},
                      PointCase{"within a point of the pivot", Point(W / 2 - 0.6, H - 0.6), false, 0}),
    testsupport::nameFrom(&PointCase::name));

// ---- Drag steps ----

struct DragCase {
    const char* name;
    bool snapOn;
    int snapUnit;
    // The snap row stored for snapUnit; the row picks the step size.
    int row;
    int primary, secondary;
    std::vector<double> path;  // degrees the finger passes, first the start
    double shown;              // degrees at the end
    std::vector<double> ticks; // degrees where a tick sounded
};

class DragSteps : public ::testing::TestWithParam<DragCase> {
protected:
    // Clears the global settings so the next case starts with none.
    void TearDown() override { gSettings = Value(); }
};

TEST_P(DragSteps, ShowAndTick) {
    const DragCase& c = GetParam();
    gSettings = Value::dictionary();
    gSettings.set(kSettingProtractorSnapEnable, Value(c.snapOn));
    gSettings.set(kSettingProtractorUnitToSnap, Value(c.snapUnit));
    gSettings.set(kSettingProtractorPrimaryUnit, Value(c.primary));
    gSettings.set(kSettingProtractorSecondaryUnit, Value(c.secondary));
    // Indexed by unit code. Index 3 repeats the degree key because unit 3 has no row key of its
    // own.
    const char* rowKeys[5] = {kSettingProtractorDegreeSnap, kSettingProtractorRadianSnap, kSettingProtractorGradianSnap,
                              kSettingProtractorDegreeSnap, kSettingProtractorRevolutionSnap};
    gSettings.set(rowKeys[c.snapUnit], Value(c.row));
    const ProtractorSnap snap = ProtractorSnap::fromSettings();
    // `last` is the reference angle. It only moves when a boundary is crossed, so slow moves
    // between boundaries accumulate.
    float last = degreesToRadians(static_cast<float>(c.path.front()));
    float shown = last;
    std::vector<double> ticks;
    for (size_t i = 1; i < c.path.size(); ++i) {
        // Clamped to the scale first, so -30 becomes 0 and 200 becomes 180.
        const float D = protractorClampAngle(degreesToRadians(static_cast<float>(c.path[i])));
        const ProtractorStep s = protractorDragStep(D, last, snap);
        if (s.crossed) {
            last = D;
            // Rounded to 0.1 degree so that float noise does not break the exact vector
            // comparison.
            ticks.push_back(std::round(radiansToDegrees(D) * 10) / 10);
        }
        if (s.show) shown = s.shown;
    }
    EXPECT_NEAR(radiansToDegrees(shown), c.shown, 1e-3);
    EXPECT_EQ(ticks, c.ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DragSteps,
    ::testing::Values(
        DragCase{"slow drag without snapping ticks past 45 and 50", false, 0, 0, 0, 1, {40, 42, 44, 46, 48, 51, 52}, 52, {46, 51}},
        DragCase{"one move over two boundaries ticks once", false, 0, 0, 0, 1, {40, 52}, 52, {52}},
        DragCase{"moving down ticks on the way down", false, 0, 0, 0, 1, {52, 49, 47, 44}, 44, {49, 44}},
        DragCase{"five degree snapping shows multiples of five", true, 0, 1, 0, 1, {40, 42, 44, 46, 48, 51, 52}, 50, {46, 51}},
        DragCase{"snapping without a boundary leaves the arm", true, 0, 1, 0, 1, {40, 41, 43}, 40, {}},
        DragCase{"gradian snap unit not shown: no snapping, a tick every 5 grad", true, 2, 2, 0, 1,
                 {40, 42, 44, 46, 48, 50}, 50, {42, 46, 50}},
        DragCase{"revolution rows snap by 1/12 turn", true, 4, 2, 0, 4, {10, 20, 29, 31, 50, 61}, 60, {31, 61}},
        DragCase{"revolution row 0 snaps by 1/36 turn", true, 4, 0, 4, 1, {11, 12, 21}, 20, {21}},
        DragCase{"radian snapping at 0.1", true, 1, 2, 0, 1, {0, 5, 6}, 5.7296, {6}},
        DragCase{"clamped at pi", false, 0, 0, 0, 1, {170, 200}, 180, {180}},
        DragCase{"clamped at 0", false, 0, 0, 0, 1, {10, -30}, 0, {0}},
        DragCase{"after a typed angle a one degree move does not jump", true, 0, 1, 0, 1, {45.6, 46.6}, 45.6, {}}),
    testsupport::nameFrom(&DragCase::name));

TEST(ProtractorDrag, AStaleReferenceThrowsTheArmToTheNextStep) {
    // The reference left at 110 while the arm shows 45.6 (a typed angle that did not move the
    // reference): the next move counts as a step passed on the way down, to 50.
    ProtractorSnap snap;
    // Set directly, bypassing the settings. The step is counted in the snap unit, here 5 degrees.
    snap.unit = 0;
    snap.active = true;
    snap.step = 5;
    const ProtractorStep s = protractorDragStep(degreesToRadians(46.6f), degreesToRadians(110), snap);
    EXPECT_TRUE(s.crossed);
    EXPECT_NEAR(radiansToDegrees(s.shown), 50, 1e-4);
}

// ---- Readouts ----

TEST(ProtractorReadout, PerUnit) {
    // Degrees and gradians show one decimal, and radians and revolutions show two. For example,
    // 2.9441972 rad is 168.69 degrees and reads "168.7".
    struct Case { float angle; int unit; const char* text; const char* symbol; };
    const Case cases[] = {
        {kPi / 2, 0, "90.0", "~"},     {kPi / 2, 1, "1.57", "rad"}, {kPi / 2, 2, "100.0", "grad"},
        {kPi / 2, 4, "0.25", "rev"},   {0, 0, "0.0", "~"},          {0, 2, "0.0", "grad"},
        {3.1415927f, 0, "180.0", "~"}, {3.1415927f, 1, "3.14", "rad"}, {3.1415927f, 4, "0.50", "rev"},
        {2.9441972f, 0, "168.7", "~"}, {2.9441972f, 1, "2.94", "rad"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protractorReadout(c.angle, c.unit), c.text) << c.angle << " in unit " << c.unit;
        EXPECT_EQ(protractorUnitSymbol(c.unit), c.symbol);
    }
}

TEST(ProtractorReadout, UnitCycleSkipsThree) {
    // Cycles through 0, 1, 2 and 4. The unused code 3 also moves on to 0.
    EXPECT_EQ(protractorNextUnit(0), 1);
    EXPECT_EQ(protractorNextUnit(1), 2);
    EXPECT_EQ(protractorNextUnit(2), 4);
    EXPECT_EQ(protractorNextUnit(4), 0);
    EXPECT_EQ(protractorNextUnit(3), 0);
}

// ---- Typed angles ----

std::string typed(int unit, std::vector<std::string> keys, std::string text = "90.0") {
    // The shared `first` flag lets only the first key replace the starting text "90.0".
    bool first = true;
    for (const std::string& k : keys) protractorAppendKey(unit, k, text, first);
    return text;
}

TEST(ProtractorEntry, Rules) {
    // In degrees, at most three digits go before the point and one after it. A leading point
    // becomes "0.", a leading zero is replaced, and a second point is ignored. Radians allow one
    // digit before the point and two after, revolutions three decimals, and gradians one.
    EXPECT_EQ(typed(0, {"1", "2", "3", "4"}), "123");
    EXPECT_EQ(typed(0, {"4", "5", ".", "6", "7"}), "45.6");
    EXPECT_EQ(typed(0, {"."}), "0.");
    EXPECT_EQ(typed(0, {"0", "7"}), "7");
    EXPECT_EQ(typed(0, {"1", ".", "."}), "1.");
    EXPECT_EQ(typed(1, {"3", "1"}), "3");        // one digit before the point in radians
    EXPECT_EQ(typed(1, {"3", ".", "1", "4", "1"}), "3.14");
    EXPECT_EQ(typed(4, {"0", ".", "1", "2", "5", "9"}), "0.125");
    EXPECT_EQ(typed(2, {"1", "9", "9", ".", "5", "5"}), "199.5");
}

TEST(ProtractorEntry, TypedValuesAreClampedPerUnit) {
    // Each unit is clamped to its half turn: 3.5 rad becomes 3.14, 0.75 rev becomes 0.5 (pi), 999
    // degrees becomes 180 and 250 grad becomes 200. Empty text and "0." both read as 0.
    EXPECT_FLOAT_EQ(protractorTypedAngle("3.5", 1), 3.14f);
    EXPECT_FLOAT_EQ(protractorTypedAngle("0.75", 4), revolutionsToRadians(0.5f));
    EXPECT_NEAR(protractorTypedAngle("0.75", 4), kPi, 1e-6);
    EXPECT_FLOAT_EQ(protractorTypedAngle("", 0), 0);
    EXPECT_FLOAT_EQ(protractorTypedAngle("999", 0), degreesToRadians(180));
    EXPECT_FLOAT_EQ(protractorTypedAngle("250", 2), gradiansToRadians(200));
    EXPECT_FLOAT_EQ(protractorTypedAngle("0.", 0), 0);
}

TEST(ProtractorEntry, TypedTextIsReadInTheCLocale) {
    // With a decimal comma set, the typed text is still parsed with a point and the readout still
    // prints one.
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma locale could be made";
    EXPECT_FLOAT_EQ(protractorTypedAngle("45.6", 0), degreesToRadians(45.6f));
    EXPECT_FLOAT_EQ(protractorTypedAngle("1.25", 1), 1.25f);
    EXPECT_EQ(protractorReadout(degreesToRadians(45.6f), 0), "45.6");
}

// ---- Stored settings ----

class StoredSettings : public ::testing::Test {
protected:
    void SetUp() override { gSettings = Value::dictionary(); }
    void TearDown() override { gSettings = Value(); }
};

TEST_F(StoredSettings, AnglesOutOfRangeOrNotFinite) {
    // NaN, infinity and non-numbers fall back to pi/2, and a missing value does too. -1 and 7 are
    // clamped to 0 and pi, and 1.0 is kept.
    const struct { Value stored; float read; } cases[] = {
        {Value(std::numeric_limits<double>::quiet_NaN()), kPi / 2},
        {Value(std::numeric_limits<double>::infinity()), kPi / 2},
        {Value(-1.0), 0},
        {Value(7.0), 3.1415927f},
        {Value("text"), kPi / 2},
        {Value(1.0), 1.0f},
    };
    for (const auto& c : cases) {
        gSettings.set(kProtractorLastAngle, c.stored);
        EXPECT_FLOAT_EQ(protractorStoredAngle(), c.read);
    }
    gSettings.set(kProtractorLastAngle, Value());
    EXPECT_FLOAT_EQ(protractorStoredAngle(), kPi / 2);
}

TEST_F(StoredSettings, UnitsAndRowsOutOfRangeReadAsDefaults) {
    // Out-of-range codes read as the defaults: primary unit 0, secondary unit 1 and snap unit 0.
    // Degree row 9 reads as row 0, whose step is 1 degree.
    gSettings.set(kSettingProtractorPrimaryUnit, Value(3));
    gSettings.set(kSettingProtractorSecondaryUnit, Value(17));
    gSettings.set(kSettingProtractorUnitToSnap, Value(-2));
    gSettings.set(kSettingProtractorDegreeSnap, Value(9));
    EXPECT_EQ(protractorStoredUnit(kSettingProtractorPrimaryUnit), 0);
    EXPECT_EQ(protractorStoredUnit(kSettingProtractorSecondaryUnit), 1);
    EXPECT_EQ(protractorStoredUnit(kSettingProtractorUnitToSnap), 0);
    EXPECT_EQ(protractorStoredSnapRow(0), 0);
    gSettings.set(kSettingProtractorSnapEnable, Value(true));
    const ProtractorSnap snap = ProtractorSnap::fromSettings();
    EXPECT_TRUE(snap.active);
    EXPECT_FLOAT_EQ(snap.step, 1);
    EXPECT_EQ(protractorStoredSnapRow(4), 0);  // no revolution row stored yet
}

}  // namespace
