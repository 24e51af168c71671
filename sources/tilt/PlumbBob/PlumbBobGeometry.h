#pragma once
// Where the plumb bob's marks go for a calibrated tilt: the red dot on the round wall indicator
// and the swing of the two arms hung from the top centre so that the floor dot lands on the oval
// dock indicator, seen in perspective. Both scale the tilt by the sensitivity angle S (a
// component equal to sin S moves a mark by its full travel) and keep the mark on its indicator.
// Single precision, as the screen works, with the quotients by sin S taken in double.

// fx, fz: first and third components of the calibrated vector; S: sensitivity in radians;
// wallIndicatorWidth, wallDotWidth: frame widths in points.
struct WallMark {
    float px = 0, py = 0;  // offset of the dot from the indicator's centre (y down)
    float d = 0;           // distance before clamping to the travel
};
WallMark wallMark(float fx, float fz, float S, float wallIndicatorWidth, float wallDotWidth);
// Travel of the wall dot: half the indicator less a quarter of the dot.
float wallTravel(float wallIndicatorWidth, float wallDotWidth);

// V: how far the dot's rest point lies above the oval's centre (perspective origin), points;
// dockWidth, dockHeight: the oval's frame size; armLength: the arm's length at rest (the
// red-dot arm's bottom, hung from y 0).
struct Swing {
    float angle = 0;       // rotation about z for both arms, radians
    float scale = 1;       // uniform x/y scale for both arms
    float tx = 0, ty = 0;  // the dot's target relative to the suspension point
    bool outside = false;  // the target was pulled back onto the oval
};
Swing swingArms(float fx, float fz, float S, float V, float dockWidth, float dockHeight, float armLength);

// The oval test on whole points: whether (px, py), measured from the centre of an oval of half
// sizes (halfWidth, halfHeight) truncated to whole points, lies outside it. The test uses the
// foci of a wide oval; an oval taller than wide has none, and there every point counts as
// outside. A point on the boundary is inside.
bool outsideDockOval(float px, float py, float halfWidth, float halfHeight);
