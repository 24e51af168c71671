#pragma once
// Where the help bubbles of an instrument go. Each bubble is a caption read whole: its drawn
// outline inside the screen, off every other bubble and their arrows, near its control. It keeps
// its tip and the side its arrow is on and slides along that side, just enough to stay inside the
// screen, off the readouts and off the bubbles placed before it; its arrow is drawn out a little at
// most, further only to stand just past the bubbles of its crowd or the LED screen in its way,
// which the arrow then bridges, as near as any of its wordings stands (just past them, however long
// that makes it). An arrow never crosses another control. A tip that is the middle of a side of its
// control may point elsewhere on the middle half of that side, where that gives a nearer place that
// hides nothing. The readout screens (the recessed screens the readouts sit in) are kept clear as
// well where its side allows it; over one, it keeps off what the screen shows (its texts and
// digits). Before it stands where it should not, it tries its message on other lines
// (`Bubble::others`). A bubble pointing at a control (its target) that finds no such place on its
// side, or none inside the screen, turns to another side of the control, keeping off the other
// controls. One that would stand on its own side over another control keeps off the controls there
// too, turning where it may and that frees it, else in another wording or further along, when the
// layout so found leaves nothing worse covered. While placed, a bubble also keeps clear of the
// arrows of the bubbles still to come. When the order given leaves a bubble uncleared or lengthens
// arrows, other orders are tried (every order of a handful of bubbles; of more, every order of each
// crowd on one side) and the one that covers the fewest keys, leaves the most readings readable (a
// reading is read by its middle, a quarter of its size in from each edge), bridges the fewest
// crowds and hides the least, with the shortest arrows and slides, is kept. A bubble that can only
// lie over what a screen shows leaves room, among its least hiding places, to the bubbles of its
// crowd still to come where they all lie to one side of it. A bubble standing out leaves room for
// the arrows still to come on its side to reach past it. A screen too narrow for a crowded row lets
// the clear band round the drawn bodies leave the screen, the bodies staying inside. A bubble that
// finds no place off the other bubbles, or off the readings kept in sight, is left out.
#include <vector>

#include "platform/graphics/Geometry.h"

namespace helplayout {

// The frame keeps inside the screen (its clear band is the drawn bubble's margin); the drawn
// body, border included, keeps kScreenGap inside the screen wherever its band lies, so no edge
// cuts or meets its border. Two bubbles' drawn bodies keep kBubbleGap apart, so their borders
// never touch; an arrow keeps kArrowGap off another bubble's body, and a bubble as much off the
// controls it keeps off. In points.
inline constexpr double kScreenMargin = 0;
inline constexpr double kScreenGap = 2;
inline constexpr double kBubbleGap = 4;
inline constexpr double kArrowGap = 2;
// An arrow is drawn out at most this far beyond its normal length (unless the bubble says
// otherwise, `Bubble::maxArrow`), in points: a bubble stands near its control, never at the end
// of a spike across a face. Only to reach past the bubbles of its crowd or the LED screen in its
// way, nearer its control, is it drawn out further, just past them.
inline constexpr double kMaxArrowLength = 16;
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
    double maxArrow = kMaxArrowLength;  // how far the arrow may be drawn out
    std::vector<Size> others;           // its message on other lines, tried in turn where its own finds no place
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
    bool longArrow = false;   // its arrow is drawn out past its limit to bridge the crowd nearer its control
    bool tipSlid = false;     // its tip left the middle of its control's side for another point of its middle half
    bool fits = true;         // false: no place keeps it off the readouts and the other bubbles; it is left out
    int shape = 0;            // its size: 0 its own, k the k-th of its others
};

// The bubble as placed: in the place's size, turned to its side and tip when it turned.
Bubble placed(const Bubble& b, const Place& p);
// The tip for a side of a target: the middle of that side.
Point tipOnSide(const Rect& target, int anchorType);

// One place per bubble, in the bubbles' order. `readouts` (the LED screens) are always kept off
// where anything can be; `readings` (what the other readout screens show) unless no place
// allows it, by the drawn bubble (its body and arrow: the clear band round the body hides
// nothing); `screens` (the readout screens whole) wherever a place allows it. A readout the
// tip lies in counts from the tip on: the arrow reaches into it, the box meets it there; of a
// reading the tip lies in, the arrow alone reaches in, the body keeps off all of it. A bubble
// that can only stand over what the screens show hides as little of it as it can within its
// arrow's reach.
// A bubble turned to another side keeps off `controls` (but its own): turning never hides a key;
// one that would hide a key on its own side tries the same (turning or not), and `coversControl`
// marks one that could not. A reading whose middle a bubble hides can no longer be read: a layout
// that leaves more readings readable wins over one with shorter arrows.
// Without `reachIntoControls` a turned bubble never reaches into the end of another control:
// where nothing else is found, it keeps its own side.
// The `kept` rects (what must stay in sight while the instrument is used: the middle of a
// light, a recorded time, a scale's number) are never hidden, not even in part: a bubble keeps
// off them as off a readout, its arrow too, and one finding no such place is left out (`fits`
// false).
std::vector<Place> place(const std::vector<Bubble>& bubbles, const Rect& screen, const std::vector<Rect>& readouts,
                         const std::vector<Rect>& screens = {}, const std::vector<Rect>& readings = {},
                         const std::vector<Rect>& controls = {}, bool reachIntoControls = true,
                         const std::vector<Rect>& kept = {});

// The geometry of a bubble at a place: its whole frame, the box (the frame without the drawn-out
// arrow), the drawn body inside the box, and the arrow from the tip to the body.
Rect frameAt(const Bubble& b, const Place& p);
Rect boxAt(const Bubble& b, const Place& p);
Rect bodyAt(const Bubble& b, const Place& p);
Rect stemAt(const Bubble& b, const Place& p);

}  // namespace helplayout
