#pragma once
// Touches, events and the responder chain (touches not handled go to the next responder;
// keyboard text goes to the first responder).
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/Geometry.h"

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    // Location in `view`'s coordinates (window coordinates when null).
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    // The view the touch began on (it sticks to it); null once that view is gone.
    View* view() const;
    Window* window() const { return mWindow; }
    TouchPhase phase() const { return mPhase; }
    int tapCount() const { return mTapCount; }
    double timestamp() const { return mTimestamp; }

    // Filled by the window.
    std::weak_ptr<View> mView;
    Window* mWindow = nullptr;
    Point mLocation, mPrevious;  // window points
    TouchPhase mPhase = TouchPhase::Began;
    int mTapCount = 1;
    double mTimestamp = 0;
    int mId = 0;
};

class Event {
public:
    double timestamp() const { return mTimestamp; }
    const std::vector<Touch*>& allTouches() const { return mTouches; }
    std::vector<Touch*> touchesForView(const View* v) const;

    std::vector<Touch*> mTouches;
    double mTimestamp = 0;
};

class Responder {
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }

    // The defaults pass the touches on to the next responder.
    virtual void touchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // First responder (keyboard focus). A responder that can become first responder gets the
    // host's text and keys.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Keyboard input for the first responder: UTF-8 text, and keys named "Return", "Backspace",
    // "Escape", "Tab", "Left", "Right", "Up", "Down". Return true when used.
    virtual bool insertText(const std::string& text) { return false; }
    virtual bool keyPressed(const std::string& name) { return false; }

protected:
    // The window whose first responder this would become (views return theirs).
    virtual Window* responderWindow() const { return nullptr; }
};
