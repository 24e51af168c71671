#pragma once
// Small views of the flashlight: a picture stretched from its middle (the body, the drawer and
// its text screen) and the Morse text views that light up the part already sent.
#include <memory>
#include <string>

#include "Common/UICustomTextView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// Draws its bundle picture over its bounds: the corners as they are, the one-point middle row
// and column repeated, so any size keeps the picture's edges.
class StretchedImageView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void setImageName(const std::string& name);
    const std::string& imageName() const { return mName; }
    const ImagePtr& image() const { return mImage; }

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return mImage != nullptr; }
    std::string debugImageName() const override { return mName; }
    void boundsSizeChanged() override { setNeedsDisplay(); }

private:
    std::string mName;
    ImagePtr mImage;
};

// The torch's round sides: grey 64 at 45 % at each edge fading to nothing at the middle.
// Touches pass through.
class EdgeShadeView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    void boundsSizeChanged() override { setNeedsDisplay(); }
};

// A text view whose first characters (code points) show in the lit colour, the rest in the
// text colour; with nothing lit it draws as a plain text view.
class MorseTextView : public UICustomTextView {
public:
    size_t litLength() const { return mLit; }
    void setLitLength(size_t characters);
    const Color& litColor() const { return mLitColor; }
    void setLitColor(const Color& c);

    // Morse code drawn as dots, dashes and word slashes (the LED font's "." has no width).
    bool drawsMorseSymbols() const { return mSymbols; }
    void setDrawsMorseSymbols(bool symbols);

    void drawRect(Canvas& canvas, const Rect& rect) override;

private:
    void drawSymbols(Canvas& canvas);
    bool mSymbols = false;
    size_t mLit = 0;
    Color mLitColor = Color::whiteColor();
};
