/*
 * Keeps three page numbers: the count, the current page the control reports, and the displayed
 * page whose dot is lit. The current and displayed pages differ only while
 * defersCurrentPageDisplay holds back a tapped change until updateCurrentPageDisplay. Taps are
 * read when tracking ends and send value-changed, and drawing centres the row of dots in the
 * bounds.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>
#include "platform/graphics/Canvas.h"

bool PageControl::initWithFrame(const Rect& frame) {
    if (!Control::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    return true;
}

void PageControl::setNumberOfPages(int n) {
    n = std::max(0, n);
    if (n == mPages) return;
    mPages = n;
    // Re-clamps the current page to the new count: with five pages and page 4 current, setting two
    // pages moves it to 1.
    setCurrentPage(mCurrent);
    mDisplayed = std::clamp(mDisplayed, 0, std::max(0, n - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    page = std::clamp(page, 0, std::max(0, mPages - 1));
    mCurrent = page;
    if (mDisplayed != page) {
        mDisplayed = page;
        setNeedsDisplay();
    }
}

void PageControl::updateCurrentPageDisplay() {
    if (mDisplayed == mCurrent) return;
    mDisplayed = mCurrent;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) const {
    if (pages <= 0) return {0, kHeight};
    // Three pages need 3 × 7 + 2 × 9 = 39 points across.
    return {pages * kDotSize + (pages - 1) * kDotSpacing, kHeight};
}

void PageControl::endTrackingWithTouch(Touch* touch, Event*) {
    if (!touch || mPages <= 0) return;
    Point p = touch->locationInView(this);
    if (!bounds().contains(p)) return;
    double mid = bounds().midX();
    // The side is judged against the middle of the bounds. At either end the clamp leaves the page
    // as it is, and nothing is sent.
    int page = mCurrent + (p.x < mid ? -1 : 1);
    page = std::clamp(page, 0, mPages - 1);
    if (page == mCurrent) return;
    mCurrent = page;
    if (!mDefers) mDisplayed = page;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void PageControl::drawRect(Canvas& c, const Rect&) {
    if (mPages <= 0 || (mHidesForSingle && mPages == 1)) return;
    Rect b = bounds();
    Size s = sizeForNumberOfPages(mPages);
    double x = b.midX() - s.width / 2;
    double y = b.midY() - kDotSize / 2;
    c.setAntialias(true);
    for (int i = 0; i < mPages; ++i) {
        c.setFillColor(i == mDisplayed ? mCurrentColor : mDotColor);
        c.fillEllipse(Rect(x + i * (kDotSize + kDotSpacing), y, kDotSize, kDotSize));
    }
}
