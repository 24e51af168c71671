/*
 * Extends Label so the text rectangle is computed here and then drawn by the base: the base
 * measures the text, this class places it across by alignment and up or down by
 * mVerticalAlignment, and each setter asks for a redraw.
 */
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"

#include <cmath>

bool UILabel_VerticalAlignmentSupported::initWithFrame(const Rect& frame) {
    if (!Label::initWithFrame(frame)) return false;
    mVerticalAlignment = 0;
    mBottomMargin = 0;
    mLeftMargin = 0;
    return true;
}

void UILabel_VerticalAlignmentSupported::setVerticalAlignment(int alignment) {
    mVerticalAlignment = alignment;
    setNeedsDisplay();
}

void UILabel_VerticalAlignmentSupported::setBottomMargin(int margin) {
    mBottomMargin = margin;
    setNeedsDisplay();
}

void UILabel_VerticalAlignmentSupported::setLeftMargin(int margin) {
    mLeftMargin = margin;
    setNeedsDisplay();
}

// Example: bounds 200 by 40 at (0, 0), left margin 10, text measured 150 by 20: left-aligned it
// lands at x 10, otherwise at x 50; middle puts y at 10, bottom with margin 4 at 16. An unknown
// alignment value returns the bounds unchanged.
Rect UILabel_VerticalAlignmentSupported::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    const bool left = textAlignment() == TextAlignment::Left;
    // Left-aligned text is laid out in the width right of its margin: measured across the whole
    // width and then moved in, a line would run past the right edge.
    const Rect room = left ? Rect(bounds.x(), bounds.y(), std::max(0.0, bounds.width() - mLeftMargin), bounds.height())
                           : bounds;
    const Rect text = Label::textRectForBounds(room, numberOfLines);
    const double tw = text.width(), th = text.height();
    const double x = std::trunc(left ? bounds.x() + mLeftMargin : bounds.x() + bounds.width() - tw);
    switch (mVerticalAlignment) {
    case kVerticalAlignmentTop: return Rect(x, bounds.y(), tw, th);
    case kVerticalAlignmentMiddle: return Rect(x, bounds.y() + (bounds.height() - th) / 2, tw, th);
    case kVerticalAlignmentBottom: return Rect(x, bounds.y() + bounds.height() - th - mBottomMargin, tw, th);
    default: return bounds;
    }
}

void UILabel_VerticalAlignmentSupported::drawTextInRect(Canvas& canvas, const Rect& rect) {
    Label::drawTextInRect(canvas, textRectForBounds(rect, numberOfLines()));
}
