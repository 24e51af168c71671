#pragma once
// Recognises a finger moving: Began once the touches moved kHysteresis points, Changed with
// every move after, Ended when the last finger lifts (Cancelled when the touches are).
// Translation and velocity are in the coordinates of the view asked about.
#include <vector>
#include "platform/ui/GestureRecognizer.h"

class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kHysteresis = 10;
    static constexpr double kVelocityWindow = 0.1;  // seconds of samples the velocity looks at

    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1000;

    // Movement since the touches went down (less what setTranslation took away).
    Point translationInView(const View* v) const;
    void setTranslation(Point t, const View* v);
    // Points per second over the last kVelocityWindow.
    Point velocityInView(const View* v) const;

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override;
    void reset() override;

private:
    Point centroid() const;  // window points
    // A window-space vector expressed in `v` (the window when null).
    Point vectorInView(Point w, const View* v) const;
    Point mStart;            // window point the translation counts from
    struct Sample { double t; Point p; };
    std::vector<Sample> mSamples;
    bool mDown = false;
};
