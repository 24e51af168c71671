/*
 * Declares a non-interactive view that draws its text. The getters return stored fields and the
 * setters in Label.cpp clamp and redraw. textRectForBounds and drawTextInRect are virtual so a
 * subclass can change how text is measured and drawn; drawRect hands them the bounds.
 */
#pragma once
// Text in a font and colour: alignment, lines, word wrap or truncation, shrink to fit, shadow.
#include <string>
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

class Label : public View {
public:
    bool initWithFrame(const Rect& frame) override;

    const std::string& text() const { return mText; }
    void setText(const std::string& t);
    const Font& font() const { return mFont; }
    void setFont(const Font& f);
    Color textColor() const { return mTextColor; }
    void setTextColor(const Color& c);
    // Meaningful only when hasHighlightedTextColor is true; until then it is a default colour that
    // is never drawn.
    Color highlightedTextColor() const { return mHighlightedColor; }
    void setHighlightedTextColor(const Color& c);
    bool hasHighlightedTextColor() const { return mHasHighlightedColor; }
    bool isHighlighted() const { return mHighlighted; }
    void setHighlighted(bool h);
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool e);
    TextAlignment textAlignment() const { return mAlignment; }
    void setTextAlignment(TextAlignment a);
    // 0 means as many as fit. Default 1.
    int numberOfLines() const { return mLines; }
    void setNumberOfLines(int n);
    LineBreak lineBreakMode() const { return mBreak; }
    void setLineBreakMode(LineBreak m);
    // Shrinks the font (single line) down to minimumFontSize / minimumScaleFactor to fit the width.
    bool adjustsFontSizeToFitWidth() const { return mAdjusts; }
    void setAdjustsFontSizeToFitWidth(bool a);
    double minimumFontSize() const { return mMinFontSize; }
    void setMinimumFontSize(double s);
    double minimumScaleFactor() const { return mMinScale; }
    void setMinimumScaleFactor(double s);
    Color shadowColor() const { return mShadowColor; }
    void setShadowColor(const Color& c);
    Size shadowOffset() const { return mShadowOffset; }
    void setShadowOffset(Size s);

    // The font actually used to draw in the current bounds (after shrinking).
    Font fittedFont() const;
    // Uses the fitted font; the returned size never exceeds the given bounds.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    virtual void drawTextInRect(Canvas& canvas, const Rect& rect);

    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    // An empty label reports no custom drawing, and drawTextInRect returns at once.
    bool hasCustomDrawing() const override { return !mText.empty(); }
    std::string debugText() const override { return mText; }

private:
    std::string mText;
    Font mFont = Font::system(17);
    Color mTextColor = Color::black();
    Color mHighlightedColor;
    bool mHasHighlightedColor = false;
    bool mHighlighted = false;
    bool mEnabled = true;
    TextAlignment mAlignment = TextAlignment::Left;
    int mLines = 1;
    LineBreak mBreak = LineBreak::TruncateTail;
    bool mAdjusts = false;
    double mMinFontSize = 0;
    // Kept within 0 to 1; it is multiplied by the point size to give a floor for shrinking.
    double mMinScale = 0;
    // The default clear colour has alpha 0, so no shadow is drawn until a colour is set.
    Color mShadowColor = Color::clear();
    Size mShadowOffset{0, -1};
};
