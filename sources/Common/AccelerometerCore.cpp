/*
 * Stateless angle helpers that take and return float but compute in double against the anglemath
 * constants.
 */
#include "Common/AccelerometerCore.h"

#include <cmath>

#include "Common/AngleMath.h"

using namespace anglemath;

float AccelerometerCore::validateAngle(float x) {
    if (x < 0) {
        // For x < 0, this is 3π/2 - x less one turn. x = -π/4 gives -π/4, which the wrap raises to
        // 7π/4, the same as 3π/2 + π/4.
        float y = static_cast<float>(-kHalfPi - static_cast<double>(x));
        if (y < 0) return static_cast<float>(static_cast<double>(y) + kTwoPi);
        return y;
    }
    if (x > 0) return static_cast<float>(kThreeHalfPi - static_cast<double>(x));
    return x;
}

float AccelerometerCore::to180(float x) {
    if (static_cast<double>(x) > kPi) return static_cast<float>(static_cast<double>(x) - kTwoPi);
    return x;
}

float AccelerometerCore::reverseAngle(float x) { return static_cast<float>(kTwoPi - static_cast<double>(x)); }

float AccelerometerCore::rotateAngle(float x, int orientation) {
    const double d = x;
    switch (orientation) {
    case 1:
        return x;
    case 2:
        return static_cast<float>(d >= 0 ? d - kPi : d + kPi);
    case 3:
        // Landscape subtracts π/2, but values in [-π, -π/2] get 3π/2 added instead. -3π/4 becomes
        // 3π/4.
        return static_cast<float>((d >= -kPi && d <= -kHalfPi) ? d + kThreeHalfPi : d - kHalfPi);
    case 4:
        return static_cast<float>((d >= kHalfPi && d <= kPi) ? d - kThreeHalfPi : d + kHalfPi);
    default:
        return 0.0f;
    }
}

float AccelerometerCore::rotate360Angle(float a, float d) {
    float diff = static_cast<float>(static_cast<double>(a) - static_cast<double>(d));
    if (diff < 0) diff = static_cast<float>(static_cast<double>(diff) + kTwoPi);
    const double turns = std::floor(static_cast<double>(diff) / kTwoPi);
    // A NaN or infinite difference has no turn count; keep it as it is rather than
    // converting a non-finite value to an integer.
    if (!std::isfinite(turns)) return diff;
    const int k = static_cast<int>(turns);
    // Removes k whole turns. For a = 7 and d = 0.5, diff is 6.5, k = 1, and the result is about
    // 0.217.
    return static_cast<float>(static_cast<double>(diff) + static_cast<double>(2 * k) * -kPi);
}

float AccelerometerCore::flipAngle(float x) { return -x; }
