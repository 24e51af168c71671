#pragma once
// An on/off switch of a fixed size: a tap toggles it (the knob slides over 0.2 s) and sends
// value-changed; setOn does not send the event.
#include "platform/ui/Control.h"

class Switch : public Control {
public:
    static constexpr double kWidth = 51, kHeight = 31;
    static constexpr double kToggleDuration = 0.2;

    // Only the origin of the frame is used.
    bool initWithFrame(const Rect& frame) override;

    bool isOn() const { return mOn; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    Color onTintColor() const { return mOnTint; }
    void setOnTintColor(const Color& c) { mOnTint = c; setNeedsDisplay(); }

    // The knob's left edge now (moves during the animation).
    double knobPosition() const;

    bool beginTrackingWithTouch(Touch* touch, Event* event) override;
    void endTrackingWithTouch(Touch* touch, Event* event) override;
    Size sizeThatFits(Size size) const override { return {kWidth, kHeight}; }
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    void layoutSubviews() override;

private:
    Rect knobFrame(bool on) const;
    bool mOn = false;
    Color mOnTint{0.3, 0.85, 0.39, 1};
    ViewPtr mKnob;
};
