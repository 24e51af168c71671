#pragma once
// A row of page dots. A tap on the left or right of the current dot moves one page that way
// and sends value-changed (with defersCurrentPageDisplay the dots wait for
// updateCurrentPageDisplay).
#include "platform/ui/Control.h"

class PageControl : public Control {
public:
    static constexpr double kDotSize = 7, kDotSpacing = 9, kHeight = 36;

    bool initWithFrame(const Rect& frame) override;

    int numberOfPages() const { return mPages; }
    virtual void setNumberOfPages(int n);
    int currentPage() const { return mCurrent; }
    // Clamped to the pages.
    virtual void setCurrentPage(int page);
    bool hidesForSinglePage() const { return mHidesForSingle; }
    void setHidesForSinglePage(bool h) { mHidesForSingle = h; setNeedsDisplay(); }
    bool defersCurrentPageDisplay() const { return mDefers; }
    void setDefersCurrentPageDisplay(bool d) { mDefers = d; }
    virtual void updateCurrentPageDisplay();
    Color pageIndicatorTintColor() const { return mDotColor; }
    void setPageIndicatorTintColor(const Color& c) { mDotColor = c; setNeedsDisplay(); }
    Color currentPageIndicatorTintColor() const { return mCurrentColor; }
    void setCurrentPageIndicatorTintColor(const Color& c) { mCurrentColor = c; setNeedsDisplay(); }

    // The size the dots of `pages` pages need.
    Size sizeForNumberOfPages(int pages) const;
    Size sizeThatFits(Size size) const override { return sizeForNumberOfPages(mPages); }
    // The page whose dot is shown as current.
    int displayedPage() const { return mDisplayed; }

    void endTrackingWithTouch(Touch* touch, Event* event) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    int mPages = 0, mCurrent = 0, mDisplayed = 0;
    bool mHidesForSingle = false, mDefers = false;
    Color mDotColor{1, 1, 1, 0.3}, mCurrentColor{1, 1, 1, 1};
};
