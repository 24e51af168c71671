#include "tilt/PlumbBob/PlumbBobGeometry.h"

#include <cmath>

namespace {
float sigma(float v) { return v < 0 ? -1.0f : 1.0f; }
}  // namespace

float wallTravel(float wallIndicatorWidth, float wallDotWidth) {
    return wallIndicatorWidth * 0.5f - wallDotWidth * 0.25f;
}

WallMark wallMark(float fx, float fz, float S, float wallIndicatorWidth, float wallDotWidth) {
    const float R = wallTravel(wallIndicatorWidth, wallDotWidth);
    const float g = static_cast<float>(R / std::sin(static_cast<double>(S)));
    WallMark m;
    m.px = fx * g;
    m.py = fz * g;
    m.d = std::sqrt(m.px * m.px + m.py * m.py);
    if (m.d > R) {
        // Onto the circle of the travel, in the same direction.
        const float theta = std::atan2(m.px, m.py);
        const float px = R * sigma(m.px) * std::fabs(std::sin(theta));
        const float py = R * sigma(m.py) * std::fabs(std::cos(theta));
        m.px = px;
        m.py = py;
    }
    return m;
}

bool outsideDockOval(float px, float py, float halfWidth, float halfHeight) {
    const double wi = std::trunc(halfWidth), hi = std::trunc(halfHeight);
    // A taller oval has no real foci on the x axis.
    if (wi < hi) return true;
    const double e = std::sqrt(wi * wi - hi * hi);
    const double x = std::trunc(px), y = std::trunc(py);
    const double sum = std::hypot(x - e, y) + std::hypot(x + e, y);
    return sum > 2 * wi;
}

Swing swingArms(float fx, float fz, float S, float V, float dockWidth, float dockHeight, float armLength) {
    const float w = dockWidth * 0.5f, h = dockHeight * 0.5f;
    const double s = std::sin(static_cast<double>(S));
    const float gw = static_cast<float>(w / s);
    const float gh = static_cast<float>(h / s);
    const float gu = static_cast<float>((h - V) / s);
    const float gd = static_cast<float>((h + V) / s);

    const float hx = -(fx * gw);
    // Up towards the wall the dot travels h - V, down towards the viewer h + V.
    const float G = fz < 0 ? gu : gd;
    const float vy = (G * (fz * G)) / gh;
    const float M = armLength;

    Swing r;
    r.tx = hx;
    r.ty = M + vy;
    if (outsideDockOval(hx, vy - V, w, h)) {
        r.outside = true;
        float xe, ye;
        if (hx == 0) {
            xe = 0;
            ye = sigma(vy) * h;
        } else {
            // In double: a sideways part left from rounding gives a slope whose square overflows
            // a float, which would put the dot at the oval's centre (or nowhere).
            const double m = static_cast<double>(vy) / hx;
            const double x = sigma(hx) * double(w) * h / std::sqrt(m * m * w * w + double(h) * h);
            xe = static_cast<float>(x);
            ye = static_cast<float>(m * x);
        }
        r.tx = xe;
        r.ty = M + V + ye;
    }
    r.angle = std::atan2(r.tx, r.ty);
    const float L = std::sqrt(r.tx * r.tx + r.ty * r.ty);
    r.scale = M > 0 ? L / M : 1.0f;
    return r;
}
