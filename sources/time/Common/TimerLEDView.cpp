/*
 * Gives the LED readout its timer look. After the base digit views exist, it adds an arrow above
 * and an arrow below each of the first three digit pairs. Each arrow alternates between an unlit
 * and a lit image while animating. Callers can start or stop one pair's arrows and read the centre
 * of a separator.
 */
#include "time/Common/TimerLEDView.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/foundation/Log.h"

// Forces the timer type, so initImages cuts the timer strip.
bool TimerLEDView::initWithFrame(const Rect& frame) { return initWithFrameAndType(frame, kTimerType); }

void TimerLEDView::initSubviews() {
    LEDView::initSubviews();
    const ImagePtr unlit = loadImageWithName("timer_arrow_backlit.png");
    const ImagePtr lit = loadImageWithName("timer_arrow.png");
    if (!unlit || !lit) TR_LOG("TimerLEDView: an arrow image is missing");
    const ImagePtr unlitDown = unlit ? imageRotatedByDegrees(unlit, 180) : nullptr;
    const ImagePtr litDown = lit ? imageRotatedByDegrees(lit, 180) : nullptr;
    const ImageView* first = mLEDDigitViews[0][0].get();
    if (!first) return;
    // The digits lean 6 degrees: over half the digit height that is a run of e points, so the
    // upper arrow sits e right of the pair's centre line and the lower one e left of it.
    const double e = std::round(first->bounds().height() * std::tan(6 * M_PI / 180) * 0.5);
    // a is half the unlit arrow's width, so subtracting it from the pair's centre line centres the
    // arrow. g is the lit arrow's height, which lifts the upper arrow clear of the digit's top
    // edge.
    const int a = unlit ? static_cast<int>(std::trunc(unlit->size().width)) / 2 : 0;
    const double g = lit ? std::trunc(lit->size().height) : 0;
    for (int u = 0; u < 3; ++u) {
        const Rect d0 = mLEDDigitViews[u][0]->frame(), d1 = mLEDDigitViews[u][1]->frame();
        const double m = d0.minX() + (d1.maxX() - d0.minX()) / 2;
        const Point origins[2] = {Point(std::trunc(m) - a + e, d0.minY() - g), Point(std::trunc(m) - a - e, d0.maxY())};
        for (int below = 0; below < 2; ++below) {
            const ImagePtr off = below ? unlitDown : unlit, on = below ? litDown : lit;
            const Size size = off ? off->size() : Size(0, 0);
            auto view = make<ImageView>(Rect(origins[below], size));
            view->setBackgroundColor(Color::clear());
            view->setOpaque(false);
            view->setUserInteractionEnabled(false);
            view->setImage(off);
            view->setHighlightedImage(on);
            if (off && on) view->setAnimationImages({off, on});
            view->setAnimationDuration(0.15);
            addSubview(view);
            mArrowViews[u][below] = view;
        }
    }
}

void TimerLEDView::startAnimate(int unit) {
    // An out-of-range unit is clamped to the nearest valid one here, whereas stopAnimation ignores
    // it.
    unit = std::clamp(unit, 0, 2);
    for (auto& v : mArrowViews[unit])
        if (v && !v->isAnimating()) v->startAnimating();
}

void TimerLEDView::stopAnimation(int unit) {
    if (unit < 0 || unit > 2) return;
    for (auto& v : mArrowViews[unit])
        if (v && v->isAnimating()) v->stopAnimating();
}

int TimerLEDView::getRightOfUnit(int unit) const {
    if (unit < 0 || unit > 2 || !mColonView[unit]) return 0;
    const Rect r = mColonView[unit]->frame();
    // The midpoint of the separator to the right of the unit, truncated to an int. It is 0 for a
    // unit outside 0..2 or a missing separator.
    return static_cast<int>((r.minX() + r.maxX()) / 2);
}

ImageView* TimerLEDView::arrowView(int unit, int below) const {
    if (unit < 0 || unit > 2 || below < 0 || below > 1) return nullptr;
    return mArrowViews[unit][below].get();
}
