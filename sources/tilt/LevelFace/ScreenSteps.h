#pragma once
// Whether a new sample would show differently: the tilt instruments skip moving a mark or
// fading a view when the change stays under what a device pixel or an 8-bit alpha step can
// show. The low-pass filter creeps towards a held tilt for seconds in ever smaller steps; the
// marks follow it only while a step is visible.
#include <algorithm>
#include <cmath>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/Window.h"

namespace screensteps {

inline double devicePixel() { return 1.0 / Screen::main().scale(); }

// Two places (points) less than half a device pixel apart on both axes.
inline bool samePixel(Point a, Point b) {
    const double half = devicePixel() / 2;
    return std::fabs(a.x - b.x) < half && std::fabs(a.y - b.y) < half;
}

// Two alphas on the same of 255 steps.
inline bool sameAlphaStep(double a, double b) { return std::lround(a * 255) == std::lround(b * 255); }

// The most a corner of a view within `reach` points of its anchor moves from one plane
// transform to the other along either axis, in device pixels.
inline double placementShift(const Transform3D& a, const Transform3D& b, double reach) {
    const double dx = (std::fabs(a.m11 - b.m11) + std::fabs(a.m21 - b.m21)) * reach + std::fabs(a.m41 - b.m41);
    const double dy = (std::fabs(a.m12 - b.m12) + std::fabs(a.m22 - b.m22)) * reach + std::fabs(a.m42 - b.m42);
    return std::max(dx, dy) / devicePixel();
}

// Two plane transforms of a view whose corners lie at most `reach` points from its anchor:
// no corner moves by half a device pixel from one to the other.
inline bool samePlacement(const Transform3D& a, const Transform3D& b, double reach) {
    return placementShift(a, b, reach) < 0.5;
}

}  // namespace screensteps
