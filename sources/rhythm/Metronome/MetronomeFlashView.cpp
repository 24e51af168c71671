/*
 * Paints a white radial glow over the whole bounds: opaque at the centre, fading to 75 % alpha at
 * a radius of half the longer side. GradientDrawsAfterEnd fills the corners beyond that radius
 * with the rim colour.
 */
#include "rhythm/Metronome/MetronomeFlashView.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"

bool MetronomeFlashView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    return true;
}

void MetronomeFlashView::drawRect(Canvas& canvas, const Rect& rect) {
    const Rect b = bounds();
    const Point c = b.center();
    const Gradient g({{0.0, Color(1, 1, 1, 1)}, {1.0, Color(1, 1, 1, 0.75)}});
    canvas.save();
    canvas.clipToRect(b);
    canvas.drawRadialGradient(g, c, 0, c, std::max(b.width(), b.height()) / 2, GradientDrawsAfterEnd);
    canvas.restore();
}
