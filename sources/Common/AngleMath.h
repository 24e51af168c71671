#pragma once
// Angle unit conversions. Angles are 32-bit floats; the arithmetic runs in 64 bits and is
// rounded to 32 bits once at the end, so readouts match to the last printed digit.

namespace anglemath {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.283185307179586;
}

// Angle unit codes shared by the instruments' unit settings and readouts.
enum AngleUnit : int {
    kAngleUnitDegree = 0,
    kAngleUnitRadian = 1,
    kAngleUnitGradian = 2,
    kAngleUnitSlope = 3,
    kAngleUnitRevolution = 4,
};

float radiansToDegrees(float x);
float degreesToRadians(float x);
float radiansToGradians(float x);
float gradiansToRadians(float x);
float radiansToRevolutions(float x);
float revolutionsToRadians(float x);
