#pragma once
// Where the help bubbles of an instrument go. Each bubble keeps its tip and the side its arrow
// is on. It slides along that side, just enough to stay inside the screen (with a small
// margin), off the readouts and off the bubbles placed before it; only when no slide
// clears them does it stand further out on a longer arrow. The readout screens (the recessed
// screens the readouts sit in) are kept clear as well where its side allows it; over one, it
// keeps off what the screen shows (its texts and digits). A bubble pointing at a control (its
// target) that finds no such place on its side, or none inside the screen, turns to another
// side of the control, keeping off the other controls. One that would stand on its own side
// over another control keeps off the controls there too, turning where that frees it, when
// the layout so found leaves nothing worse covered. While placed, a bubble also keeps
// clear of the arrows of the bubbles still to come. When the order given leaves a bubble
// uncleared or lengthens arrows, other orders are tried (every order of a handful of bubbles;
// of more, every order of each crowd on one side) and the one that clears most, covers the
// fewest keys and hides the least, with the shortest arrows and slides, is kept. A bubble
// that can only lie over what a screen shows leaves room, among its least hiding places, to
// the bubbles of its crowd still to come where they all lie to one side of it. A bubble
// standing out leaves room for the arrows still to come on its side to reach past it. A
// screen too narrow for a crowded row lets the clear band round the drawn bodies leave the
// screen, the bodies staying inside.
#include <vector>

#include "platform/graphics/Geometry.h"

namespace helplayout {

// The frame keeps inside the screen (its clear band is the drawn bubble's margin); two
// bubbles' drawn bodies keep this gap, in points.
inline constexpr double kScreenMargin = 0;
inline constexpr double kBubbleGap = 2;
// A bubble's drawn body keeps this far off what the readout screens show, in points.
inline constexpr double kReadingGap = 1;

struct Bubble {
    Size size;              // with the normal arrow
    int anchorType = 0;     // the side with the arrow: 1 left, 2 top, 3 right, 4 bottom (0 none)
    double anchorPos = 0.5; // where along that side the arrow is asked to be
    Point tip;              // the arrow's point
    double corner = 0;      // the picture's corner piece (the arrow keeps off it)
    double arrow = 0;       // the arrow piece's breadth
    double bodyInset = 0;   // clear band between the frame and the drawn box
    Rect target;            // the control the tip is the middle of a side of (empty: none)
};

struct Place {
    double anchorPos = 0.5;
    double arrowLength = 0;  // beyond the normal arrow
    bool clear = true;       // inside the screen and over nothing it must keep off
    int anchorType = 0;      // the side with the arrow (0: the one asked)
    Point tip;               // where the arrow points, with anchorType set
    bool overScreen = false;  // it stands over a readout screen: no place kept it off
    bool overReading = false; // it stands over what a readout screen shows: no place kept it off
    double hidden = 0;        // and hides this much of it (square points)
    bool overControl = false; // turned, it stands over another control rather than over a reading
    bool coversControl = false; // on the side asked, it stands over another control: no place kept it off
};

// The bubble as placed: turned to the place's side and tip when it turned.
Bubble placed(const Bubble& b, const Place& p);
// The tip for a side of a target: the middle of that side.
Point tipOnSide(const Rect& target, int anchorType);

// One place per bubble, in the bubbles' order. `readouts` (the LED screens) are always kept off
// where anything can be; `readings` (what the other readout screens show) unless no place
// allows it, by the drawn bubble (its body and arrow: the clear band round the body hides
// nothing); `screens` (the readout screens whole) wherever a place allows it. A readout the
// tip lies in counts from the tip on: the arrow reaches into it, the box meets it there; of a
// reading the tip lies in, the arrow alone reaches in, the body keeps off all of it. A bubble
// that can only stand over what the screens show hides as little of it as it can, standing
// out further than its own depth where that hides less, within twice its depth.
// A bubble turned to another side keeps off `controls` (but its own): turning never hides a key;
// one that would hide a key on its own side tries the same, and `coversControl` marks one that
// could not.
// Without `reachIntoControls` a turned bubble never reaches into the end of another control:
// where nothing else is found, it keeps its own side.
std::vector<Place> place(const std::vector<Bubble>& bubbles, const Rect& screen, const std::vector<Rect>& readouts,
                         const std::vector<Rect>& screens = {}, const std::vector<Rect>& readings = {},
                         const std::vector<Rect>& controls = {}, bool reachIntoControls = true);

// The geometry of a bubble at a place: its whole frame, the box (the frame without the drawn-out
// arrow), the drawn body inside the box, and the arrow from the tip to the body.
Rect frameAt(const Bubble& b, const Place& p);
Rect boxAt(const Bubble& b, const Place& p);
Rect bodyAt(const Bubble& b, const Place& p);
Rect stemAt(const Bubble& b, const Place& p);

}  // namespace helplayout
