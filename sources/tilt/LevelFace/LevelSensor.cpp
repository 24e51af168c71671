#include "tilt/LevelFace/LevelSensor.h"

#include <cmath>

#include "Common/AccelerometerCore.h"
#include "Common/AngleMath.h"

void LevelSensor::setFilteringFactor(float k) {
    filteringFactor = (std::isfinite(k) && k > 0 && k <= 1) ? k : kDefaultFilteringFactor;
}

void LevelSensor::reset() {
    accelerationX = accelerationY = accelerationZ = 0;
    angleOxy = angleOzy = angleOzx = 0;
}

float LevelSensor::getAngleWithAcceleration(const Acceleration& raw, int axis) {
    const double k = filteringFactor;
    accelerationX = raw.x * k + accelerationX * (1.0 - k);
    accelerationY = raw.y * k + accelerationY * (1.0 - k);
    accelerationZ = raw.z * k + accelerationZ * (1.0 - k);
    switch (axis) {
    case 0: return static_cast<float>(std::atan2(accelerationY, accelerationX));
    case 1: return static_cast<float>(std::atan2(accelerationZ, accelerationX));
    default: return static_cast<float>(std::atan2(accelerationZ, accelerationY));
    }
}

namespace {
// validateAngle keeps an exact 0 as 0, which is right only for an empty plane (no data). A
// vector lying exactly on the plane's first axis gets what its neighbours get, so a device
// held exactly upright (as the simulator holds it) neither reads 90 degrees nor flips posture.
float validatePlaneAngle(float a, bool planeEmpty) {
    if (a == 0 && !planeEmpty) return static_cast<float>(anglemath::kThreeHalfPi);
    return AccelerometerCore::validateAngle(a);
}
}  // namespace

LevelAngles LevelSensor::outputAccelerationData(const Acceleration& raw) {
    // Each angle sees the components one step further on.
    angleOxy = getAngleWithAcceleration(raw, 0);
    const bool emptyOxy = accelerationX == 0 && accelerationY == 0;
    angleOzy = getAngleWithAcceleration(raw, 2);
    const bool emptyOzy = accelerationY == 0 && accelerationZ == 0;
    angleOzx = getAngleWithAcceleration(raw, 1);
    const bool emptyOzx = accelerationX == 0 && accelerationZ == 0;
    angleOxy = validatePlaneAngle(angleOxy, emptyOxy);
    angleOzy = validatePlaneAngle(angleOzy, emptyOzy);
    angleOzx = validatePlaneAngle(angleOzx, emptyOzx);
    return currentAngles();
}

LevelAngles LevelSensor::currentAngles() const {
    LevelAngles a;
    a.angle1 = -AccelerometerCore::to180(angleOzy);
    a.angle2 = AccelerometerCore::to180(angleOzx);
    a.angle3 = AccelerometerCore::to180(angleOxy);
    return a;
}
