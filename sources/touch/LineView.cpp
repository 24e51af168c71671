/*
 * A clear view that ignores touches and strokes one dashed vertical line in its colour; the line's
 * width and dash pattern depend on the device type.
 */
#include "touch/LineView.h"

#include "Common/Globals.h"
#include "platform/graphics/Canvas.h"

bool LineView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    // Touches pass through to the views beneath.
    setUserInteractionEnabled(false);
    mLineColor = Color(0, 0, 0, 1);
    return true;
}

void LineView::setLineColor(const Color& color) {
    mLineColor = color;
    setNeedsDisplay();
}

void LineView::drawRect(Canvas& canvas, const Rect&) {
    // Saving and restoring the canvas keeps the antialias, colour and dash changes from reaching
    // later drawing.
    canvas.save();
    canvas.setAntialias(false);
    canvas.setStrokeColor(mLineColor);
    canvas.setLineWidth(gIsIpad ? 2 : 1);
    // A dash phase of 0 makes a dash start at the top edge.
    canvas.setLineDash(0, gIsIpad ? std::vector<double>{15, 11} : std::vector<double>{8, 4});
    canvas.strokeLine(Point(1, 0), Point(1, bounds().height()));
    canvas.restore();
}
