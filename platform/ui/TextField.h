#pragma once
// One line of editable text. It takes the keyboard when it becomes first responder (a tap, or
// becomeFirstResponder); typed text and keys come from the host's keyboard or the script
// driver's `type` and `key`. The caret stays at the end. The delegate may refuse a change,
// the start or the end of editing; the keyboard type filters what a pad could not type.
#include <memory>
#include <string>
#include "platform/graphics/Font.h"
#include "platform/ui/Control.h"

// A range of text in UTF-16 code units, as the platform's delegates count.
struct TextRange {
    long location = 0;
    long length = 0;
};

enum class KeyboardType {
    Default = 0, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad,
    EmailAddress, DecimalPad
};
enum class ReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
enum class TextBorderStyle { None = 0, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never = 0, WhileEditing, UnlessEditing, Always };

namespace textedit {
long utf16Length(const std::string& utf8);
// The UTF-8 byte offset of a UTF-16 position (clamped to the text).
size_t byteOffset(const std::string& utf8, long utf16Pos);
// `text` with `range` replaced by `replacement` (the range clamped to the text).
std::string replace(const std::string& text, TextRange range, const std::string& replacement);
// The range of the last character (a whole code point), empty when the text is empty.
TextRange lastCharacterRange(const std::string& text);
// The characters (code points) of UTF-8 text.
long characterCount(const std::string& utf8);
// What of `replacement` fits once `range` of `text` is replaced, keeping the text within `limit`
// characters: the replacement itself, or its longest prefix of whole characters ("" when none).
// A field that limits its length puts in this instead of refusing a paste that is too long.
std::string fittingReplacement(const std::string& text, TextRange range, const std::string& replacement, long limit);
// The part of `text` a keyboard of this type could type ("" when nothing).
std::string filterForKeyboard(const std::string& text, KeyboardType type);
}

class TextField;

// Every hook is optional. Not retained.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& field) { return true; }
    virtual void textFieldDidBeginEditing(TextField& field) {}
    virtual bool textFieldShouldEndEditing(TextField& field) { return true; }
    virtual void textFieldDidEndEditing(TextField& field) {}
    virtual bool shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) { return true; }
    virtual bool textFieldShouldClear(TextField& field) { return true; }
    virtual bool textFieldShouldReturn(TextField& field) { return true; }
};

class TextField : public Control {
public:
    bool initWithFrame(const Rect& frame) override;

    const std::string& text() const { return mText; }
    // Sets the text without asking the delegate and without events.
    void setText(const std::string& t);
    const std::string& placeholder() const { return mPlaceholder; }
    void setPlaceholder(const std::string& p) { mPlaceholder = p; setNeedsDisplay(); }
    const Font& font() const { return mFont; }
    void setFont(const Font& f) { mFont = f; setNeedsDisplay(); }
    Color textColor() const { return mTextColor; }
    void setTextColor(const Color& c) { mTextColor = c; setNeedsDisplay(); }
    Color placeholderColor() const { return mPlaceholderColor; }
    void setPlaceholderColor(const Color& c) { mPlaceholderColor = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return mAlignment; }
    void setTextAlignment(TextAlignment a) { mAlignment = a; setNeedsDisplay(); }
    TextBorderStyle borderStyle() const { return mBorder; }
    void setBorderStyle(TextBorderStyle s) { mBorder = s; setNeedsDisplay(); }
    ImagePtr background() const { return mBackgroundImage; }
    void setBackground(ImagePtr img) { mBackgroundImage = img; setNeedsDisplay(); }
    bool clearsOnBeginEditing() const { return mClearsOnBegin; }
    void setClearsOnBeginEditing(bool c) { mClearsOnBegin = c; }
    TextFieldViewMode clearButtonMode() const { return mClearMode; }
    void setClearButtonMode(TextFieldViewMode m) { mClearMode = m; setNeedsDisplay(); }
    bool adjustsFontSizeToFitWidth() const { return mAdjusts; }
    void setAdjustsFontSizeToFitWidth(bool a) { mAdjusts = a; setNeedsDisplay(); }
    double minimumFontSize() const { return mMinFontSize; }
    void setMinimumFontSize(double s) { mMinFontSize = s; setNeedsDisplay(); }
    bool isSecureTextEntry() const { return mSecure; }
    void setSecureTextEntry(bool s) { mSecure = s; setNeedsDisplay(); }
    KeyboardType keyboardType() const { return mKeyboard; }
    void setKeyboardType(KeyboardType k) { mKeyboard = k; }
    ReturnKeyType returnKeyType() const { return mReturnKey; }
    void setReturnKeyType(ReturnKeyType r) { mReturnKey = r; }
    // A view shown instead of the system keyboard while editing (kept; the host shows none).
    ViewPtr inputView() const { return mInputView; }
    void setInputView(ViewPtr v) { mInputView = v; }
    ViewPtr inputAccessoryView() const { return mInputAccessory; }
    void setInputAccessoryView(ViewPtr v) { mInputAccessory = v; }
    // Left and right views inside the field (kept and laid out).
    void setLeftView(ViewPtr v, TextFieldViewMode mode = TextFieldViewMode::Always);
    void setRightView(ViewPtr v, TextFieldViewMode mode = TextFieldViewMode::Always);

    TextFieldDelegate* delegate() const { return mDelegate; }
    void setDelegate(TextFieldDelegate* d) { mDelegate = d; }
    bool isEditing() const { return mEditing; }

    // The edit menu (copy, paste, select) is never offered here.
    virtual bool canPerformAction(const std::string& action) const { return false; }

    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

    // ---- Responder ----
    bool canBecomeFirstResponder() const override { return isEnabled() && !isHidden(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Typed text, after the keyboard filter and the delegate. True when the field took it.
    bool insertText(const std::string& text) override;
    // "Backspace"/"Delete" remove the last character, "Return" asks the delegate, "Escape" and
    // "Tab" end editing. True when used.
    bool keyPressed(const std::string& name) override;
    // Replaces `range` as typing would (asks the delegate, sends editing-changed).
    bool replaceRange(TextRange range, const std::string& replacement);

    void endTrackingWithTouch(Touch* touch, Event* event) override;
    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override { return mText.empty() ? mPlaceholder : mText; }
    std::string debugImageName() const override { return mBackgroundImage ? mBackgroundImage->name() : ""; }

private:
    std::string shownText() const;
    std::string mText, mPlaceholder;
    Font mFont = Font::system(17);
    Color mTextColor = Color::black();
    Color mPlaceholderColor{0.7, 0.7, 0.7, 1};
    TextAlignment mAlignment = TextAlignment::Left;
    TextBorderStyle mBorder = TextBorderStyle::None;
    ImagePtr mBackgroundImage;
    bool mClearsOnBegin = false, mAdjusts = false, mSecure = false, mEditing = false;
    double mMinFontSize = 0;
    TextFieldViewMode mClearMode = TextFieldViewMode::Never;
    KeyboardType mKeyboard = KeyboardType::Default;
    ReturnKeyType mReturnKey = ReturnKeyType::Default;
    ViewPtr mInputView, mInputAccessory, mLeftView, mRightView;
    TextFieldViewMode mLeftMode = TextFieldViewMode::Always, mRightMode = TextFieldViewMode::Always;
    TextFieldDelegate* mDelegate = nullptr;
};
