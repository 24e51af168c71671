/*
 * Tracks the centroid of the touches in window points and turns it into a translation and a
 * velocity. mStart is the window point the translation counts from. The touch handlers shift it
 * whenever a finger comes or goes, so the centroid's jump does not show as movement, and
 * setTranslation moves it to rebase the translation. mSamples holds timed centroids for the
 * velocity. Each handler calls the base class first so touches() and the state are current, and
 * after an end, failure or cancel the next touchesBegan starts afresh.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

Point PanGestureRecognizer::centroid() const {
    const auto& ts = touches();
    if (ts.empty()) return mSamples.empty() ? mStart : mSamples.back().p;
    double x = 0, y = 0;
    for (Touch* t : ts) {
        Point p = t->locationInView(nullptr);
        x += p.x;
        y += p.y;
    }
    return Point(x / ts.size(), y / ts.size());
}

Point PanGestureRecognizer::vectorInView(Point w, const View* v) const {
    if (!v) return w;
    Point a = v->convertPointFrom(Point(0, 0), nullptr);
    Point b = v->convertPointFrom(w, nullptr);
    // Mapping the origin as well and subtracting drops the view's offset, leaving only its
    // rotation and scale: a vector 10 window points long reads 5 in a view scaled by 2.
    return Point(b.x - a.x, b.y - a.y);
}

Point PanGestureRecognizer::translationInView(const View* v) const {
    Point c = mSamples.empty() ? mStart : mSamples.back().p;
    return vectorInView(Point(c.x - mStart.x, c.y - mStart.y), v);
}

void PanGestureRecognizer::setTranslation(Point t, const View* v) {
    Point c = mSamples.empty() ? mStart : mSamples.back().p;
    // t is in v's coordinates: take it back to window space through the inverse mapping.
    Point unit = vectorInView(Point(1, 0), v), unitY = vectorInView(Point(0, 1), v);
    double det = unit.x * unitY.y - unitY.x * unit.y;
    Point w = t;
    if (v && std::fabs(det) > 1e-12) {
        // Solves the two-by-two mapping backwards. In a view scaled by 2, unit is (0.5, 0) and det
        // is 0.25, so t = (10, 0) gives w = (20, 0): ten view points are twenty window points.
        w.x = (t.x * unitY.y - unitY.x * t.y) / det;
        w.y = (unit.x * t.y - t.x * unit.y) / det;
    }
    mStart = Point(c.x - w.x, c.y - w.y);
}

Point PanGestureRecognizer::velocityInView(const View* v) const {
    if (mSamples.size() < 2) return {};
    const Sample& last = mSamples.back();
    const Sample* first = nullptr;
    for (const Sample& s : mSamples)
        if (s.t >= last.t - kVelocityWindow - 1e-9) { first = &s; break; }
    if (!first || first == &last || last.t - first->t <= 1e-6) return {};
    double dt = last.t - first->t;
    return vectorInView(Point((last.p.x - first->p.x) / dt, (last.p.y - first->p.y) / dt), v);
}

void PanGestureRecognizer::reset() {
    mSamples.clear();
    mDown = false;
}

void PanGestureRecognizer::touchesBegan(const std::vector<Touch*>& ts, Event* event) {
    GestureState s = state();
    if (s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed) {
        resetState();
        reset();
    }
    GestureRecognizer::touchesBegan(ts, event);
    Point c = centroid();
    double now = RunLoop::main().now();
    if (!mDown) {
        mDown = true;
        mStart = c;
        mSamples.clear();
    } else {
        // Another finger: keep the translation continuous across the centroid jump.
        Point prev = mSamples.empty() ? mStart : mSamples.back().p;
        // If the centroid goes from (100, 100) to (150, 100), the start moves 50 to the right and
        // the translation stays as it was.
        mStart = Point(mStart.x + (c.x - prev.x), mStart.y + (c.y - prev.y));
    }
    mSamples.push_back({now, c});
    if ((int)numberOfTouches() > maximumNumberOfTouches && state() == GestureState::Possible) setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesMoved(const std::vector<Touch*>& ts, Event* event) {
    GestureRecognizer::touchesMoved(ts, event);
    if (state() == GestureState::Failed || state() == GestureState::Cancelled || state() == GestureState::Ended) return;
    double now = RunLoop::main().now();
    mSamples.push_back({now, centroid()});
    while (mSamples.size() > 2 && mSamples.front().t < now - 1) mSamples.erase(mSamples.begin());
    int n = (int)numberOfTouches();
    if (state() == GestureState::Possible) {
        // Too few or too many fingers leave it Possible rather than failing it, so it may still
        // begin once the count fits.
        if (n < minimumNumberOfTouches || n > maximumNumberOfTouches) return;
        Point t = translationInView(nullptr);
        // Measured in window points: a move of (6, 8) is 10 points and begins the gesture.
        if (std::hypot(t.x, t.y) < kHysteresis) return;
        setState(GestureState::Began);
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Changed);
}

void PanGestureRecognizer::touchesEnded(const std::vector<Touch*>& ts, Event* event) {
    // The lifted fingers' last places count for the velocity before they leave the centroid.
    double now = RunLoop::main().now();
    Point c = centroid();
    GestureRecognizer::touchesEnded(ts, event);
    bool last = numberOfTouches() == 0;
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        if (last) {
            mSamples.push_back({now, c});
            setState(GestureState::Ended);
        } else {
            Point nc = centroid();
            // The remaining fingers' centroid takes over without a jump in the translation.
            mStart = Point(mStart.x + (nc.x - c.x), mStart.y + (nc.y - c.y));
            mSamples.push_back({now, nc});
        }
    } else if (state() == GestureState::Possible && last) {
        setState(GestureState::Failed);
    }
    if (last) mDown = false;
}

void PanGestureRecognizer::touchesCancelled(const std::vector<Touch*>& ts, Event* event) {
    GestureRecognizer::touchesCancelled(ts, event);
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Cancelled);
    else if (state() == GestureState::Possible) setState(GestureState::Failed);
    if (numberOfTouches() == 0) mDown = false;
}
