#pragma once
// The sampling arithmetic both levels share: a low-pass filter blended in once per angle
// taken (three steps per sample), the three plane angles validated into [0, 2π), and the
// signed angles the bubble is moved by.
#include "platform/devices/MotionManager.h"

struct LevelAngles {
    float angle1 = 0;  // tilt of the long axis while lying flat
    float angle2 = 0;  // turn from lying screen-up towards standing on the long edge
    float angle3 = 0;  // rotation in the screen plane
};

class LevelSensor {
public:
    static constexpr float kDefaultFilteringFactor = 0.03f;
    // Low-pass factor k: stored = raw * k + stored * (1 - k).
    float filteringFactor = kDefaultFilteringFactor;
    // Filtered components, in g.
    double accelerationX = 0, accelerationY = 0, accelerationZ = 0;
    // Validated plane angles of the last sample, radians in [0, 2π).
    float angleOxy = 0, angleOzy = 0, angleOzx = 0;

    // Takes a stored factor; one outside (0, 1] or not a number (a damaged settings file) would
    // freeze the filter or make it diverge, so it reads as the default.
    void setFilteringFactor(float k);
    void reset();
    // One filter step, then atan2 of the plane: 0 (y, x), 1 (z, x), 2 (z, y).
    float getAngleWithAcceleration(const Acceleration& raw, int axis);
    // A whole sample: three filter steps, the validated plane angles, and the signed angles.
    LevelAngles outputAccelerationData(const Acceleration& raw);
    // The signed angles of the stored plane angles.
    LevelAngles currentAngles() const;
};
