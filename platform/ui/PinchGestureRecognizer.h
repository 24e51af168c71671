#pragma once
// Recognises two fingers moving apart or together: Began once the distance between the first
// two touches changed by kHysteresis points since the second came down, Changed with every move
// after, Ended when fewer than two fingers are left (Cancelled when the touches are). The scale
// is the distance now over the distance when the second finger came down; the location is the
// middle of the two fingers (where they last were, once one has lifted), the start location
// their middle when the second came down: what lay there should follow the fingers.
#include "platform/ui/GestureRecognizer.h"

class PinchGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kHysteresis = 4;

    double scale() const { return mScale; }
    Point locationInView(const View* v) const override;
    Point startLocationInView(const View* v) const;

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override;
    void reset() override;

private:
    double span() const;      // distance between the first two touches, window points
    Point middle() const;     // their middle, window points
    void restartSpan();
    double mStartSpan = 0;
    double mScale = 1;
    Point mLastMiddle;
    Point mStartMiddle;
};
