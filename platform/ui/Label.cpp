/*
 * Stores a label's text attributes and draws the text into its bounds; most setters skip the
 * redraw when nothing changes. fittedFont is the shared step: drawing and textRectForBounds use
 * the shrunk font, while sizeThatFits measures with the unshrunk one. Drawing splits the text into
 * lines, centres the block vertically, and draws each line twice when the shadow colour has any
 * alpha.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/graphics/Canvas.h"

bool Label::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    // Labels let touches pass through, as image views do.
    setUserInteractionEnabled(false);
    return true;
}

void Label::setText(const std::string& t) {
    if (t == mText) return;
    mText = t;
    setNeedsDisplay();
}
void Label::setFont(const Font& f) {
    if (f == mFont) return;
    mFont = f;
    setNeedsDisplay();
}
void Label::setTextColor(const Color& c) {
    if (c == mTextColor) return;
    mTextColor = c;
    setNeedsDisplay();
}
void Label::setHighlightedTextColor(const Color& c) {
    // No equality check: this sets the flag that makes setHighlighted matter, and redraws only
    // while highlighted.
    mHighlightedColor = c;
    mHasHighlightedColor = true;
    if (mHighlighted) setNeedsDisplay();
}
void Label::setHighlighted(bool h) {
    if (h == mHighlighted) return;
    mHighlighted = h;
    // Highlighting changes nothing on screen unless a highlighted colour has been set.
    if (mHasHighlightedColor) setNeedsDisplay();
}
void Label::setEnabled(bool e) {
    if (e == mEnabled) return;
    mEnabled = e;
    setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment a) {
    if (a == mAlignment) return;
    mAlignment = a;
    setNeedsDisplay();
}
void Label::setNumberOfLines(int n) {
    // Negative counts become 0, meaning as many lines as fit.
    n = std::max(0, n);
    if (n == mLines) return;
    mLines = n;
    setNeedsDisplay();
}
void Label::setLineBreakMode(LineBreak m) {
    if (m == mBreak) return;
    mBreak = m;
    setNeedsDisplay();
}
void Label::setAdjustsFontSizeToFitWidth(bool a) {
    if (a == mAdjusts) return;
    mAdjusts = a;
    setNeedsDisplay();
}
void Label::setMinimumFontSize(double s) {
    // These two setters redraw even when the clamped value is unchanged.
    mMinFontSize = std::max(0.0, s);
    setNeedsDisplay();
}
void Label::setMinimumScaleFactor(double s) {
    mMinScale = std::clamp(s, 0.0, 1.0);
    setNeedsDisplay();
}
void Label::setShadowColor(const Color& c) {
    if (c == mShadowColor) return;
    mShadowColor = c;
    setNeedsDisplay();
}
void Label::setShadowOffset(Size s) {
    if (s == mShadowOffset) return;
    mShadowOffset = s;
    setNeedsDisplay();
}

Font Label::fittedFont() const {
    // Shrinking applies only to single-line labels with text and adjusting turned on.
    if (!mAdjusts || mLines != 1 || mText.empty()) return mFont;
    double width = bounds().width();
    double size = mFont.pointSize();
    // Text that already fits, or a zero width, keeps the full font.
    if (width <= 0 || mFont.advance(mText) <= width) return mFont;
    double minSize = std::max(mMinFontSize, mMinScale * size);
    // When both minimums are 0 the floor is 4 points, or the full size if that is smaller.
    if (minSize <= 0) minSize = std::min(size, 4.0);
    // Start from the proportional guess, then step down in half points until it fits.
    double s = std::floor(size * width / mFont.advance(mText) * 2) / 2;
    s = std::clamp(s, minSize, size);
    Font f = mFont.withSize(s);
    while (s > minSize && f.advance(mText) > width) {
        s = std::max(minSize, s - 0.5);
        f = mFont.withSize(s);
    }
    return f;
}

Rect Label::textRectForBounds(const Rect& b, int lines) const {
    Font f = fittedFont();
    Size s;
    if (lines == 1) s = f.measureLine(mText, b.width());
    else s = f.measure(mText, b.width(), mBreak, lines);
    // The measured size is cut to the bounds and placed at their origin.
    return Rect(b.origin, Size(std::min(s.width, b.width()), std::min(s.height, b.height())));
}

void Label::drawTextInRect(Canvas& c, const Rect& rect) {
    if (mText.empty()) return;
    Font f = fittedFont();
    std::vector<std::string> lines;
    if (mLines == 1) {
        std::string line = mText;
        // On one line only the text before the first newline is drawn; non-truncating modes leave
        // the excess to the clip in drawText.
        if (auto nl = line.find('\n'); nl != std::string::npos) line = line.substr(0, nl);
        if (mBreak == LineBreak::TruncateHead || mBreak == LineBreak::TruncateMiddle || mBreak == LineBreak::TruncateTail)
            line = f.truncate(line, rect.width(), mBreak);
        lines.push_back(line);
    } else {
        // As many lines as asked for that fit the height.
        int fit = f.lineHeight() > 0 ? std::max(1, int(std::floor(rect.height() / f.lineHeight() + 1e-6))) : 1;
        int maxLines = mLines > 0 ? std::min(mLines, fit) : fit;
        lines = f.wrapLines(mText, rect.width(), mBreak, maxLines);
    }
    double lh = f.lineHeight();
    double h = lh * lines.size();
    // The offset is rounded to whole points, so a block that does not fit starts above the rect.
    double y = rect.y() + std::round((rect.height() - h) / 2);
    Color color = mTextColor;
    if (mHighlighted && mHasHighlightedColor) color = mHighlightedColor;
    // Disabled text keeps 44% of its colour's alpha.
    if (!mEnabled) color = color.withAlpha(color.a * 0.44);
    for (const auto& line : lines) {
        Rect lr(rect.x(), y, rect.width(), lh);
        // The shadow is drawn first so the text covers it.
        if (mShadowColor.a > 0)
            c.drawText(line, lr.offsetBy(mShadowOffset.width, mShadowOffset.height), f, mShadowColor, LineBreak::Clip,
                       mAlignment);
        c.drawText(line, lr, f, color, LineBreak::Clip, mAlignment);
        y += lh;
    }
}

Size Label::sizeThatFits(Size size) const {
    if (mText.empty()) return Size();
    if (mLines == 1) return mFont.measure(mText);
    // A single line measures with no width limit; otherwise a width of 0 or less is treated as
    // 1e6, i.e. unbounded.
    double w = size.width > 0 ? size.width : 1e6;
    return mFont.measure(mText, w, mBreak, mLines);
}

void Label::drawRect(Canvas& c, const Rect&) { drawTextInRect(c, bounds()); }
