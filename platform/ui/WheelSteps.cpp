/*
 * Turns wheel and touchpad amounts into whole signed steps, carrying a partial amount in mPending
 * between calls, and maps a window vector onto a view's own axes.
 */
#include "platform/ui/WheelSteps.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

int WheelSteps::add(double points) {
    if (!std::isfinite(points) || points == 0) return 0;
    const double now = RunLoop::main().now();
    if (mAt < 0 || now - mAt > kPause || (mPending != 0 && (mPending > 0) != (points > 0))) mPending = 0;
    mAt = now;
    mPending += points;
    const double size = std::fabs(mPending);
    if (size < kStepPoints) return 0;
    // Three notches at once give 120 points: n = 1 + floor((120 - 30) / 40) = 3 and left = 0. A
    // touchpad total of 50 gives n = 1 and keeps 10 for the next call.
    const int n = 1 + static_cast<int>(std::floor((size - kStepPoints) / Window::kWheelNotchPoints));
    // What is left past the steps taken counts toward the next; a notch never leaves a debt.
    const double left = size - n * Window::kWheelNotchPoints;
    mPending = left > 0 ? std::copysign(left, mPending) : 0;
    return points > 0 ? n : -n;
}

Point WheelSteps::alongAxes(const View& view, Point w) {
    const Point a = view.convertPointFrom(Point(0, 0), nullptr);
    const Point b = view.convertPointFrom(w, nullptr);
    return Point(b.x - a.x, b.y - a.y);
}
