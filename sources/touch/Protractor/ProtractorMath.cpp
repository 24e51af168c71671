/*
 * Pure angle arithmetic for the protractor view. Touch points become clamped angles about the
 * pivot, and stored settings are read back through range checks so every table index stays valid.
 * A drag is judged in the snap unit to decide when a step boundary is passed and which angle to
 * show. The keypad rules limit digits per unit, and protractorTypedAngle turns the typed text back
 * into a clamped radian angle. Unit codes are 0, 1, 2 and 4, and any other code takes each
 * switch's default branch.
 */
#include "touch/Protractor/ProtractorMath.h"

#include <algorithm>
#include <cmath>

#include "Common/AngleMath.h"
#include "Common/Converter.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/NumberFormat.h"

// dx is positive left of the pivot, so the baseline's left side gives 0 and its right side gives
// pi. Example: W 480, H 320, p (140, 220) gives dx 100 and up 100, and atan2 gives pi/4.
std::optional<float> protractorAngleOfPoint(Point p, double W, double H) {
    const double dx = W / 2 - p.x;
    const double up = H - p.y;
    // The plain arc tangent of a ratio divides by zero above the pivot and gives nothing at it;
    // the two-argument one gives every direction, and the pivot itself is left out.
    if (std::hypot(dx, up) < kProtractorPivotDeadZone) return std::nullopt;
    const double dy = up > 0 ? up : 0.0;  // not -0.0: that would read as -pi on the right
    return protractorClampAngle(static_cast<float>(std::atan2(dy, dx)));
}

// Non-finite input becomes pi/2, the upright arm. Anything at or below zero, -0.0 included,
// becomes exactly 0.
float protractorClampAngle(float a) {
    if (!std::isfinite(a)) return kProtractorPi / 2;
    if (a <= 0) return 0;
    if (a > kProtractorPi) return kProtractorPi;
    return a;
}

bool protractorIsUnit(int code) {
    return code == kAngleUnitDegree || code == kAngleUnitRadian || code == kAngleUnitGradian ||
           code == kAngleUnitRevolution;
}

int protractorNextUnit(int code) {
    switch (code) {
    case kAngleUnitDegree: return kAngleUnitRadian;
    case kAngleUnitRadian: return kAngleUnitGradian;
    case kAngleUnitGradian: return kAngleUnitRevolution;
    default: return kAngleUnitDegree;
    }
}

std::string protractorUnitSymbol(int unit) {
    switch (unit) {
    case kAngleUnitRadian: return "rad";
    case kAngleUnitGradian: return "grad";
    case kAngleUnitRevolution: return "rev";
    default: return "~";
    }
}

std::string protractorReadout(float radians, int unit) {
    switch (unit) {
    case kAngleUnitRadian: return stringWithFormat("%.2f", static_cast<double>(radians));
    case kAngleUnitGradian: return Converter::getGradFromRadian(radians);
    case kAngleUnitRevolution: return Converter::getRevolutionFromRadian(radians);
    default: return Converter::getDegreeFromRadian(radians);
    }
}

float protractorToUnit(float radians, int unit) {
    switch (unit) {
    case kAngleUnitDegree: return radiansToDegrees(radians);
    case kAngleUnitGradian: return radiansToGradians(radians);
    case kAngleUnitRevolution: return radiansToRevolutions(radians);
    default: return radians;
    }
}

float protractorFromUnit(float value, int unit) {
    switch (unit) {
    case kAngleUnitDegree: return degreesToRadians(value);
    case kAngleUnitGradian: return gradiansToRadians(value);
    case kAngleUnitRevolution: return revolutionsToRadians(value);
    default: return value;
    }
}

int protractorStoredUnit(const char* key) {
    const Value& v = gSettings[key];
    const long long code = v.isNumber() ? v.longLongValue() : -1;
    // The range check runs before the cast, so a huge stored number cannot narrow into a
    // valid-looking code. Code 3 passes the range test but fails protractorIsUnit. The default is
    // radian for the secondary row and degree for every other key.
    if (code >= 0 && code <= 4 && protractorIsUnit(static_cast<int>(code))) return static_cast<int>(code);
    return std::string(key) == kSettingProtractorSecondaryUnit ? kAngleUnitRadian : kAngleUnitDegree;
}

float protractorStoredAngle() {
    const Value& v = gSettings[kProtractorLastAngle];
    if (!v.isNumber()) return kProtractorPi / 2;
    const double a = v.doubleValue();
    if (!std::isfinite(a)) return kProtractorPi / 2;
    // The value is clamped as a double first, so a value beyond float range cannot become infinity
    // on conversion. protractorClampAngle then turns a clamped -0.0 into 0.
    return protractorClampAngle(static_cast<float>(std::clamp(a, 0.0, static_cast<double>(kProtractorPi))));
}

namespace {
const char* snapRowKey(int unit) {
    switch (unit) {
    case kAngleUnitRadian: return kSettingProtractorRadianSnap;
    case kAngleUnitGradian: return kSettingProtractorGradianSnap;
    case kAngleUnitRevolution: return kSettingProtractorRevolutionSnap;
    default: return kSettingProtractorDegreeSnap;
    }
}
}  // namespace

int protractorStoredSnapRow(int unit) {
    const Value& v = gSettings[snapRowKey(unit)];
    const long long row = v.isNumber() ? v.longLongValue() : 0;
    // A non-number or a row outside 0..2 reads as row 0, the finest step of the unit.
    return row >= 0 && row <= 2 ? static_cast<int>(row) : 0;
}

float ProtractorSnap::stepFor(int unit, int row, bool active) {
    // Rows are indexed by unit code, so row 3 fills the gap left by the missing code 3. The
    // columns are the three step rows, finest first.
    static const float kSteps[5][3] = {
        {1.0f, 5.0f, 10.0f},
        {0.01f, 0.05f, 0.1f},
        {1.0f, 5.0f, 10.0f},
        {5.0f, 5.0f, 5.0f},  // no unit 3: read as degrees
        {1.0f / 36, 1.0f / 18, 1.0f / 12},
    };
    // With snapping off, the step still sets how often a drag ticks: every 5 degrees or gradians,
    // every 0.01 radian or every 1/36 revolution.
    static const float kInactive[5] = {5.0f, 0.01f, 5.0f, 5.0f, 1.0f / 36};
    if (!protractorIsUnit(unit)) unit = kAngleUnitDegree;
    if (!active) return kInactive[unit];
    return kSteps[unit][row >= 0 && row <= 2 ? row : 0];
}

ProtractorSnap ProtractorSnap::fromSettings() {
    ProtractorSnap s;
    s.unit = protractorStoredUnit(kSettingProtractorUnitToSnap);
    const int primary = protractorStoredUnit(kSettingProtractorPrimaryUnit);
    const int secondary = protractorStoredUnit(kSettingProtractorSecondaryUnit);
    // Snapping counts only when the snap unit is shown in one of the two rows; otherwise that
    // unit's inactive step is used.
    s.active = gSettings[kSettingProtractorSnapEnable].boolValue() && (s.unit == primary || s.unit == secondary);
    s.step = stepFor(s.unit, protractorStoredSnapRow(s.unit), s.active);
    return s;
}

// Works in the snap unit. Moving up, the boundary is the step multiple at or below the finger;
// moving down, it is the one at or above. Example with 5-degree steps and the finger at 16.3: a
// reference of 12 gives boundary 15 and a crossing, while a reference of 15.5 gives the same
// boundary but no crossing. An equal reference never crosses.
ProtractorStep protractorDragStep(float angle, float lastAngle, const ProtractorSnap& snap) {
    ProtractorStep r;
    const float D = protractorClampAngle(angle);
    const float o = protractorToUnit(D, snap.unit);
    const float t = protractorToUnit(lastAngle, snap.unit);
    const float s = snap.step;
    float L = o;
    if (t < o) {
        L = s * std::floor(o / s);
        r.crossed = t < L;
    } else if (t > o) {
        L = s * std::ceil(o / s);
        r.crossed = t > L;
    }
    // With snapping, the boundary is shown and only when crossed, so the arm jumps from step to
    // step. Without it, every move shows the finger's angle and crossings only drive the tick.
    if (snap.active) {
        r.show = r.crossed;
        r.shown = protractorClampAngle(protractorFromUnit(L, snap.unit));
    } else {
        r.show = true;
        r.shown = D;
    }
    return r;
}

int protractorIntegerDigits(int unit) {
    return unit == kAngleUnitDegree || unit == kAngleUnitGradian ? 3 : 1;
}

int protractorDecimalDigits(int unit) {
    switch (unit) {
    case kAngleUnitRadian: return 2;
    case kAngleUnitRevolution: return 3;
    default: return 1;
    }
}

void protractorAppendKey(int unit, const std::string& key, std::string& text, bool& firstInput) {
    // An empty key changes nothing, not even firstInput. The point is searched for after the
    // first-input clear, so a fresh entry is checked against empty text.
    if (key.empty()) return;
    if (firstInput) text.clear();
    const size_t dot = text.find('.');
    if (key == ".") {
        if (text.empty()) {
            text = "0.";
        } else if (dot != std::string::npos) {
            return;
        } else {
            text += ".";
        }
        firstInput = false;
        return;
    }
    if (key.size() != 1 || key[0] < '0' || key[0] > '9') return;
    // A lone zero is replaced rather than extended, so leading zeros never build up.
    if (text == "0") {
        text = key;
        firstInput = false;
        return;
    }
    // In degrees, "180" takes no fourth digit and "18.5" takes no second decimal. In radians, a
    // digit after "3" is refused until the point is typed.
    if (!text.empty()) {
        if (dot != std::string::npos) {
            if (static_cast<int>(text.size() - dot - 1) >= protractorDecimalDigits(unit)) return;
        } else if (static_cast<int>(text.size()) >= protractorIntegerDigits(unit)) {
            return;
        }
    }
    text += key;
    firstInput = false;
}

float protractorTypedAngle(const std::string& text, int unit) {
    size_t end = 0;
    bool point = false;
    // Reads the longest prefix of digits with at most one point. So "12.5.3" parses as 12.5, and a
    // text with no leading digit or point gives 0.
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || (text[end] == '.' && !point))) {
        point = point || text[end] == '.';
        ++end;
    }
    const std::optional<double> parsed = end ? NumberFormat::parse(text.substr(0, end)) : std::nullopt;
    const float v = parsed && std::isfinite(*parsed) ? static_cast<float>(*parsed) : 0.0f;
    switch (unit) {
    // Radians clamp to 3.14, the largest two-decimal value not above pi. Likewise, gradian 250
    // clamps to 200 and gives pi.
    case kAngleUnitRadian: return std::clamp(v, 0.0f, 3.14f);
    case kAngleUnitGradian: return gradiansToRadians(std::clamp(v, 0.0f, 200.0f));
    case kAngleUnitRevolution: return revolutionsToRadians(std::clamp(v, 0.0f, 0.5f));
    default: return degreesToRadians(std::clamp(v, 0.0f, 180.0f));
    }
}
