/*
 * Sets the hand layer's model rotation to the end angle at once, then lays a linear keyframe
 * animation from the start angle over it; the animation's length grows with the size of the turn.
 */
#include "field/Common/HandTurn.h"

#include <cmath>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace HandTurn {

namespace {
constexpr double kRadians = 3.14159265358979323846 / 180.0;
}

double signedTurn(double from, double to, bool clockwise) {
    double d = to - from;
    // Example: from 350 to 10 clockwise gives -340 + 360 = 20; from 10 to 350 counter-clockwise
    // gives 340 - 360 = -20.
    if (to < from && clockwise) d += 360;
    if (to > from && !clockwise) d -= 360;
    return d;
}

double turn(View& hand, double from, double d) {
    const double to = from + d;
    // Example: a turn of -540 degrees takes 540 / 360 * 0.75 = 1.125 s.
    const double seconds = std::fabs(d) / 360.0 * kSecondsPerTurn;
    Layer& layer = hand.layer();
    layer.setValueForKeyPath("transform.rotation.z", to * kRadians);
    // A zero turn drops any running "handTurn" animation, so the hand shows the new model angle at
    // once.
    if (seconds <= 0) {
        layer.removeAnimation("handTurn");
        return 0;
    }
    auto anim = KeyframeAnimation::withKeyPath("transform.rotation.z");
    if (std::fabs(d) <= 180) {
        anim->values = {AnimValue(from * kRadians), AnimValue(to * kRadians)};
    } else {
        // Two halves: a linear interpolation through the midpoint keeps the direction.
        anim->values = {AnimValue(from * kRadians), AnimValue((from + d / 2) * kRadians), AnimValue(to * kRadians)};
    }
    anim->duration = seconds;
    anim->timingFunction = TimingFunction::linear();
    layer.addAnimation(anim, "handTurn");
    return seconds;
}

}  // namespace HandTurn
