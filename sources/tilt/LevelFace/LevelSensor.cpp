#include "tilt/LevelFace/LevelSensor.h"

#include <cmath>

#include "Common/AccelerometerCore.h"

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

LevelAngles LevelSensor::outputAccelerationData(const Acceleration& raw) {
    // Each angle sees the components one step further on.
    angleOxy = getAngleWithAcceleration(raw, 0);
    angleOzy = getAngleWithAcceleration(raw, 2);
    angleOzx = getAngleWithAcceleration(raw, 1);
    angleOxy = AccelerometerCore::validateAngle(angleOxy);
    angleOzy = AccelerometerCore::validateAngle(angleOzy);
    angleOzx = AccelerometerCore::validateAngle(angleOzx);
    return currentAngles();
}

LevelAngles LevelSensor::currentAngles() const {
    LevelAngles a;
    a.angle1 = -AccelerometerCore::to180(angleOzy);
    a.angle2 = AccelerometerCore::to180(angleOzx);
    a.angle3 = AccelerometerCore::to180(angleOxy);
    return a;
}
