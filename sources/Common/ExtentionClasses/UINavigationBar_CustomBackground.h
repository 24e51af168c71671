#pragma once
// The settings screen's navigation bar: a dark grey background with two hairlines at the
// bottom, its items centred vertically.
#include "platform/ui/ViewController.h"

class UINavigationBar_CustomBackground : public NavigationBar {
public:
    void layoutSubviews() override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
};
