/*
 * A recognizer keeps the touches it is following, a state that subclasses move through setState,
 * and a list of actions. The touch handlers only add touches without duplicates and remove them
 * when they end or cancel, and locationInView averages them. setState asks shouldBegin before
 * entering Began and runs the actions for the active and closing states.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

void GestureRecognizer::setEnabled(bool e) {
    if (e == mEnabled) return;
    mEnabled = e;
    if (!e) {
        // Disabling an active gesture first reports Cancelled to its actions, then clears the
        // touches and returns the state to Possible.
        if (mState == GestureState::Began || mState == GestureState::Changed) setState(GestureState::Cancelled);
        mTouches.clear();
        reset();
        resetState();
    }
}

Point GestureRecognizer::locationInView(const View* v) const {
    if (mTouches.empty()) return Point();
    double x = 0, y = 0;
    for (Touch* t : mTouches) {
        Point p = t->locationInView(v);
        x += p.x;
        y += p.y;
    }
    // Centroid example: touches at (0,0) and (10,20) give (5,10); with no touches a default Point
    // is returned.
    return Point(x / mTouches.size(), y / mTouches.size());
}

void GestureRecognizer::touchesBegan(const std::vector<Touch*>& touches, Event*) {
    for (Touch* t : touches)
        if (std::find(mTouches.begin(), mTouches.end(), t) == mTouches.end()) mTouches.push_back(t);
}

void GestureRecognizer::touchesMoved(const std::vector<Touch*>&, Event*) {}

void GestureRecognizer::touchesEnded(const std::vector<Touch*>& touches, Event*) {
    for (Touch* t : touches) mTouches.erase(std::remove(mTouches.begin(), mTouches.end(), t), mTouches.end());
}

void GestureRecognizer::touchesCancelled(const std::vector<Touch*>& touches, Event*) {
    for (Touch* t : touches) mTouches.erase(std::remove(mTouches.begin(), mTouches.end(), t), mTouches.end());
}

void GestureRecognizer::resetState() { mState = GestureState::Possible; }

void GestureRecognizer::setState(GestureState s) {
    // shouldBegin is optional; when it is set and refuses, the state becomes Failed, and the
    // actions do not run for Failed.
    if (s == GestureState::Began && shouldBegin && !shouldBegin(this)) s = GestureState::Failed;
    mState = s;
    if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended ||
        s == GestureState::Cancelled) {
        // The actions run over a copy, so an action may change the list during the call.
        for (auto& a : std::vector<Action>(mActions)) a(this);
    }
}
