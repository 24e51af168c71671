#pragma once
// The platform's page dots in a frame of 20 points a page by 20 points high.
#include "platform/ui/PageControl.h"

class UICustomPageControl : public PageControl {
public:
    static constexpr double kPageWidth = 20, kHeight = 20;

    // The platform's fit, 20 points high: sizeToFit keeps the origin and the dots' width.
    Size sizeThatFits(Size size) const override;
    // The platform's setter, then the frame becomes (x, y, 20 x pages, 20).
    void setNumberOfPages(int pages) override;
    void setCurrentPage(int page) override { PageControl::setCurrentPage(page); }
    void updateCurrentPageDisplay() override { PageControl::updateCurrentPageDisplay(); }
    void endTrackingWithTouch(Touch* touch, Event* event) override { PageControl::endTrackingWithTouch(touch, event); }
};
