#pragma once
// Normalising angles that come from the accelerometer: range changes, turning by the device
// orientation, wrapping a difference into one turn. 32-bit in and out, 64-bit inside.

class AccelerometerCore {
public:
    // 3π/2 - x wrapped into [0, 2π) for an atan2 angle; exactly 0 (and NaN) stay as they are.
    static float validateAngle(float x);
    // [0, 2π) to (-π, π]; π itself stays π.
    static float to180(float x);
    static float reverseAngle(float x);  // 2π - x
    // The angle as seen in a device orientation (1 portrait .. 4 landscape right); others give 0.
    static float rotateAngle(float x, int orientation);
    // a - d wrapped into [0, 2π).
    static float rotate360Angle(float a, float d);
    static float flipAngle(float x);  // -x, -0 for 0
};
