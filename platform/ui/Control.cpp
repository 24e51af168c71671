/*
 * Implements a control's enabled, selected and highlighted flags, a list of actions keyed by event
 * bits, and the turning of raw touches into control events. Each setter acts only when its flag
 * changes, then calls stateChanged, and state() folds the flags into a ControlState bitmask. The
 * touch handlers follow only the first touch, call the tracking hooks, update the highlight and
 * inside flags, and then dispatch through sendActionsForControlEvents. A disabled control, or an
 * empty touch list, passes the touches on to View instead.
 */
#include "platform/ui/Control.h"

#include <algorithm>

bool Control::initWithFrame(const Rect& frame) { return View::initWithFrame(frame); }

// Disabling also clears the highlight without a second stateChanged, so a control disabled
// mid-press is not left drawn as pressed.
void Control::setEnabled(bool e) {
    if (e == mEnabled) return;
    mEnabled = e;
    if (!e) mHighlighted = false;
    stateChanged();
}

void Control::setSelected(bool s) {
    if (s == mSelected) return;
    mSelected = s;
    stateChanged();
}

void Control::setHighlighted(bool h) {
    if (h == mHighlighted) return;
    mHighlighted = h;
    stateChanged();
}

// Example: enabled, highlighted and selected gives Highlighted|Selected, which is 5.
unsigned Control::state() const {
    unsigned s = ControlState::Normal;
    if (mHighlighted) s |= ControlState::Highlighted;
    if (!mEnabled) s |= ControlState::Disabled;
    if (mSelected) s |= ControlState::Selected;
    return s;
}

int Control::addTarget(unsigned events, Action action) {
    // An empty action is refused with id 0; ids start at 1 and only grow, so 0 never names a
    // stored target.
    if (!action) return 0;
    mTargets.push_back({mNextId, events, std::make_shared<Action>(std::move(action))});
    return mNextId++;
}

void Control::removeTarget(int id) {
    mTargets.erase(std::remove_if(mTargets.begin(), mTargets.end(), [id](const Target& t) { return t.id == id; }),
                   mTargets.end());
}

// Only the given bits are cleared from each target, and a target is dropped once it has none left;
// a target on TouchDown|TouchUpInside keeps firing on TouchUpInside after
// removeAllTargets(TouchDown).
void Control::removeAllTargets(unsigned events) {
    for (auto& t : mTargets) t.events &= ~events;
    mTargets.erase(std::remove_if(mTargets.begin(), mTargets.end(), [](const Target& t) { return t.events == 0; }),
                   mTargets.end());
}

bool Control::hasTargets(unsigned events) const {
    for (auto& t : mTargets)
        if (t.events & events) return true;
    return false;
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keep = sharedFromThis();  // an action may remove the control
    // Dispatch runs over a copy, so actions may change the list mid-send: targets added now first
    // run on the next send, and removed ones still run this time because the copy holds their
    // shared actions.
    std::vector<Target> targets = mTargets;
    for (auto& t : targets)
        if (t.events & events) (*t.action)(this);
}

void Control::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (!mEnabled || touches.empty()) {
        View::touchesBegan(touches, event);
        return;
    }
    auto keep = sharedFromThis();
    Touch* t = touches.front();
    mTouchInside = true;
    mTracking = beginTrackingWithTouch(t, event);
    setHighlighted(true);
    unsigned ev = ControlEvent::TouchDown;
    // A second tap sends TouchDown|TouchDownRepeat together in one dispatch.
    if (t->tapCount() > 1) ev |= ControlEvent::TouchDownRepeat;
    sendActionsForControlEvents(ev);
}

void Control::touchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (!mEnabled || touches.empty()) {
        View::touchesMoved(touches, event);
        return;
    }
    auto keep = sharedFromThis();
    Touch* t = touches.front();
    // The bounds are grown by kDragTolerance on every side, so a touch 50 points past the right
    // edge still counts as inside.
    bool inside = bounds().insetBy(-kDragTolerance, -kDragTolerance).contains(t->locationInView(this));
    unsigned ev = inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // Enter and Exit are added only on the move that crosses the grown boundary.
    if (inside != mTouchInside) ev |= inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    mTouchInside = inside;
    setHighlighted(inside);
    // Once continueTrackingWithTouch returns false, tracking stays off for the rest of the touch,
    // but drag events are still sent.
    if (mTracking) mTracking = continueTrackingWithTouch(t, event);
    sendActionsForControlEvents(ev);
}

void Control::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (!mEnabled || touches.empty()) {
        View::touchesEnded(touches, event);
        // Tracking is cleared here too, so a control disabled mid-touch does not stay tracking.
        mTracking = false;
        return;
    }
    auto keep = sharedFromThis();
    Touch* t = touches.front();
    bool inside = bounds().insetBy(-kDragTolerance, -kDragTolerance).contains(t->locationInView(this));
    mTouchInside = inside;
    if (mTracking) endTrackingWithTouch(t, event);
    mTracking = false;
    setHighlighted(false);
    sendActionsForControlEvents(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    // The cleanup runs even when disabled; only the TouchCancel dispatch depends on mEnabled.
    auto keep = sharedFromThis();
    if (mTracking) cancelTrackingWithEvent(event);
    mTracking = false;
    mTouchInside = false;
    setHighlighted(false);
    if (mEnabled) sendActionsForControlEvents(ControlEvent::TouchCancel);
    else View::touchesCancelled(touches, event);
}
