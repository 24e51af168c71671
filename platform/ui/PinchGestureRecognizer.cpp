/*
 * Measures the first two touches in window points: their distance against mStartSpan gives the
 * scale, and their middle gives the location. restartSpan takes a new starting distance and a new
 * start middle in three cases: when a second finger arrives, when two fingers that began on one
 * spot first part, and when a finger lifts with two or more still down. mLastMiddle keeps the last
 * middle so the location still answers after a finger has lifted.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>
#include "platform/ui/View.h"

double PinchGestureRecognizer::span() const {
    const auto& ts = touches();
    if (ts.size() < 2) return 0;
    const Point a = ts[0]->locationInView(nullptr), b = ts[1]->locationInView(nullptr);
    return std::hypot(b.x - a.x, b.y - a.y);
}

Point PinchGestureRecognizer::middle() const {
    const auto& ts = touches();
    if (ts.size() < 2) return mLastMiddle;
    const Point a = ts[0]->locationInView(nullptr), b = ts[1]->locationInView(nullptr);
    return Point((a.x + b.x) / 2, (a.y + b.y) / 2);
}

Point PinchGestureRecognizer::locationInView(const View* v) const {
    const Point w = middle();
    return v ? v->convertPointFrom(w, nullptr) : w;
}

Point PinchGestureRecognizer::startLocationInView(const View* v) const {
    return v ? v->convertPointFrom(mStartMiddle, nullptr) : mStartMiddle;
}

void PinchGestureRecognizer::reset() {
    mStartSpan = 0;
    mScale = 1;
}

void PinchGestureRecognizer::restartSpan() {
    mStartSpan = span();
    mLastMiddle = mStartMiddle = middle();
}

void PinchGestureRecognizer::touchesBegan(const std::vector<Touch*>& ts, Event* event) {
    const GestureState s = state();
    if (s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed) {
        resetState();
        reset();
    }
    const size_t before = numberOfTouches();
    GestureRecognizer::touchesBegan(ts, event);
    // The pair is the first two fingers: the scale counts from when the second came down.
    if (before < 2 && numberOfTouches() >= 2) restartSpan();
}

void PinchGestureRecognizer::touchesMoved(const std::vector<Touch*>& ts, Event* event) {
    GestureRecognizer::touchesMoved(ts, event);
    const GestureState s = state();
    if (numberOfTouches() < 2 || s == GestureState::Failed || s == GestureState::Cancelled || s == GestureState::Ended)
        return;
    const double now = span();
    mLastMiddle = middle();
    if (!(mStartSpan > 0)) {
        // Two fingers on one spot: count from where they first part.
        restartSpan();
        return;
    }
    if (s == GestureState::Possible) {
        // From a start of 100 points, a distance of 104 begins the gesture with a scale of 1.04.
        if (std::fabs(now - mStartSpan) < kHysteresis) return;
        mScale = now / mStartSpan;
        setState(GestureState::Began);
        return;
    }
    mScale = now / mStartSpan;
    setState(GestureState::Changed);
}

void PinchGestureRecognizer::touchesEnded(const std::vector<Touch*>& ts, Event* event) {
    // Taken before the base class drops the lifted touch, while both fingers still count.
    mLastMiddle = middle();
    GestureRecognizer::touchesEnded(ts, event);
    const GestureState s = state();
    if (numberOfTouches() >= 2) {
        // Another finger takes the lifted one's place: the scale goes on from here.
        const double keep = mScale;
        restartSpan();
        // Dividing by the scale so far keeps it unbroken: at scale 1.5, a new pair 120 apart gives
        // a start of 80, and 120 / 80 is still 1.5.
        if (mStartSpan > 0) mStartSpan /= keep;
        return;
    }
    if (s == GestureState::Began || s == GestureState::Changed) setState(GestureState::Ended);
    else if (s == GestureState::Possible && numberOfTouches() == 0) setState(GestureState::Failed);
}

void PinchGestureRecognizer::touchesCancelled(const std::vector<Touch*>& ts, Event* event) {
    mLastMiddle = middle();
    GestureRecognizer::touchesCancelled(ts, event);
    const GestureState s = state();
    if (s == GestureState::Began || s == GestureState::Changed) setState(GestureState::Cancelled);
    else if (s == GestureState::Possible && numberOfTouches() == 0) setState(GestureState::Failed);
}
