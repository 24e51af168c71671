#include "platform/devices/HeadingMath.h"

#include <cmath>

namespace HeadingMath {

double normalize(double degrees) {
    if (!std::isfinite(degrees)) return -1;
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    if (d >= 360.0) d = 0;  // -1e-17 + 360 rounds to 360
    return d;
}

double difference(double a, double b) {
    const double d = std::fabs(std::fmod(a - b, 360.0));
    return d > 180 ? 360 - d : d;
}

double tiltCompensated(const MagneticField& b, const Acceleration& g) {
    // Down is the gravity reading; north is the field less its vertical part; east = down x north.
    const double gl = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    if (!(gl > 1e-9) || !std::isfinite(gl)) return -1;
    const double dx = g.x / gl, dy = g.y / gl, dz = g.z / gl;
    const double bd = b.x * dx + b.y * dy + b.z * dz;
    const double nx = b.x - bd * dx, ny = b.y - bd * dy, nz = b.z - bd * dz;
    const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(nl > 1e-9) || !std::isfinite(nl)) return -1;
    const double ex = dy * nz - dz * ny, ey = dz * nx - dx * nz;
    // The device's y axis (0, 1, 0) against north and east.
    const double alongNorth = ny, alongEast = ey;
    (void)ex;
    return normalize(std::atan2(alongEast, alongNorth) * 180.0 / M_PI);
}

}  // namespace HeadingMath
