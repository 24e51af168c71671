/*
 * Keeps the platform's page dots but fixes the height at kHeight and makes the frame kPageWidth
 * wide per page.
 */
#include "Common/UICustomPageControl.h"

#include <algorithm>

#include "Common/ExtentionClasses/ViewExtensions.h"

Size UICustomPageControl::sizeThatFits(Size size) const {
    return Size(PageControl::sizeThatFits(size).width, kHeight);
}

void UICustomPageControl::setNumberOfPages(int pages) {
    PageControl::setNumberOfPages(pages);
    const Rect f = frame();
    // A negative count gives a zero-width frame.
    setFrame(Rect(f.x(), f.y(), kPageWidth * std::max(0, pages), kHeight));
}
