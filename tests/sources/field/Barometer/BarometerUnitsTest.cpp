// The barometer's units: readout texts and hand angles at standard pressure in all seven units,
// the hand's stops, the dial's scales, and the stored unit read defensively.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "field/Barometer/BarometerUnits.h"
#include "support/TestNames.h"

namespace {

// One row per unit: the unit id, its name, the readout at 101.325 kPa and the hand angle there.
struct UnitCase {
    int unit;
    const char* name;
    const char* text;  // at 101.325 kPa
    float angle;       // degrees
};

class StandardPressure : public ::testing::TestWithParam<UnitCase> {};

TEST_P(StandardPressure, ReadsAndPointsAsTheDialSays) {
    const UnitCase& c = GetParam();
    EXPECT_STREQ(BarometerUnits::name(c.unit), c.name);
    EXPECT_EQ(BarometerUnits::readout(101.325f, c.unit), c.text);
    // The conversion out of kPa comes first, because handAngle works on the unit's own value. For
    // psi, 14.696 on a 13–16 scale at 80 degrees per psi gives -120 + 1.696 × 80 ≈ 15.68.
    const float native = BarometerUnits::nativePressure(101.325f, c.unit);
    EXPECT_NEAR(BarometerUnits::handAngle(native, c.unit), c.angle, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Units, StandardPressure,
                         ::testing::Values(UnitCase{0, "hPa", "1013.25", -13.5f}, UnitCase{1, "mbar", "1013.25", -13.5f},
                                           UnitCase{2, "mmHg", "760.00", -24.0f}, UnitCase{3, "Torr", "760.00", -24.0f},
                                           UnitCase{4, "psi", "14.70", 15.68f}, UnitCase{5, "atm", "1.000", 0.0f},
                                           UnitCase{6, "inHg", "29.92", -4.72f}),
                         testsupport::nameFrom(&UnitCase::name));

TEST(BarometerUnits, TheHandStopsAtTheScalesEndsAndAMissingValueReadsNA) {
    for (int unit = 0; unit < BarometerUnits::kUnitCount; ++unit) {
        SCOPED_TRACE(BarometerUnits::name(unit));
        // Far outside the dial the readout still shows the value; the hand stops.
        EXPECT_FLOAT_EQ(BarometerUnits::handAngle(BarometerUnits::nativePressure(50.0f, unit), unit), -120);
        EXPECT_FLOAT_EQ(BarometerUnits::handAngle(BarometerUnits::nativePressure(150.0f, unit), unit), 120);
        EXPECT_NE(BarometerUnits::readout(150.0f, unit), "N/A");
        EXPECT_FLOAT_EQ(BarometerUnits::handAngle(BarometerUnits::nativePressure(-1.0f, unit), unit), -120);
        EXPECT_FLOAT_EQ(BarometerUnits::handAngle(NAN, unit), -120);
        EXPECT_FLOAT_EQ(BarometerUnits::handAngle(BarometerUnits::low(unit), unit), -120);
        EXPECT_FLOAT_EQ(BarometerUnits::handAngle(BarometerUnits::high(unit), unit), 120);
        EXPECT_EQ(BarometerUnits::readout(-1.0f, unit), "N/A");
        EXPECT_EQ(BarometerUnits::readout(0.0f, unit), "N/A");
    }
    EXPECT_EQ(BarometerUnits::readout(150.0f, 0), "1500.00");
}

TEST(BarometerUnits, ScalesEndWhereTheHandStops) {
    struct Case { int unit; float lo, hi; int intervals; };
    for (const Case& c : {Case{0, 960, 1080, 12}, Case{1, 960, 1080, 12}, Case{2, 720, 820, 10}, Case{3, 720, 820, 10},
                          Case{4, 13, 16, 6}, Case{5, 0.9f, 1.1f, 10}, Case{6, 28, 32, 8}}) {
        SCOPED_TRACE(c.unit);
        EXPECT_FLOAT_EQ(BarometerUnits::low(c.unit), c.lo);
        // The high end gets a tolerance because ends such as 1.1 atm are not exact in float. For
        // example, hPa spans 120 hPa in 12 intervals of 10.
        EXPECT_NEAR(BarometerUnits::high(c.unit), c.hi, 1e-5);
        EXPECT_EQ(BarometerUnits::scale(c.unit).intervals, c.intervals);
    }
}

TEST(BarometerUnits, TapsStepThroughTheSevenAndBack) {
    int unit = 0;
    std::string seen;
    // Eight steps visit all seven units and wrap from inHg back to hPa.
    for (int i = 0; i < 8; ++i) {
        seen += std::string(BarometerUnits::name(unit)) + " ";
        unit = BarometerUnits::nextUnit(unit);
    }
    EXPECT_EQ(seen, "hPa mbar mmHg Torr psi atm inHg hPa ");
}

TEST(BarometerUnits, AStoredUnitOutsideTheListReadsAsTheDefault) {
    struct Case { const char* what; Value stored; int unit; };
    const Case cases[] = {
        {"missing", Value(), 1},           {"first", Value(0), 0},        {"last", Value(6), 6},
        {"one past the list", Value(7), 1}, {"negative", Value(-1), 1},   {"huge", Value(1e30), 1},
        {"not a number", Value(NAN), 1},    {"a real", Value(2.0), 2},    {"a numeric string", Value("3"), 3},
        {"a dictionary", Value::dictionary(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSettings.set(kSettingBarometerUnit, c.stored);
        EXPECT_EQ(BarometerUnits::storedUnit(), c.unit);
        EXPECT_STREQ(BarometerUnits::name(BarometerUnits::storedUnit()), BarometerUnits::name(c.unit));
    }
    // gSettings is global, so the default is written back for the tests that follow.
    gSettings.set(kSettingBarometerUnit, Value(1));
}

}  // namespace
