#pragma once
// Popup panels: a full-area backdrop (dimmed on phones, clear on tablets, drawn by its colour
// alone) that catches every other touch, holding one speech bubble whose arrow stands on its
// top edge under an anchor point. Subclasses fill the bubble in initSubviewsOfBorderView and
// size it; whatever that reads must be set before BaseActionView::initWithFrame runs. While one is
// open the instrument under it takes no touch: its help bubbles hide until the panel has gone.
#include <memory>

#include "Common/BaseView.h"
#include "Common/UIBorderView.h"

class BaseActionView : public BaseView, public HelpOverlay {
public:
    // rect: the panel; margins: gaps between the panel's sides and the bubble; anchor: where the
    // arrow points, in the panel's coordinates (the bubble's top edge lies at its y).
    virtual bool initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint);
    using BaseView::initWithFrame;

    // Creates the bubble (sent once by the initialiser).
    void initSubviews() override;
    // Fills and sizes the bubble; here only sizes it.
    virtual void initSubviewsOfBorderView();
    // The bottom edge of the bubble's lowest child (0 without children).
    int getMaxYOfChildren() const;

    UIBorderView* borderView() const { return mBorderView.get(); }

    // The backdrop is its colour alone (no background picture): nothing of its own to draw.
    void drawRect(Canvas& canvas, const Rect& rect) override {}
    bool hasCustomDrawing() const override { return false; }
    Point arrowPosition() const { return mArrowPosition; }

protected:
    Point mArrowPosition;
    std::shared_ptr<UIBorderView> mBorderView;
    int mWidth = 0;
    int mLeftMargin = 0;
    int mRightMargin = 0;
};
