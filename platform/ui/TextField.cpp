/*
 * Handles editing in a single-line text field and the UTF-8 helpers it relies on. The textedit
 * functions convert between UTF-16 unit positions, which TextRange counts, and byte offsets in the
 * stored UTF-8 string, and they trim or filter incoming text. TextField edits only at the end of
 * its text. insertText turns line breaks into Return presses, filters by keyboard type and appends
 * through replaceRange, which asks the delegate and fires EditingChanged. becomeFirstResponder and
 * resignFirstResponder toggle mEditing, which gates input and changes layout, drawing and the
 * caret.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>
#include "platform/foundation/Utf8.h"
#include "platform/graphics/Canvas.h"

// ---------------------------------------------------------------- text helpers

namespace textedit {

namespace {
// Length in bytes of the UTF-8 sequence starting with `c` (1 for stray bytes).
size_t seqLen(unsigned char c) {
    // Classifies a lead byte by its high bits. Continuation and invalid bytes count as 1, so every
    // caller's loop still advances.
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}
}  // namespace

// A 4-byte sequence counts as 2 units and any shorter one as 1. A sequence cut off at the end is
// clamped to the bytes left. For example, "a", then a 2-byte character, then a 4-byte one gives 1
// + 1 + 2 = 4.
long utf16Length(const std::string& s) {
    long n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t l = std::min(seqLen((unsigned char)s[i]), s.size() - i);
        n += l == 4 ? 2 : 1;
        i += l;
    }
    return n;
}

// Walks until pos units are consumed. A pos that falls inside a 4-byte sequence lands after the
// whole sequence, and a pos past the end returns s.size().
size_t byteOffset(const std::string& s, long pos) {
    long n = 0;
    size_t i = 0;
    while (i < s.size() && n < pos) {
        size_t l = std::min(seqLen((unsigned char)s[i]), s.size() - i);
        n += l == 4 ? 2 : 1;
        i += l;
    }
    return i;
}

// Clamps the range into [0, len] and treats negative lengths as 0, so an out-of-range edit cannot
// index past the string. For text "abc" with range {2, 5}: loc = 2, end = 3, giving "ab" plus the
// replacement.
std::string replace(const std::string& text, TextRange range, const std::string& replacement) {
    long len = utf16Length(text);
    long loc = std::clamp(range.location, 0L, len);
    long end = std::clamp(range.location + std::max(0L, range.length), loc, len);
    size_t a = byteOffset(text, loc), b = byteOffset(text, end);
    return text.substr(0, a) + replacement + text.substr(b);
}

// Steps back over continuation bytes to the last lead byte. "ab" gives {1, 1}, and text ending in
// a 4-byte sequence gives a length of 2.
TextRange lastCharacterRange(const std::string& text) {
    if (text.empty()) return {0, 0};
    size_t i = text.size() - 1;
    while (i > 0 && ((unsigned char)text[i] & 0xC0) == 0x80) --i;
    long units = seqLen((unsigned char)text[i]) == 4 ? 2 : 1;
    return {utf16Length(text) - units, units};
}

// Counts characters as utf8::decodeAt delimits them, so a 4-byte sequence counts once here but
// twice in utf16Length. Each step advances at least one byte.
long characterCount(const std::string& text) {
    long n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        size_t len = 1;
        utf8::decodeAt(text, i, &len);
        i += std::max<size_t>(len, 1);
    }
    return n;
}

// Returns the longest prefix of replacement that keeps the result within limit characters. For
// text "abcd", limit 5 and range {1, 2}: kept = 2 and room = 3, so "xyzw" is cut to "xyz". If kept
// already reaches limit, the result is empty.
std::string fittingReplacement(const std::string& text, TextRange range, const std::string& replacement, long limit) {
    const size_t from = byteOffset(text, range.location);
    const size_t to = std::max(from, byteOffset(text, range.location + std::max(0L, range.length)));
    const long kept = characterCount(text) - characterCount(text.substr(from, to - from));
    long room = limit - kept;
    size_t end = 0;
    while (end < replacement.size() && room > 0) {
        size_t len = 1;
        utf8::decodeAt(replacement, end, &len);
        end += std::max<size_t>(len, 1);
        --room;
    }
    return replacement.substr(0, end);
}

// Filters byte by byte against the pad's key set, so multi-byte characters never pass on a pad.
// Other keyboard types return the text unchanged.
std::string filterForKeyboard(const std::string& text, KeyboardType type) {
    std::string allowed;
    switch (type) {
    case KeyboardType::NumberPad: allowed = "0123456789"; break;
    case KeyboardType::DecimalPad: allowed = "0123456789.,"; break;
    case KeyboardType::PhonePad: allowed = "0123456789+*#"; break;
    default: return text;
    }
    std::string out;
    for (char c : text)
        if (allowed.find(c) != std::string::npos) out += c;
    return out;
}

}  // namespace textedit

// ---------------------------------------------------------------- TextField

bool TextField::initWithFrame(const Rect& frame) {
    if (!Control::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    return true;
}

// Bypasses the delegate and sends no EditingChanged event; it only asks for a redraw.
void TextField::setText(const std::string& t) {
    if (t == mText) return;
    mText = t;
    setNeedsDisplay();
}

// The old view is detached before the new one is added. Whether it shows is decided in
// layoutSubviews from the mode.
void TextField::setLeftView(ViewPtr v, TextFieldViewMode mode) {
    if (mLeftView) mLeftView->removeFromSuperview();
    mLeftView = v;
    mLeftMode = mode;
    if (v) addSubview(v);
    setNeedsLayout();
}

void TextField::setRightView(ViewPtr v, TextFieldViewMode mode) {
    if (mRightView) mRightView->removeFromSuperview();
    mRightView = v;
    mRightMode = mode;
    if (v) addSubview(v);
    setNeedsLayout();
}

// The delegate can refuse before focus moves. Clear-on-begin runs after focus is taken but before
// didBegin, so observers see the emptied text. A call while already first responder returns true
// without notifying again.
bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (mDelegate && !mDelegate->textFieldShouldBeginEditing(*this)) return false;
    if (!Control::becomeFirstResponder()) return false;
    mEditing = true;
    if (mClearsOnBegin) mText.clear();
    setNeedsDisplay();
    setNeedsLayout();
    if (mDelegate) mDelegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    return true;
}

// Outside editing it only defers to Control. Otherwise the delegate can refuse, and mEditing is
// cleared only after the base class agrees.
bool TextField::resignFirstResponder() {
    if (!mEditing) return Control::resignFirstResponder();
    if (mDelegate && !mDelegate->textFieldShouldEndEditing(*this)) return false;
    if (!Control::resignFirstResponder()) return false;
    mEditing = false;
    setNeedsDisplay();
    setNeedsLayout();
    if (mDelegate) mDelegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    return true;
}

// The delegate sees the unclamped range. An edit that leaves the text unchanged still returns true
// but sends no EditingChanged.
bool TextField::replaceRange(TextRange range, const std::string& replacement) {
    if (mDelegate && !mDelegate->shouldChangeCharactersInRange(*this, range, replacement)) return false;
    std::string next = textedit::replace(mText, range, replacement);
    if (next == mText) return true;
    mText = std::move(next);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    return true;
}

// Returns false only when not editing.
bool TextField::insertText(const std::string& text) {
    if (!mEditing) return false;
    // Line breaks end the line instead of entering it.
    std::string t;
    // Text before each line break is inserted first, then the break becomes a Return press. For
    // "ab\ncd", "ab" goes in, then Return; "cd" follows only if editing is still on.
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!t.empty() && !insertText(t)) return false;
            t.clear();
            keyPressed("Return");
            if (!mEditing) return true;
            continue;
        }
        t += c;
    }
    if (t.empty()) return true;
    std::string typed = textedit::filterForKeyboard(t, mKeyboard);
    if (typed.empty()) return true;  // the pad has no such keys: nothing happens
    // Insertion always lands at the end, measured in UTF-16 units to match TextRange.
    long end = textedit::utf16Length(mText);
    replaceRange({end, 0}, typed);
    return true;
}

// Returns false when not editing or when the key name is not handled. Backspace and Delete both
// remove the last character.
bool TextField::keyPressed(const std::string& name) {
    if (!mEditing) return false;
    if (name == "Backspace" || name == "Delete") {
        TextRange r = textedit::lastCharacterRange(mText);
        if (r.length > 0) replaceRange(r, "");
        return true;
    }
    // On the pads Return is swallowed. Otherwise editing ends only if the delegate agrees and some
    // target listens for EditingDidEndOnExit; the action is sent before resigning.
    if (name == "Return") {
        // The number pads have no return key.
        if (mKeyboard == KeyboardType::NumberPad || mKeyboard == KeyboardType::DecimalPad ||
            mKeyboard == KeyboardType::PhonePad)
            return true;
        bool ok = !mDelegate || mDelegate->textFieldShouldReturn(*this);
        if (ok && hasTargets(ControlEvent::EditingDidEndOnExit)) {
            sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
            resignFirstResponder();
        }
        return true;
    }
    // Escape and Tab both try to end editing, subject to the delegate.
    if (name == "Escape" || name == "Tab") {
        resignFirstResponder();
        return true;
    }
    // Arrow keys report handled but change nothing, since the caret is always at the end.
    return name == "Left" || name == "Right" || name == "Up" || name == "Down";
}

// Focus is taken when the touch ends within kDragTolerance of the bounds, so small drifts past the
// edge still count.
void TextField::endTrackingWithTouch(Touch* touch, Event*) {
    if (!touch) return;
    if (bounds().insetBy(-kDragTolerance, -kDragTolerance).contains(touch->locationInView(this))) becomeFirstResponder();
}

// Each side gets 7 points of padding with a border and 0 without; a visible side view replaces
// that side's padding with its width. A 200-wide bordered field with an always-shown 30-wide left
// view gives x + 30 and width 200 - 30 - 7 = 163.
Rect TextField::textRectForBounds(const Rect& b) const {
    double left = mBorder == TextBorderStyle::None ? 0 : 7;
    double right = left;
    auto shows = [&](TextFieldViewMode m) {
        return m == TextFieldViewMode::Always || (m == TextFieldViewMode::WhileEditing && mEditing) ||
               (m == TextFieldViewMode::UnlessEditing && !mEditing);
    };
    if (mLeftView && shows(mLeftMode)) left = mLeftView->frame().width();
    if (mRightView && shows(mRightMode)) right = mRightView->frame().width();
    return Rect(b.x() + left, b.y(), std::max(0.0, b.width() - left - right), b.height());
}

// Side views keep their size, are pinned to the edges and centred vertically. They are hidden
// rather than removed when their mode does not apply, so layout must rerun when editing starts or
// ends; the responder methods request it.
void TextField::layoutSubviews() {
    Rect b = bounds();
    auto shows = [&](TextFieldViewMode m) {
        return m == TextFieldViewMode::Always || (m == TextFieldViewMode::WhileEditing && mEditing) ||
               (m == TextFieldViewMode::UnlessEditing && !mEditing);
    };
    if (mLeftView) {
        Rect f = mLeftView->frame();
        mLeftView->setFrame(Rect(0, std::round((b.height() - f.height()) / 2), f.width(), f.height()));
        mLeftView->setHidden(!shows(mLeftMode));
    }
    if (mRightView) {
        Rect f = mRightView->frame();
        mRightView->setFrame(Rect(b.width() - f.width(), std::round((b.height() - f.height()) / 2), f.width(), f.height()));
        mRightView->setHidden(!shows(mRightMode));
    }
}

// In secure mode each UTF-16 unit becomes one copy of the escaped sequence, so the drawn length
// follows the text's length, not its content.
std::string TextField::shownText() const {
    if (!mSecure) return mText;
    std::string dots;
    for (long i = 0, n = textedit::utf16Length(mText); i < n; ++i) dots += "\xE2\x80\xA2";
    return dots;
}

void TextField::drawRect(Canvas& c, const Rect&) {
    Rect b = bounds();
    c.setAntialias(true);
    // A background image takes priority over any border style.
    if (mBackgroundImage) {
        c.drawImage(mBackgroundImage, b);
    } else if (mBorder == TextBorderStyle::RoundedRect) {
        Path p = Path::roundedRect(b.insetBy(0.5, 0.5), 5);
        c.setFillColor(Color::whiteColor());
        c.fillPath(p);
        c.setStrokeColor(Color::white(0.75));
        c.setLineWidth(1);
        c.strokePath(p);
    } else if (mBorder == TextBorderStyle::Line || mBorder == TextBorderStyle::Bezel) {
        c.setStrokeColor(mBorder == TextBorderStyle::Line ? Color::black() : Color::white(0.5));
        c.setLineWidth(1);
        c.strokeRect(b.insetBy(0.5, 0.5));
    }
    Rect r = mEditing ? editingRectForBounds(b) : textRectForBounds(b);
    bool placeholder = mText.empty();
    std::string s = placeholder ? mPlaceholder : shownText();
    Font f = mFont;
    // Shrinks the font one point at a time until the text fits or the minimum is reached (1 when
    // unset). The placeholder is never shrunk.
    if (!placeholder && mAdjusts && r.width() > 0) {
        double min = mMinFontSize > 0 ? mMinFontSize : 1;
        while (f.pointSize() > min && f.measure(s).width > r.width()) f = f.withSize(std::max(min, f.pointSize() - 1));
    }
    double h = f.lineHeight();
    double y;
    switch (contentVerticalAlignment()) {
    case ContentVerticalAlignment::Top: y = r.y(); break;
    case ContentVerticalAlignment::Bottom: y = r.maxY() - h; break;
    default: y = r.y() + std::round((r.height() - h) / 2); break;
    }
    Rect line(r.x(), y, r.width(), h);
    const double textWidth = s.empty() ? 0 : f.measure(s).width;
    // Overlong text is aligned so its end meets the rect's right edge and is clipped to the line,
    // so the start scrolls off to the left whatever the chosen alignment.
    if (mEditing && !placeholder && textWidth > r.width()) {
        // Too long to show whole while typing: the end, where the caret is, stays in sight.
        c.save();
        c.clipToRect(line);
        c.drawText(s, Rect(r.maxX() - textWidth, y, textWidth, h), f, mTextColor, LineBreak::Clip, TextAlignment::Left);
        c.restore();
    } else if (!s.empty()) {
        c.drawText(s, line, f, placeholder ? mPlaceholderColor : mTextColor, LineBreak::Clip, mAlignment);
    }
    // The caret x follows the alignment: after the text for left, centre plus half the text width
    // for centred, and the right edge for right. It is kept 2 points inside the right edge.
    if (mEditing) {
        // The caret after the text.
        double w = placeholder ? 0 : std::min(f.measure(s).width, r.width());
        double x = mAlignment == TextAlignment::Center ? r.midX() + w / 2
                 : mAlignment == TextAlignment::Right  ? r.maxX()
                                                       : r.x() + w;
        c.fillRect(Rect(std::min(x, r.maxX() - 2), y + 1, 2, h - 2), Color(0.26, 0.42, 0.95, 1));
    }
}
