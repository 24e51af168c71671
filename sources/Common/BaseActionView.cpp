/*
 * Builds a popup panel around one speech bubble. The initialiser sets the backdrop, stores the
 * margins and arrow anchor, creates the bubble, then sizes it from its lowest child's bottom edge.
 */
#include "Common/BaseActionView.h"

#include <cmath>

#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"

bool BaseActionView::initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint) {
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundColor(gIsIpad ? Color::clear() : Color::white(0, 0.4));
    setOpaque(false);
    setHoldsTouches(true);
    mLeftMargin = leftMargin;
    mRightMargin = rightMargin;
    mArrowPosition = anchorPoint;
    // mWidth must be set before initSubviews, which derives the bubble's width from it.
    mWidth = static_cast<int>(bounds().width());
    initSubviews();
    initSubviewsOfBorderView();
    return true;
}

void BaseActionView::initSubviews() {
    // A panel width of 300 with margins of 20 and 20, and an anchor x of 140, gives a bubble width
    // of 260 and an arrow fraction of 120/260, about 0.46.
    const int bubbleWidth = mWidth - mLeftMargin - mRightMargin;
    // A zero-wide bubble has no free edge: its arrow goes to the start.
    const float fraction = bubbleWidth != 0 ? static_cast<float>((mArrowPosition.x - mLeftMargin) / bubbleWidth) : 0.0f;
    // The bubble starts zero tall. initSubviewsOfBorderView sets its height once the children
    // exist.
    mBorderView = make<UIBorderView>(Rect(mLeftMargin, mArrowPosition.y, bubbleWidth, 0),
                                     static_cast<int>(UIBorderView::kAnchorTop), fraction);
    mBorderView->setUserInteractionEnabled(true);
    addSubview(mBorderView);
}

void BaseActionView::initSubviewsOfBorderView() {
    setHeight(*mBorderView, static_cast<int>(mBorderView->getCornerCapSize()) + getMaxYOfChildren());
}

int BaseActionView::getMaxYOfChildren() const {
    int maxY = 0;
    if (!mBorderView) return 0;
    for (const ViewPtr& child : mBorderView->subviews()) {
        const Rect f = child->frame();
        const double bottom = f.y() + f.height();
        if (bottom > maxY) maxY = static_cast<int>(bottom);
    }
    return maxY;
}
