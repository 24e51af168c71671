#pragma once
// Turning a dial's hand by a signed number of degrees the way the sign says, at 0.75 s per
// full turn: a turn of more than half a circle runs as two halves so it never takes the
// short way round. Only the layer's transform changes (compositing, no redraw).
class View;

namespace HandTurn {
inline constexpr double kSecondsPerTurn = 0.75;
// The signed turn from `from` to `to` (degrees) in the given direction: to - from, plus 360
// when going clockwise to a smaller angle, minus 360 when going counter-clockwise to a larger.
double signedTurn(double fromDegrees, double toDegrees, bool clockwise);
// Animates the hand's rotation from `fromDegrees` by `turnDegrees` (linear); the model
// rotation becomes the end angle at once. Returns the seconds the turn takes.
double turn(View& hand, double fromDegrees, double turnDegrees);
}  // namespace HandTurn
