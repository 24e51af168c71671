/*
 * Maps a unit index to one row of a fixed table holding its name, its factor from kilopascals and
 * its dial scale. Any index outside the table reads as kDefaultUnit's row, so every lookup returns
 * a valid row.
 */
#include "field/Barometer/BarometerUnits.h"

#include <algorithm>
#include <cmath>

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/NumberFormat.h"

namespace BarometerUnits {
namespace {
struct UnitRow {
    const char* name;
    float factor;
    Scale scale;
};
const UnitRow kUnits[kUnitCount] = {
    {"hPa", 10.0f, {960.0f, 10.0f, 12, "%.0f"}},
    {"mbar", 10.0f, {960.0f, 10.0f, 12, "%.0f"}},
    {"mmHg", 7.500617f, {720.0f, 10.0f, 10, "%.0f"}},
    {"Torr", 7.500617f, {720.0f, 10.0f, 10, "%.0f"}},
    {"psi", 0.14503789f, {13.0f, 0.5f, 6, "%.1f"}},
    {"atm", 0.009869233f, {0.9f, 0.02f, 10, "%.2f"}},
    {"inHg", 0.2953f, {28.0f, 0.5f, 8, "%.1f"}},
};

const UnitRow& row(int unit) { return kUnits[unit >= 0 && unit < kUnitCount ? unit : kDefaultUnit]; }
}  // namespace

int storedUnit() {
    const Value& v = gSettings[kSettingBarometerUnit];
    // Numbers and strings are both read through doubleValue and truncated, so 2.7 gives 2. NaN,
    // negative values and values of kUnitCount or more fall back to the default.
    if (!v.isNumber() && !v.isString()) return kDefaultUnit;
    const double d = v.doubleValue();
    if (!std::isfinite(d) || d < 0 || d >= kUnitCount) return kDefaultUnit;
    return static_cast<int>(d);
}

// Wraps from the last unit to 0; any invalid index also gives 0.
int nextUnit(int unit) { return unit >= 0 && unit < kUnitCount - 1 ? unit + 1 : 0; }

const char* name(int unit) { return row(unit).name; }
float factor(int unit) { return row(unit).factor; }
Scale scale(int unit) { return row(unit).scale; }
float low(int unit) { return row(unit).scale.start; }
float high(int unit) {
    const Scale s = row(unit).scale;
    // The scale's top value; for hPa, 960 + 12 × 10 gives 1080.
    return s.start + static_cast<float>(s.intervals) * s.step;
}

float nativePressure(float kPa, int unit) { return kPa * factor(unit); }

std::string readout(float kPa, int unit) {
    // The negated test also catches NaN, along with zero and negative pressures.
    if (!(kPa > 0)) return "N/A";
    // Unit 5 (atm) gets three decimals; every other unit gets two.
    return NumberFormat::decimal(nativePressure(kPa, unit), unit == 5 ? 3 : 2);
}

float handAngle(float native, int unit) {
    const float lo = low(unit), hi = high(unit);
    const float mid = (lo + hi) / 2;
    const float v = std::isnan(native) ? lo : std::clamp(native, lo, hi);
    // Maps the scale onto ±120 degrees about its middle. For hPa the middle is 1020, so 1080 gives
    // 120. NaN reads as the low end (-120), and values outside the scale are clamped to it.
    return 120.0f / (hi - mid) * (v - mid);
}

}  // namespace BarometerUnits
