#pragma once
// The wheel and the touchpad turned into whole steps, for what moves by steps rather than by
// points: a paging scroll view's page, a dial's slot, a digit. A notch of the mouse wheel
// (Window::kWheelNotchPoints) is one step, several notches at once as many; a touchpad's small
// amounts add up until they are worth a step (kStepPoints). A pause (kPause) or a turn the other
// way forgets what did not yet make a step.
#include "platform/graphics/Geometry.h"

class View;

class WheelSteps {
public:
    static constexpr double kStepPoints = 30;  // the first step; each further one a notch more
    static constexpr double kPause = 0.35;     // seconds without scrolling that end the count

    // Adds `points` scrolled (positive toward the content's end) at the main run loop's now;
    // returns the signed number of steps due now.
    int add(double points);

    // A window vector (the wheel's delta) along `view`'s own axes, whatever turns or scales it
    // or its ancestors carry: what a finger moving the other way would do there.
    static Point alongAxes(const View& view, Point windowVector);

private:
    double mPending = 0;
    double mAt = -1;
};
