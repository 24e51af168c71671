#pragma once
// The track of a UICustomSlider: filled head and body up to the value, empty body and head
// after it, then the slider's thumb on top. Not touchable.
#include "platform/ui/View.h"

class UISliderTrackView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void updateTrack() { setNeedsDisplay(); }

    // The four pieces cut from the slider image at construction.
    ImagePtr imgMinHead, imgMinBody, imgMaxHead, imgMaxBody;

    // One drawn piece and where it goes (track view coordinates).
    struct Piece {
        ImagePtr image;
        Rect dest;
    };
    // The track pieces for a fraction f (0..1) of the way.
    std::vector<Piece> trackPieces(double f) const;

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
};
