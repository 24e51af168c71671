/*
 * Draws the flashlight's own views: a picture stretched as a nine-patch around its middle, a shade
 * that darkens both side edges toward the centre, and a text view that shows its first characters
 * in a lit colour or draws its text as Morse dots, dashes and slashes. MorseTextView's lit length
 * counts code points, and byteLength turns that count into bytes before lines are split. drawRect
 * picks one of three ways to draw: symbols, the plain text view, or each wrapped line split at the
 * lit end.
 */
#include "rhythm/Flashlight/FlashlightParts.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"

bool StretchedImageView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    return true;
}

void StretchedImageView::setImageName(const std::string& name) {
    mName = name;
    mImage = loadImageWithName(name);
    // A missing image is logged, and drawRect then draws nothing.
    if (!mImage) TR_LOG("Flashlight: image %s is missing", name.c_str());
    setNeedsDisplay();
}

void StretchedImageView::drawRect(Canvas& canvas, const Rect&) {
    if (!mImage) return;
    const Size s = mImage->size();
    // Caps of half the picture, less the one point in the middle that repeats.
    const double cw = std::floor((s.width - 1) / 2), ch = std::floor((s.height - 1) / 2);
    drawWith9PatchBitmap(canvas, mImage, NinePatchSizes{cw, ch, cw, ch}, bounds());
}

bool EdgeShadeView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    return true;
}

void EdgeShadeView::drawRect(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    const double half = b.width() / 2;
    const Color edge = Color::rgb255(64, 64, 64, 0.45), none = Color::rgb255(64, 64, 64, 0);
    canvas.fillLinearGradient(Rect(0, 0, half, b.height()), edge, none, true);
    canvas.fillLinearGradient(Rect(half, 0, b.width() - half, b.height()), none, edge, true);
}

namespace {
// Bytes of the first `characters` code points of UTF-8 text.
size_t byteLength(const std::string& text, size_t characters) {
    // Each step passes a lead byte and then its continuation bytes (10xxxxxx); for "aéb" with 2
    // characters this gives 3 bytes.
    size_t i = 0;
    for (size_t n = 0; n < characters && i < text.size(); ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}
}  // namespace

void MorseTextView::setLitLength(size_t characters) {
    // An unchanged count triggers no redraw.
    if (characters == mLit) return;
    mLit = characters;
    setNeedsDisplay();
}

void MorseTextView::setLitColor(const Color& c) {
    mLitColor = c;
    setNeedsDisplay();
}

void MorseTextView::setDrawsMorseSymbols(bool symbols) {
    mSymbols = symbols;
    setNeedsDisplay();
}

void MorseTextView::drawSymbols(Canvas& canvas) {
    const std::string& code = text();
    const Rect b = bounds();
    const Rect r(kInset, kInset, std::max(0.0, b.width() - 2 * kInset), std::max(0.0, b.height() - 2 * kInset));
    // The unit is 22% of the point size, rounded to half a point and at least 1.5; for example,
    // size 20 gives 4.4, which rounds to 4.5.
    const double u = std::max(1.5, std::round(font().pointSize() * 0.22 * 2) / 2);  // one Morse unit
    const double lh = std::max(font().lineHeight(), 3 * u);
    // Letters (runs without blanks) wrap as words do: a blank is a letter gap, "/" a word gap.
    auto widthOf = [u](char c) { return c == '-' ? 3 * u : c == '/' ? 2 * u : u; };
    double x = r.x(), y = r.y() + (lh - u) / 2;
    size_t i = 0;
    while (i < code.size()) {
        if (code[i] == ' ') {
            x += 2 * u;
            ++i;
            continue;
        }
        size_t end = code.find(' ', i);
        if (end == std::string::npos) end = code.size();
        double w = 0;
        for (size_t k = i; k < end; ++k) w += widthOf(code[k]) + (k + 1 < end ? u : 0);
        // A letter moves to the next line only if it is not already at the line's start and would
        // overflow; a letter wider than the line is drawn at the line's start anyway.
        if (x > r.x() && x + w > r.maxX()) {
            x = r.x();
            y += lh;
        }
        for (size_t k = i; k < end; ++k) {
            const Color& col = k < mLit ? mLitColor : textColor();
            canvas.setFillColor(col);
            canvas.setStrokeColor(col);
            const char c = code[k];
            if (c == '.') {
                canvas.fillEllipse(Rect(x, y, u, u));
            } else if (c == '-') {
                canvas.fillPath(Path::roundedRect(Rect(x, y, 3 * u, u), u / 2));
            } else if (c == '/') {
                canvas.setLineWidth(std::max(1.0, u * 0.45));
                canvas.strokeLine(Point(x + 2 * u, y - u), Point(x, y + 2 * u));
            }
            x += widthOf(c) + u;
        }
        // Takes back the gap added after the letter's last symbol, so a blank adds exactly 2u
        // between letters.
        x -= u;
        i = end;
    }
}

void MorseTextView::drawRect(Canvas& canvas, const Rect& rect) {
    if (mSymbols) {
        drawSymbols(canvas);
        return;
    }
    const std::string& s = text();
    // Falls back to the plain text view's drawing while nothing is lit, the text is empty, or the
    // text is being edited.
    if (mLit == 0 || s.empty() || isEditing()) {
        TextView::drawRect(canvas, rect);
        return;
    }
    // Laid out as the text view lays it out; each line split where the lit part ends.
    const Rect b = bounds();
    const Rect r(kInset, kInset, std::max(0.0, b.width() - 2 * kInset),
                 std::max(b.height(), contentSize().height) - 2 * kInset);
    if (r.width() <= 0) return;
    const Font& f = font();
    const double lh = f.lineHeight();
    const size_t litBytes = byteLength(s, mLit);
    size_t from = 0;
    double y = r.y();
    for (const std::string& line : f.wrapLines(s, r.width(), LineBreak::WordWrap)) {
        // Each wrapped line is found in the text, searching from the end of the previous line, to
        // get its byte offset; if it is not found, the previous end is used.
        size_t at = s.find(line, from);
        if (at == std::string::npos) at = from;
        from = std::min(s.size(), at + line.size());
        // The lit byte count is clamped into this line; for example, litBytes 7 with a line at 5
        // of length 6 gives a cut of 2.
        const size_t cut = std::clamp(litBytes, at, at + line.size()) - at;
        const std::string lit = line.substr(0, cut), rest = line.substr(cut);
        if (!lit.empty()) canvas.drawText(lit, Point(r.x(), y), f, mLitColor);
        if (!rest.empty()) canvas.drawText(rest, Point(r.x() + f.advance(lit), y), f, textColor());
        y += lh;
    }
}
