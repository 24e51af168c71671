#pragma once
// The barometer's dial: the face picture, three arcs of 240 degrees over the top, the major and
// minor ticks of the stored unit's scale, its values written along the inner arc with the tempo
// wheel's curved text, and the unit's name below the centre. Drawn once and again only when the
// unit changes (setNeedsDisplay); the hand is a separate view turned over it.
#include "platform/graphics/Canvas.h"
#include "platform/ui/View.h"

class BarometerFaceView : public View {
public:
    // Clear, and as large as "barometer_face.png" (the caller centres it).
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    // Arcs, ticks, values and caption of the stored unit.
    void drawFace(Canvas& canvas);

    // Drawings so far (tests and benchmarks: the face is not redrawn per reading).
    int drawCount() const { return mDrawCount; }

private:
    int mDrawCount = 0;
};
