#pragma once
// The metronome's tempo wheel: a dial of tempo numbers, ticks, blue tempo-range arcs and their
// names written along the arcs, around a knob the finger turns. The class operation drawString
// writes a string along a circle; other dials (the barometer's) use it without a wheel.
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

class MetronomeWheelView : public View {
public:
    // Draws `text` glyph by glyph along a circle whose centre is the canvas's current origin.
    // Angles are radians, 0 along +x and increasing clockwise on screen. Alignment 0 starts at
    // `beginAngle`; 2 ends at `endAngle`; any other value centres the text between the two.
    // Clockwise text runs with increasing angle and stands with its tops away from the centre;
    // anticlockwise text runs the other way with its tops towards the centre. Each glyph's
    // baseline starts on the circle and runs along the tangent; the next one starts
    // 2 atan(advance / 2 radius) further on. `font` measures and draws.
    static void drawString(const std::string& text, Canvas& context, float beginAngle, float endAngle,
                           float radius, bool clockwise, int alignment, const Font& font);
    // The angle (radians) the text covers on a circle of `radius`, summed as drawString steps.
    static float stringSpan(const std::string& text, float radius, const Font& font);
};
