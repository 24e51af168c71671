#pragma once
// The barometer's seven units: the factor from kilopascals, the dial's scale, the readout's
// format and the hand's angle. Pure functions, so the face, the screen and the tests share them.
#include <string>

namespace BarometerUnits {

inline constexpr int kUnitCount = 7;  // 0 hPa, 1 mbar, 2 mmHg, 3 Torr, 4 psi, 5 atm, 6 inHg
inline constexpr int kDefaultUnit = 1;

// kSettingBarometerUnit; a stored value outside 0..6 (or no number) reads as the default.
int storedUnit();
// The unit after `unit` on a tap: 0 after 6.
int nextUnit(int unit);

// "hPa", "mbar", "mmHg", "Torr", "psi", "atm", "inHg" (the default unit's name out of range).
const char* name(int unit);
// Single-precision factor per kilopascal.
float factor(int unit);

// The dial: the value at major tick i is start + i x step, i = 0..intervals.
struct Scale {
    float start;
    float step;
    int intervals;
    const char* valueFormat;  // the dial's numbers
};
Scale scale(int unit);
float low(int unit);   // the scale's first value (the hand at -120 degrees)
float high(int unit);  // its last value (+120 degrees)

// The pressure in the unit: kPa x factor, in single precision (negative while there is none).
float nativePressure(float kPa, int unit);
// The LED readout: "%.3f" for atm, "%.2f" otherwise, in the C locale; "N/A" unless kPa > 0.
std::string readout(float kPa, int unit);
// Degrees of the hand for a value in the unit: -120 at the scale's start, 0 at its middle,
// +120 at its end; values outside (and a missing one) stop at the ends.
float handAngle(float native, int unit);

}  // namespace BarometerUnits
