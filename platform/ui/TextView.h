/*
 * Declares the multi-line editable text view and its delegate. TextView is a ScrollView whose
 * content size follows the measured text, and a single TextViewDelegate serves both the editing
 * hooks and the scroll hooks. Editing starts from a tap or becomeFirstResponder, text arrives
 * through insertText, keyPressed and replaceRange, and each typed change passes
 * shouldChangeTextInRange before textViewDidChange is sent.
 */
#pragma once
// Several lines of text that wrap and scroll; editable unless told otherwise. Return enters a
// line break (the delegate's shouldChangeTextInRange sees "\n" first and may refuse it, as
// screens do to end editing on return).
#include <string>
#include "platform/graphics/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

class TextView;

// Every hook is optional. Not retained. Also the text view's scroll-view delegate.
class TextViewDelegate : public ScrollViewDelegate {
public:
    // Returning false blocks becomeFirstResponder, and no didBegin follows.
    virtual bool textViewShouldBeginEditing(TextView& textView) { return true; }
    virtual void textViewDidBeginEditing(TextView& textView) {}
    virtual bool textViewShouldEndEditing(TextView& textView) { return true; }
    virtual void textViewDidEndEditing(TextView& textView) {}
    // range counts UTF-16 code units; a refusal makes replaceRange return false and leaves the
    // text as it was.
    virtual bool shouldChangeTextInRange(TextView& textView, TextRange range, const std::string& replacement) { return true; }
    // Sent only after the text really changed, never from setText.
    virtual void textViewDidChange(TextView& textView) {}
};

class TextView : public ScrollView {
public:
    // Padding on every side between the bounds and the text, used both for measuring and for
    // drawing.
    static constexpr double kInset = 8;

    bool initWithFrame(const Rect& frame) override;

    const std::string& text() const { return mText; }
    // Without the delegate and without didChange.
    void setText(const std::string& t);
    const std::string& placeholder() const { return mPlaceholder; }
    void setPlaceholder(const std::string& p) { mPlaceholder = p; setNeedsDisplay(); }
    const Font& font() const { return mFont; }
    void setFont(const Font& f);
    Color textColor() const { return mTextColor; }
    void setTextColor(const Color& c) { mTextColor = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return mAlignment; }
    void setTextAlignment(TextAlignment a) { mAlignment = a; setNeedsDisplay(); }
    bool isEditable() const { return mEditable; }
    void setEditable(bool e);
    KeyboardType keyboardType() const { return mKeyboard; }
    void setKeyboardType(KeyboardType k) { mKeyboard = k; }
    ReturnKeyType returnKeyType() const { return mReturnKey; }
    void setReturnKeyType(ReturnKeyType r) { mReturnKey = r; }
    ViewPtr inputView() const { return mInputView; }
    void setInputView(ViewPtr v) { mInputView = v; }
    ViewPtr inputAccessoryView() const { return mInputAccessory; }
    void setInputAccessoryView(ViewPtr v) { mInputAccessory = v; }

    TextViewDelegate* delegate() const { return mTextDelegate; }
    // The same object becomes ScrollView's delegate, so scroll callbacks reach it without a second
    // setter.
    void setDelegate(TextViewDelegate* d) { mTextDelegate = d; ScrollView::setDelegate(d); }
    bool isEditing() const { return mEditing; }

    // Always false, so no edit-menu action is offered.
    virtual bool canPerformAction(const std::string& action) const { return false; }

    // Requires editable and visible; becomeFirstResponder also asks the delegate.
    bool canBecomeFirstResponder() const override { return mEditable && !isHidden(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool insertText(const std::string& text) override;
    bool keyPressed(const std::string& name) override;
    bool replaceRange(TextRange range, const std::string& replacement);

    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override { return mText.empty() ? mPlaceholder : mText; }

protected:
    void tapped(Point p, Touch* touch) override;
    // Rewraps the text when View::setBounds changes the size.
    void boundsSizeChanged() override;

private:
    // Recomputes contentSize from the text wrapped to the current width; called from setText,
    // setFont, replaceRange and boundsSizeChanged.
    void updateContentSize();
    std::string mText, mPlaceholder;
    Font mFont = Font::system(17);
    Color mTextColor = Color::black();
    TextAlignment mAlignment = TextAlignment::Left;
    // mEditable gates taps and responder status; mEditing is true only between a successful
    // becomeFirstResponder and resignFirstResponder.
    bool mEditable = true, mEditing = false;
    // Filters typed text and makes Return a no-op on number, decimal and phone pads.
    KeyboardType mKeyboard = KeyboardType::Default;
    ReturnKeyType mReturnKey = ReturnKeyType::Default;
    ViewPtr mInputView, mInputAccessory;
    TextViewDelegate* mTextDelegate = nullptr;
};
