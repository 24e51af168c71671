/*
 * Converts angles between radians and degrees, gradians or revolutions, widening each float to
 * double for the multiply and divide and rounding back once.
 */
#include "Common/AngleMath.h"

using namespace anglemath;

float radiansToDegrees(float x) { return static_cast<float>(static_cast<double>(x) * 180.0 / kPi); }
float degreesToRadians(float x) { return static_cast<float>(static_cast<double>(x) * kPi / 180.0); }
float radiansToGradians(float x) { return static_cast<float>(static_cast<double>(x) * 200.0 / kPi); }
float gradiansToRadians(float x) { return static_cast<float>(static_cast<double>(x) * kPi / 200.0); }
// Half a turn per pi: kPi radians gives 0.5 revolutions.
float radiansToRevolutions(float x) { return static_cast<float>(static_cast<double>(x) * 0.5 / kPi); }
float revolutionsToRadians(float x) { return static_cast<float>(static_cast<double>(x) * kPi * 2.0); }
