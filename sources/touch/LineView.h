#pragma once
// The dashed vertical guide line drawn through the ruler's hand and along the protractor's arm:
// one dashed line at x = 1 from the top of the view to its bottom, in the line colour (opaque
// black until set). 1 point wide with 8 on, 4 off on a phone; 2 points with 15 on, 11 off on a
// tablet. Antialiasing off, so the dashes stay crisp at any scale. The view itself is clear;
// its owner sizes it (3 points wide) and centres it where the line belongs.
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

class LineView : public View {
public:
    bool initWithFrame(const Rect& frame) override;

    const Color& lineColor() const { return mLineColor; }
    void setLineColor(const Color& color);

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    Color mLineColor = Color(0, 0, 0, 1);
};
