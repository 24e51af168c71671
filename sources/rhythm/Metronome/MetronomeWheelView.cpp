#include "rhythm/Metronome/MetronomeWheelView.h"

#include <cmath>

float MetronomeWheelView::stringSpan(const std::string& text, float radius, const Font& font) {
    if (!(radius > 0) || !std::isfinite(radius)) return 0;
    float span = 0;
    for (const Font::Glyph& g : font.glyphs(text)) span += static_cast<float>(2.0 * std::atan(g.advance * 0.5 / radius));
    return span;
}

void MetronomeWheelView::drawString(const std::string& text, Canvas& context, float beginAngle, float endAngle,
                                    float radius, bool clockwise, int alignment, const Font& font) {
    // No circle to write on (or no sensible angles): nothing to draw.
    if (text.empty() || !(radius > 0) || !std::isfinite(radius) || !std::isfinite(beginAngle) ||
        !std::isfinite(endAngle))
        return;
    const float span = stringSpan(text, radius, font);
    float angle;
    if (alignment == 0) angle = beginAngle;
    else if (alignment == 2) angle = clockwise ? endAngle - span : endAngle + span;
    else angle = clockwise ? (beginAngle + endAngle - span) / 2 : (beginAngle + endAngle + span) / 2;

    context.save();
    for (const Font::Glyph& g : font.glyphs(text)) {
        context.save();
        context.translate(radius * std::cos(static_cast<double>(angle)), radius * std::sin(static_cast<double>(angle)));
        context.rotate(clockwise ? angle + M_PI / 2 : angle - M_PI / 2);
        context.drawGlyphAtBaseline(g.text, Point(0, 0), font);
        context.restore();
        const float step = static_cast<float>(2.0 * std::atan(g.advance * 0.5 / radius));
        angle = clockwise ? angle + step : angle - step;
    }
    context.restore();
}
