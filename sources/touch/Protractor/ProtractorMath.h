#pragma once
// The protractor's arithmetic, free of views: the angle of a touch about the pivot, the drag
// step with its snapping and ticks, the readout texts, the keypad's entry rules and the typed
// angle, and the stored settings read so that nothing out of range reaches a table.
//
// Angles are 32-bit float radians in [0, pi]: 0 on the left end of the baseline, pi/2 straight
// up, pi on the right end.
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"

inline constexpr float kProtractorPi = 3.1415927f;  // pi as a float: the arm's far end

// A touch this close to the pivot (points) has no usable direction.
inline constexpr double kProtractorPivotDeadZone = 1.0;

// The angle of a point of the content view (width W, height H) about the pivot (W / 2, H);
// points below the baseline count as on it. None within the dead zone of the pivot.
std::optional<float> protractorAngleOfPoint(Point p, double W, double H);

float protractorClampAngle(float radians);

// ---- Units ----

// The four units of the protractor in cycle order: 0 degree, 1 radian, 2 gradian, 4 revolution.
bool protractorIsUnit(int code);
int protractorNextUnit(int code);  // 0 -> 1 -> 2 -> 4 -> 0
// "~" (the LED font's degree sign), "rad", "grad", "rev".
std::string protractorUnitSymbol(int unit);
std::string protractorReadout(float radians, int unit);
float protractorToUnit(float radians, int unit);
float protractorFromUnit(float value, int unit);

// ---- Stored settings ----

// The unit under `key`, or the key's default when it is not one of the four.
int protractorStoredUnit(const char* key);
// kProtractorLastAngle: pi/2 when not finite, clamped to [0, pi].
float protractorStoredAngle();
// The step row of a snap unit's key: 0..2, anything else 0.
int protractorStoredSnapRow(int unit);

// ---- Drag ----

// What the settings say about snapping, for the units shown.
struct ProtractorSnap {
    int unit = 0;        // the unit whose steps are used (0, 1, 2 or 4)
    bool active = false; // snapping on and the unit shown in one of the rows
    float step = 5;      // in the unit

    static float stepFor(int unit, int row, bool active);
    static ProtractorSnap fromSettings();
};

struct ProtractorStep {
    bool crossed = false;  // a step boundary was passed: tick, and the reference moves
    bool show = false;     // the angle shown changes
    float shown = 0;       // the angle to show (radians)
};

// One drag step from the reference `lastAngle` to the finger's angle `angle` (clamped).
ProtractorStep protractorDragStep(float angle, float lastAngle, const ProtractorSnap& snap);

// ---- Typed angle ----

// The typing limits of a unit: digits before the point and after it.
int protractorIntegerDigits(int unit);
int protractorDecimalDigits(int unit);
// Appends a key (a digit or ".") to the text under the entry rules; firstInput empties the
// text first and is cleared by an accepted key.
void protractorAppendKey(int unit, const std::string& key, std::string& text, bool& firstInput);
// The typed text as an angle: read in the C locale, clamped to the unit's range.
float protractorTypedAngle(const std::string& text, int unit);
