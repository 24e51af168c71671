#include "rhythm/Metronome/MetronomeWheelGeometry.h"

#include <cmath>

namespace MetronomeWheelGeometry {

float angleFromBPM(int t) {
    double a;
    if (t >= 40 && t <= 59) a = 189 + 4.5 * (t - 40);
    else if (t >= 60 && t <= 71) a = 279 + 3.0 * (t - 60);
    else if (t >= 72 && t <= 83) a = 315 + 2.25 * (t - 72);
    else if (t >= 84 && t <= 85) a = 342 + 4.5 * (t - 84);
    else if (t >= 86 && t <= 91) a = 351 + 1.5 * (t - 86);
    else if (t >= 92 && t <= 119) a = 2.25 * (t - 92);
    else if (t >= 120 && t <= 143) a = 63 + 1.5 * (t - 120);
    else if (t >= 144 && t <= 208) a = 99 + 1.125 * (t - 144);
    else a = 0;
    return static_cast<float>(a);
}

double normalizeDegrees(double a) {
    if (!std::isfinite(a)) return 0;
    const double m = std::trunc(std::fabs(a) / 360.0);
    if (a > 360) a -= 360 * m;
    else if (a < 0) a += 360 * m + 360;
    // A whole turn either way lands on 360, which belongs to no zone: it is the top, 0.
    if (a >= 360) a = 0;
    return a;
}

namespace {
int listAt(int k) {
    // The last sector (208) has no next entry: never read past the list.
    if (k < 0) k = 0;
    if (k > 37) k = 37;
    return kTempoList[k];
}
}  // namespace

Snap snapDegrees(double degrees) {
    double a = normalizeDegrees(degrees);
    // The gap between the stops is never shown; an angle there goes to the nearer stop.
    if (a > kStopAngleMax && a < kStopAngleMin) a = (a - kStopAngleMax <= kStopAngleMin - a) ? kStopAngleMax : kStopAngleMin;

    const double t = a - 9 * std::trunc(a / 9);
    const double s = a - t;
    double d;
    int t0, t1;
    if (a >= 189 && a < 342) {
        d = a < 279 ? 4.5 : a < 315 ? 3.0 : 2.25;
        const int k = static_cast<int>(std::trunc((a - 189) / 9));
        t0 = listAt(k);
        t1 = listAt(k + 1);
    } else if (a >= 342 && a < 351) {
        d = 4.5;
        t0 = 84;
        t1 = 86;
    } else if (a >= 351) {
        d = 1.5;
        t0 = 86;
        t1 = 92;
    } else {
        d = a < 63 ? 2.25 : a < 99 ? 1.5 : 1.125;
        const int k = static_cast<int>(std::trunc((a + 162) / 9));
        t0 = listAt(k);
        t1 = k + 1 <= 37 ? listAt(k + 1) : t0;
    }
    const int n = static_cast<int>(std::lround(9 / d));
    int j = 0;
    while (j < n && !(t <= (j + 0.5) * d)) ++j;
    Snap out;
    if (j < n) {
        out.tempo = t0 + j;
        out.angle = s + j * d;
    } else {
        out.tempo = t1;
        out.angle = a + (9 - t) - 0.02;
    }
    return out;
}

std::optional<float> angleFromPoint(Point p, Point center) {
    const float dx = static_cast<float>(p.x - center.x);
    const float u = -static_cast<float>(p.y - center.y);
    // At the centre there is no direction: the wheel does not turn.
    if (dx == 0 && u == 0) return std::nullopt;
    if (!std::isfinite(dx) || !std::isfinite(u)) return std::nullopt;
    float a = std::atan(dx / u);
    constexpr float kPi = static_cast<float>(M_PI);
    if (std::signbit(u)) a += kPi;
    else if (dx < 0) a += 2 * kPi;
    return a;
}

}  // namespace MetronomeWheelGeometry
