#pragma once
// Headings from raw sensors: the bearing of the device's y axis (the top edge), clockwise from
// magnetic north, in the plane normal to gravity, so the device may be tilted.
#include "platform/devices/Magnetometer.h"
#include "platform/devices/MotionManager.h"

namespace HeadingMath {
// Degrees in [0, 360); -1 when the field has no horizontal part or gravity is zero.
// `gravity` is the accelerometer's reading (g, phone axes; flat on its back (0, 0, -1)).
double tiltCompensated(const MagneticField& field, const Acceleration& gravity);
// `degrees` brought into [0, 360).
double normalize(double degrees);
// The smaller angle between two bearings (0..180).
double difference(double a, double b);
}  // namespace HeadingMath
