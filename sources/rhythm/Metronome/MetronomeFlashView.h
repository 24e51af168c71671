#pragma once
// The full-screen beat flash: a white radial glow, opaque at the centre and three-quarters at
// the rim, shown and faded through the view's alpha. It takes no touches.
#include "platform/ui/View.h"

class MetronomeFlashView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
};
