#pragma once
// A label that places its text at the top, middle or bottom of its bounds. Left-aligned text
// starts `leftMargin` in and wraps at the right edge; any other alignment puts the text
// against the right edge.
#include "platform/ui/Label.h"

class UILabel_VerticalAlignmentSupported : public Label {
public:
    enum VerticalAlignment { kVerticalAlignmentTop = 0, kVerticalAlignmentMiddle = 1, kVerticalAlignmentBottom = 2 };

    bool initWithFrame(const Rect& frame) override;

    int verticalAlignment() const { return mVerticalAlignment; }
    void setVerticalAlignment(int alignment);
    int bottomMargin() const { return mBottomMargin; }
    void setBottomMargin(int margin);
    int leftMargin() const { return mLeftMargin; }
    void setLeftMargin(int margin);

    Rect textRectForBounds(const Rect& bounds, int numberOfLines) const override;
    void drawTextInRect(Canvas& canvas, const Rect& rect) override;

private:
    int mVerticalAlignment = 0;
    int mBottomMargin = 0;
    int mLeftMargin = 0;
};
