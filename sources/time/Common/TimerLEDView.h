#pragma once
// The timer's LED readout: an LEDView of type 1 with two small arrows over and under each of the
// hours, minutes and seconds. The arrows of a unit blink while the user drags that unit to set a
// duration; getRightOfUnit tells the owner where each unit ends, so it can tell which unit a
// touch falls on. The arrows lie above and below getFitSize()'s rectangle (the view does not
// clip), so leave room for them.
//   auto led = make<TimerLEDView>(Rect());
//   led->setFrame(Rect(Point(x, y), led->getFitSize()));
//   led->startAnimate(1);   // the minutes' arrows blink
#include <array>
#include <memory>

#include "time/Common/LEDView.h"

class TimerLEDView : public LEDView {
public:
    // Type 1.
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;

    // Blinks both arrows of a unit (clamped to 0..2); an arrow already blinking goes on as it is.
    void startAnimate(int unit);
    // Stops both arrows of a unit (0..2; anything else does nothing); they show their unlit image.
    void stopAnimation(int unit);
    // The x, in this view, of the middle of the separator after the unit (0 hours, 1 minutes,
    // 2 seconds); 0 for any other unit.
    int getRightOfUnit(int unit) const;

    // [unit][0 above, 1 below].
    ImageView* arrowView(int unit, int below) const;

private:
    std::array<std::array<std::shared_ptr<ImageView>, 2>, 3> mArrowViews{};
};
