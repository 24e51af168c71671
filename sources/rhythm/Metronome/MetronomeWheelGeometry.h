#pragma once
// The tempo wheel's arithmetic, apart from its view: tempo to wheel angle, the snap of a raw
// angle to a whole tempo, and the finger angle about the centre. Angles of the wheel are
// clockwise degrees of the knob; finger angles are clockwise radians from straight up.
#include <optional>

#include "platform/graphics/Geometry.h"

namespace MetronomeWheelGeometry {

inline constexpr int kMinBPM = 40;
inline constexpr int kMaxBPM = 208;
// The knob turns from 189 degrees (40) through 0 (92) to 171 degrees (208).
inline constexpr double kStopAngleMax = 171.0;
inline constexpr double kStopAngleMin = 189.0;

// The 38 tempos at the 9-degree sector starts (there is no 88).
inline constexpr int kTempoList[38] = {40,  42,  44,  46,  48,  50,  52,  54,  56,  58,  60,  63,  66,
                                       69,  72,  76,  80,  84,  92,  96,  100, 104, 108, 112, 116, 120,
                                       126, 132, 138, 144, 152, 160, 168, 176, 184, 192, 200, 208};

// Wheel angle in degrees of a tempo 40..208; any other tempo gives 0.
float angleFromBPM(int bpm);

// [0, 360): whole turns taken off, negative angles brought up.
double normalizeDegrees(double a);

struct Snap {
    int tempo = 0;
    double angle = 0;   // degrees
};
// The whole tempo of a wheel angle and the angle that shows it. Angles in the unused gap
// (171..189 degrees, exclusive) snap to the nearer stop.
Snap snapDegrees(double degrees);

// The clockwise angle of `p` about `center` from straight up, in [0, 2 pi); none at the centre.
std::optional<float> angleFromPoint(Point p, Point center);

}  // namespace MetronomeWheelGeometry
