/*
 * Implements the multi-line text view. Typing, keys and replaceRange all end in replaceRange,
 * which asks the text delegate, swaps the string, re-measures the scrollable content and redraws.
 * Editing is the span between a successful becomeFirstResponder and resignFirstResponder, tracked
 * in mEditing, and insertText and keyPressed do nothing outside it. The caret always sits at the
 * end of the text, so insertions use the text's UTF-16 length as their location and drawRect
 * places the caret after the last line.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include "platform/graphics/Canvas.h"

bool TextView::initWithFrame(const Rect& frame) {
    if (!ScrollView::initWithFrame(frame)) return false;
    // Redraw mode makes View::setBounds invalidate the drawing on every size change, so wrapped
    // text is redrawn at the new width.
    setBackgroundColor(Color::whiteColor());
    setContentMode(ContentMode::Redraw);
    return true;
}

void TextView::setText(const std::string& t) {
    // Equal text changes nothing, not even a redraw.
    if (t == mText) return;
    mText = t;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(const Font& f) {
    mFont = f;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setEditable(bool e) {
    mEditable = e;
    // Ending editing goes through resignFirstResponder, so the delegate's textViewShouldEndEditing
    // is asked first and can refuse.
    if (!e && mEditing) resignFirstResponder();
}

void TextView::updateContentSize() {
    Rect b = bounds();
    // Text wraps within the bounds width less kInset on each side, floored at zero. Example:
    // bounds 320 by 100 and text measuring 40 high give a content size of 320 by max(100, 40 +
    // 16), which is 320 by 100, so the content is never shorter than the view.
    double w = std::max(0.0, b.width() - 2 * kInset);
    // Empty text still reserves one line so the caret has a height.
    Size s = mText.empty() ? Size(0, mFont.lineHeight()) : mFont.measure(mText, w, LineBreak::WordWrap);
    // A trailing line break starts a line the caret sits on.
    if (!mText.empty() && mText.back() == '\n') s.height += mFont.lineHeight();
    setContentSize(Size(b.width(), std::max(b.height(), s.height + 2 * kInset)));
}

void TextView::boundsSizeChanged() {
    // Called by View::setBounds when the size changes; a new width rewraps the text.
    updateContentSize();
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // The delegate is asked before the base class touches the window's first responder, so a
    // refusal leaves the current responder as it is.
    if (mTextDelegate && !mTextDelegate->textViewShouldBeginEditing(*this)) return false;
    if (!ScrollView::becomeFirstResponder()) return false;
    // mEditing is set only after the base class succeeded, since resigning the previous responder
    // can fail.
    mEditing = true;
    setNeedsDisplay();
    if (mTextDelegate) mTextDelegate->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    // Outside editing there is nothing for the delegate to approve.
    if (!mEditing) return ScrollView::resignFirstResponder();
    if (mTextDelegate && !mTextDelegate->textViewShouldEndEditing(*this)) return false;
    if (!ScrollView::resignFirstResponder()) return false;
    mEditing = false;
    setNeedsDisplay();
    if (mTextDelegate) mTextDelegate->textViewDidEndEditing(*this);
    return true;
}

bool TextView::replaceRange(TextRange range, const std::string& replacement) {
    // The delegate sees the range in UTF-16 units before anything changes; a refusal returns false
    // and leaves the text untouched.
    if (mTextDelegate && !mTextDelegate->shouldChangeTextInRange(*this, range, replacement)) return false;
    std::string next = textedit::replace(mText, range, replacement);
    // A replacement that leaves the text unchanged counts as accepted, without didChange or
    // re-measuring.
    if (next == mText) return true;
    mText = std::move(next);
    updateContentSize();
    setNeedsDisplay();
    // Keep the caret (at the end) in sight.
    Rect range2 = offsetRange();
    if (contentOffset().y < range2.maxY()) setContentOffset(Point(contentOffset().x, range2.maxY()));
    if (mTextDelegate) mTextDelegate->textViewDidChange(*this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    if (!mEditing) return false;
    // Characters the keyboard type could not produce are dropped before anything else.
    std::string typed = textedit::filterForKeyboard(text, mKeyboard);
    if (mKeyboard == KeyboardType::NumberPad || mKeyboard == KeyboardType::DecimalPad || mKeyboard == KeyboardType::PhonePad) {
        if (typed.empty()) return true;
    }
    std::string t;
    // Each carriage return becomes a line feed, so "a\rb" goes in as "a\nb".
    for (char c : typed) t += c == '\r' ? '\n' : c;
    if (t.empty()) return true;
    // Appends at the end; the result is true even when the delegate refused, since the input was
    // consumed.
    replaceRange({textedit::utf16Length(mText), 0}, t);
    return true;
}

bool TextView::keyPressed(const std::string& name) {
    if (!mEditing) return false;
    if (name == "Backspace" || name == "Delete") {
        // Removes one whole code point; on empty text the range is empty and the delegate is not
        // asked.
        TextRange r = textedit::lastCharacterRange(mText);
        if (r.length > 0) replaceRange(r, "");
        return true;
    }
    if (name == "Return") {
        // Pad keyboards have no Return key, so Return is swallowed without a line break.
        if (mKeyboard == KeyboardType::NumberPad || mKeyboard == KeyboardType::DecimalPad ||
            mKeyboard == KeyboardType::PhonePad)
            return true;
        // The "\n" passes through replaceRange, so shouldChangeTextInRange can refuse it.
        replaceRange({textedit::utf16Length(mText), 0}, "\n");
        return true;
    }
    if (name == "Escape") {
        resignFirstResponder();
        return true;
    }
    if (name == "Tab") {
        // Tab inserts a tab character rather than ending editing.
        replaceRange({textedit::utf16Length(mText), 0}, "\t");
        return true;
    }
    // Arrow keys are claimed but move nothing, as the caret stays at the end; any other key
    // returns false.
    return name == "Left" || name == "Right" || name == "Up" || name == "Down";
}

void TextView::tapped(Point, Touch*) {
    // A tap starts editing only when editable; becomeFirstResponder still checks visibility and
    // the delegate.
    if (mEditable) becomeFirstResponder();
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
}

void TextView::drawRect(Canvas& c, const Rect&) {
    // The drawing covers the whole content; the bounds origin is the scroll offset.
    Rect b = bounds();
    // r spans the larger of the bounds and content heights, inset on every side, so text below the
    // visible area is drawn too.
    Rect r(kInset, kInset, std::max(0.0, b.width() - 2 * kInset), std::max(b.height(), contentSize().height) - 2 * kInset);
    bool placeholder = mText.empty();
    const std::string& s = placeholder ? mPlaceholder : mText;
    Size drawn;
    if (!s.empty())
        drawn = c.drawText(s, r, mFont, placeholder ? Color(0.7, 0.7, 0.7, 1) : mTextColor, LineBreak::WordWrap, mAlignment);
    if (mEditing) {
        // The caret at the end of the text: below the last line, after its width.
        double lh = mFont.lineHeight();
        // The caret's top goes to the last drawn line: drawn height minus one line height, which
        // is zero for a single line or the placeholder.
        double y = r.y() + (placeholder ? 0 : std::max(0.0, drawn.height - lh));
        // last is the text after the final line break, so "ab\ncd" gives "cd" and "ab\n" gives "".
        std::string last = placeholder ? "" : mText.substr(mText.find_last_of('\n') == std::string::npos ? 0 : mText.find_last_of('\n') + 1);
        // mText is non-empty here; a trailing line break puts the caret on the empty line below.
        if (!placeholder && mText.back() == '\n') y += lh;
        double x = r.x() + std::min(r.width(), last.empty() ? 0.0 : mFont.measure(last, r.width()).width);
        // When the last line is wider than r it wraps, and the remainder of its width over r's
        // width becomes the caret's x on the final row.
        if (!last.empty() && mFont.measure(last).width > r.width()) x = r.x() + std::fmod(mFont.measure(last).width, r.width());
        // The caret is a 2-point blue bar inset one point top and bottom, kept at least 2 points
        // inside r's right edge.
        c.fillRect(Rect(std::min(x, r.maxX() - 2), y + 1, 2, lh - 2), Color(0.26, 0.42, 0.95, 1));
    }
}
