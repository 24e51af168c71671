/*
 * Checks the angle helpers of AccelerometerCore, the Converter readout formatters and the unit
 * conversions against fixed values. Most cases run through two parameterised tables: each row
 * names a helper and gives the exact text its 32-bit result must print as, so a change in rounding
 * shows up as a differing digit. The remaining tests sweep inputs to check result ranges, and
 * cover NaN, negative zero and the sign-dependent rounding at ±π.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "Common/AccelerometerCore.h"
#include "Common/AngleMath.h"
#include "Common/Converter.h"
#include "platform/foundation/Value.h"
#include "tests/support/TestNames.h"

namespace {

// The nearest 32-bit value to π, used both as an input and as the bound in the range checks.
constexpr float kPiF = 3.14159265f;

// Goes through double and prints seven decimals, so the table compares printed text rather than
// floats under a tolerance.
std::string seven(float v) { return stringWithFormat("%.7f", static_cast<double>(v)); }

// One row of the angle table; fn takes two floats even for one-argument helpers, so every helper
// fits one function-pointer type.
struct AngleCase {
    const char* what;
    float (*fn)(float, float);
    float a, b;
    const char* expected;  // "%.7f" of the 32-bit result
};

// Adapters to the shared signature: the second argument is ignored except by rotate, which
// truncates it to an orientation number, and rotate360, which passes it on.
float validate(float x, float) { return AccelerometerCore::validateAngle(x); }
float to180OfValidate(float x, float) { return AccelerometerCore::to180(AccelerometerCore::validateAngle(x)); }
float rotate(float x, float o) { return AccelerometerCore::rotateAngle(x, static_cast<int>(o)); }
float rotate360(float a, float d) { return AccelerometerCore::rotate360Angle(a, d); }
float to180(float x, float) { return AccelerometerCore::to180(x); }
float reverse(float x, float) { return AccelerometerCore::reverseAngle(x); }

// Lets gtest print a failing row as its helper name and inputs instead of raw bytes.
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.what << "(" << c.a << ", " << c.b << ")"; }

class AngleTable : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleTable, MatchesToTheLastPrintedDigit) {
    const AngleCase& c = GetParam();
    EXPECT_EQ(seven(c.fn(c.a, c.b)), c.expected) << c.what << "(" << c.a << ", " << c.b << ")";
}

// The expected values read as follows. validateAngle gives 3π/2 minus a nonzero input (1.0 →
// 4.7123890 − 1 = 3.7123890) and 0 for 0. to180 wraps into a half turn (4.0 − 2π = −2.2831852).
// rotateAngle keeps the angle for orientation 1, adds π for 2, subtracts π/2 for 3 and adds π/2
// for 4, each wrapped, and gives 0 for 0 and 5. rotate360Angle gives a − d wrapped into one turn
// (0.5 − 1.0 + 2π = 5.7831855). reverseAngle gives 2π − x.
INSTANTIATE_TEST_SUITE_P(
    AccelerometerCore, AngleTable,
    ::testing::Values(
        AngleCase{"validateAngle", validate, 0.0f, 0, "0.0000000"},
        AngleCase{"validateAngle", validate, 1.0f, 0, "3.7123890"},
        AngleCase{"validateAngle", validate, -1.0f, 0, "5.7123890"},
        AngleCase{"validateAngle", validate, kPiF, 0, "1.5707963"},
        AngleCase{"validateAngle", validate, -kPiF, 0, "1.5707964"},
        AngleCase{"to180(validateAngle)", to180OfValidate, 0.001f, 0, "-1.5717963"},
        AngleCase{"to180(validateAngle)", to180OfValidate, -0.001f, 0, "-1.5697964"},
        AngleCase{"to180", to180, 4.0f, 0, "-2.2831852"},
        AngleCase{"to180", to180, 1.0f, 0, "1.0000000"},
        AngleCase{"rotateAngle", rotate, -2.0f, 3, "2.7123890"},
        AngleCase{"rotateAngle", rotate, 1.0f, 3, "-0.5707963"},
        AngleCase{"rotateAngle", rotate, 2.0f, 4, "-2.7123890"},
        AngleCase{"rotateAngle", rotate, -1.0f, 4, "0.5707963"},
        AngleCase{"rotateAngle", rotate, 1.0f, 2, "-2.1415927"},
        AngleCase{"rotateAngle", rotate, -1.0f, 2, "2.1415927"},
        AngleCase{"rotateAngle", rotate, 0.7f, 1, "0.7000000"},
        AngleCase{"rotateAngle", rotate, 0.5f, 5, "0.0000000"},
        AngleCase{"rotateAngle", rotate, 0.5f, 0, "0.0000000"},
        AngleCase{"rotate360Angle", rotate360, 0.5f, 1.0f, "5.7831855"},
        AngleCase{"rotate360Angle", rotate360, -7.0f, 0.0f, "5.5663705"},
        AngleCase{"rotate360Angle", rotate360, 7.0f, 0.0f, "0.7168147"},
        AngleCase{"rotate360Angle", rotate360, 0.0f, 0.0f, "0.0000000"},
        AngleCase{"rotate360Angle", rotate360, -20.0f, 0.0f, "5.1327410"},
        AngleCase{"reverseAngle", reverse, 1.0f, 0, "5.2831855"}),
    [](const ::testing::TestParamInfo<AngleCase>& info) {
        // Names each case by its helper and inputs printed with %g, for example "validateAngle 1
        // 0", passed through testsupport::testName.
        const AngleCase& c = info.param;
        return testsupport::testName(stringWithFormat("%s %g %g", c.what, static_cast<double>(c.a), static_cast<double>(c.b)));
    });

TEST(AccelerometerCore, ValidateOfPiHalfIsRoundedTheSameForBothSigns) {
    // π and -π point the same way; the negative branch rounds an intermediate to 32 bits.
    EXPECT_FLOAT_EQ(AccelerometerCore::validateAngle(-kPiF), 1.5707964f);
    // The comparison with π runs in 64 bits: the 32-bit π lies above it and wraps.
    EXPECT_EQ(AccelerometerCore::to180(3.1415925f), 3.1415925f);
    EXPECT_LT(AccelerometerCore::to180(kPiF), 0.0f);
}

// Exact negation turns 0 into negative zero, which only signbit can tell apart from 0.
TEST(AccelerometerCore, FlipIsExactNegation) {
    EXPECT_TRUE(std::signbit(AccelerometerCore::flipAngle(0.0f)));
    EXPECT_EQ(AccelerometerCore::flipAngle(1.25f), -1.25f);
}

TEST(AccelerometerCore, Rotate360StaysInOneTurnAndSurvivesNaN) {
    // About 217 inputs from −40 to 40 in float steps of 0.37, each with a nonzero offset; every
    // result must fall within one turn.
    for (float a = -40.0f; a <= 40.0f; a += 0.37f) {
        float r = AccelerometerCore::rotate360Angle(a, 0.3f);
        EXPECT_GE(r, 0.0f) << a;
        EXPECT_LE(r, static_cast<float>(anglemath::kTwoPi)) << a;
    }
    // A NaN input must come back as NaN.
    EXPECT_TRUE(std::isnan(AccelerometerCore::rotate360Angle(std::numeric_limits<float>::quiet_NaN(), 0.0f)));
}

TEST(AccelerometerCore, RotationResultsStayWithinHalfTurn) {
    // Covers the three orientations that shift the angle, with inputs just inside ±π; the 1e-6
    // margin allows for float error at the bounds.
    for (int o = 2; o <= 4; ++o)
        for (float x = -3.1415925f; x <= 3.1415925f; x += 0.01f) {
            float r = AccelerometerCore::rotateAngle(x, o);
            EXPECT_GE(r, -kPiF - 1e-6f);
            EXPECT_LE(r, kPiF + 1e-6f);
        }
}

struct TextCase {
    std::string (*fn)(float);
    float x;
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.x << " -> " << c.expected; }

class ConverterTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConverterTable, FormatsReadouts) {
    const TextCase& c = GetParam();
    EXPECT_EQ(c.fn(c.x), c.expected) << c.x;
}

// The rows fix rounding and sign. Degree, radian, grad and slope print one decimal and drop the
// sign of a value that rounds to zero (−0.0001 → "0.0"). Revolutions print two decimals and keep
// it (−0.001 → "-0.00"). NaN degrees print "0.0", and slope 0.5 gives 100·tan 0.5 = 54.63 →
// "54.6".
INSTANTIATE_TEST_SUITE_P(
    Converter, ConverterTable,
    ::testing::Values(TextCase{Converter::getDegreeFromRadian, -0.0001f, "0.0"},
                      TextCase{Converter::getDegreeFromRadian, 0.5f, "28.6"},
                      TextCase{Converter::getDegreeFromRadian, -0.5f, "-28.6"},
                      TextCase{Converter::getDegreeFromRadian, 0.0f, "0.0"},
                      TextCase{Converter::getDegreeFromRadian, std::numeric_limits<float>::quiet_NaN(), "0.0"},
                      TextCase{Converter::getRadianFromRadian, -0.04f, "0.0"},
                      TextCase{Converter::getRadianFromRadian, 1.26f, "1.3"},
                      TextCase{Converter::getGradFromRadian, 0.5f, "31.8"},
                      TextCase{Converter::getGradFromRadian, -0.0001f, "0.0"},
                      TextCase{Converter::getSlopeFromRadian, 0.5f, "54.6"},
                      TextCase{Converter::getSlopeFromRadian, -0.0001f, "0.0"},
                      TextCase{Converter::getRevolutionFromRadian, -0.001f, "-0.00"},
                      TextCase{Converter::getRevolutionFromRadian, 3.1415927f, "0.50"},
                      TextCase{Converter::getRevolutionFromRadian, 0.0f, "0.00"}),
    [](const ::testing::TestParamInfo<TextCase>& info) {
        const TextCase& c = info.param;
        // Finds the unit's name by comparing function pointers; any formatter not listed falls
        // through to "Revolution".
        const char* unit = c.fn == Converter::getDegreeFromRadian   ? "Degree"
                           : c.fn == Converter::getRadianFromRadian ? "Radian"
                           : c.fn == Converter::getGradFromRadian   ? "Grad"
                           : c.fn == Converter::getSlopeFromRadian  ? "Slope"
                                                                    : "Revolution";
        return testsupport::testName(stringWithFormat("%s %g", unit, static_cast<double>(c.x)));
    });

// Seven printed decimals where the float result must match exactly; EXPECT_FLOAT_EQ, which allows
// four ulps, where a round trip lands near π or 0.5.
TEST(AngleConversions, ComputeInSixtyFourBits) {
    EXPECT_EQ(seven(radiansToDegrees(1.0f)), "57.2957802");
    EXPECT_EQ(degreesToRadians(90.0f), 1.5707964f);
    EXPECT_EQ(seven(radiansToGradians(1.0f)), "63.6619759");
    EXPECT_FLOAT_EQ(gradiansToRadians(200.0f), kPiF);
    EXPECT_FLOAT_EQ(radiansToRevolutions(kPiF), 0.5f);
    EXPECT_FLOAT_EQ(revolutionsToRadians(0.5f), kPiF);
}

// For the same inputs, the expected texts equal the table rows above, so textForUnit must pick the
// formatter that matches each unit constant.
TEST(Converter, TextForUnitPicksTheFormatter) {
    EXPECT_EQ(Converter::textForUnit(0.5f, kAngleUnitDegree), "28.6");
    EXPECT_EQ(Converter::textForUnit(0.5f, kAngleUnitSlope), "54.6");
    EXPECT_EQ(Converter::textForUnit(3.1415927f, kAngleUnitRevolution), "0.50");
}

}  // namespace
