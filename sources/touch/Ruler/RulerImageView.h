#pragma once
// One page of the ruler's endless strip, one screen width long. From nothing but its page index,
// the density and the settings it draws the strip's plate, a groove and two rows of holes along
// the middle, the primary unit's scale hanging from the top edge and the secondary unit's
// rising from the bottom, numbered, with the unit word at the zero of page 0. Each page starts
// its scale exactly where the previous one ended, so the pages join into one ruler; labels
// that straddle an edge are drawn whole on both pages. Flipped, each scale is mirrored inside
// the page (the strip and every page are also turned a half by RulerView, so it reads from
// right to left, upright).
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class Canvas;

class RulerImageView : public View {
public:
    static constexpr int kPageTagBase = 1000;

    // Redraws on kNotifyRefreshRuler; the three images are the strip's background and the two
    // reference bitmaps, which must exist for anything to be drawn.
    bool initWithFrame(const Rect& frame, ImagePtr backgroundImage, ImagePtr millimeterRulerImage, ImagePtr inchRulerImage);
    using View::initWithFrame;

    int rulerPage() const { return mRulerPage; }
    void setRulerPage(int page);

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

    // The four scale painters: vflip puts the scale on the bottom edge, hflip mirrors it.
    void drawMillimeterRuler(Canvas& c, bool vflip, bool hflip);
    void drawInchRuler(Canvas& c, bool vflip, bool hflip);
    void drawPixelRuler(Canvas& c, bool vflip, bool hflip);
    void drawPicaRuler(Canvas& c, bool vflip, bool hflip);

private:
    ImagePtr mBackgroundImage;
    ImagePtr mMillimeterRulerImage;
    ImagePtr mInchRulerImage;
    int mRulerPage = 0;
    ObserverBag mObservers;
};

// The unit word's font ("EurostileLT-Demi", 15 points, 20 on a tablet), made smaller, half a
// point at a time and down to two thirds of that, until `word` is no wider than `room`.
Font unitWordFont(const std::string& word, double room);

// The two reference bitmaps (a 7 cm millimetre comb and a 2 inch comb) at the ruler's density.
ImagePtr createMillimeterRuler();
ImagePtr createInchRuler();
