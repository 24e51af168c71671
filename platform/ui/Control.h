#pragma once
// Controls: enabled/selected/highlighted state, actions per event, touch tracking.
#include <functional>
#include <vector>
#include "platform/ui/View.h"

namespace ControlEvent {
enum : unsigned {
    TouchDown = 1 << 0,
    TouchDownRepeat = 1 << 1,
    TouchDragInside = 1 << 2,
    TouchDragOutside = 1 << 3,
    TouchDragEnter = 1 << 4,
    TouchDragExit = 1 << 5,
    TouchUpInside = 1 << 6,
    TouchUpOutside = 1 << 7,
    TouchCancel = 1 << 8,
    ValueChanged = 1 << 12,
    EditingDidBegin = 1 << 16,
    EditingChanged = 1 << 17,
    EditingDidEnd = 1 << 18,
    EditingDidEndOnExit = 1 << 19,
    AllTouchEvents = 0x0FFF,
    AllEditingEvents = 0x000F0000,
    AllEvents = 0xFFFFFFFF
};
}

namespace ControlState {
enum : unsigned { Normal = 0, Highlighted = 1 << 0, Disabled = 1 << 1, Selected = 1 << 2 };
}

enum class ContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    using Action = std::function<void(Control*)>;

    bool initWithFrame(const Rect& frame) override;

    bool isEnabled() const { return mEnabled; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return mSelected; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return mHighlighted; }
    virtual void setHighlighted(bool h);
    unsigned state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return mHAlign; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { mHAlign = a; setNeedsLayout(); }
    ContentVerticalAlignment contentVerticalAlignment() const { return mVAlign; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { mVAlign = a; setNeedsLayout(); }

    // Actions run in the order added. Returns an id for removeTarget.
    int addTarget(unsigned events, Action action);
    void removeTarget(int id);
    void removeAllTargets(unsigned events = ControlEvent::AllEvents);
    bool hasTargets(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    // Tracking (override to follow a touch; return false to stop tracking).
    virtual bool beginTrackingWithTouch(Touch* touch, Event* event) { return true; }
    virtual bool continueTrackingWithTouch(Touch* touch, Event* event) { return true; }
    virtual void endTrackingWithTouch(Touch* touch, Event* event) {}
    virtual void cancelTrackingWithEvent(Event* event) {}
    bool isTracking() const { return mTracking; }
    bool isTouchInside() const { return mTouchInside; }
    // A control that follows the finger (a slider's thumb, a switch, a field) keeps a drag that
    // starts on it; one that acts on a tap alone lets a scroll view around it take the drag.
    virtual bool followsDrags() const { return true; }
    // How far outside the bounds a drag still counts as inside.
    static constexpr double kDragTolerance = 70;

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override;

protected:
    // Called after the state changed (enabled/selected/highlighted).
    virtual void stateChanged() { setNeedsDisplay(); }

private:
    // Shared so an action that removes itself keeps running, and keeps its own state between calls.
    struct Target { int id; unsigned events; std::shared_ptr<Action> action; };
    std::vector<Target> mTargets;
    int mNextId = 1;
    bool mEnabled = true, mSelected = false, mHighlighted = false;
    bool mTracking = false, mTouchInside = false;
    ContentHorizontalAlignment mHAlign = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment mVAlign = ContentVerticalAlignment::Center;
};
