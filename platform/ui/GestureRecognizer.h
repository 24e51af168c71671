#pragma once
// Gesture recognisers: attached to a view, they see its touches (and those of its subviews)
// before the view does. Subclasses (pan, tap) follow the touches and move the state;
// actions run on Began, Changed and Ended (and on Ended alone for discrete gestures).
#include <functional>
#include <vector>
#include "platform/graphics/Geometry.h"
#include "platform/ui/Responder.h"

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer*)>;
    virtual ~GestureRecognizer() = default;

    View* view() const { return mView; }
    GestureState state() const { return mState; }
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool e);
    // When recognised, the view's touches are cancelled (default true).
    bool cancelsTouchesInView = true;

    void addTarget(Action a) { mActions.push_back(std::move(a)); }
    void removeAllTargets() { mActions.clear(); }
    // The delegate's vetoes.
    std::function<bool(GestureRecognizer*, Touch*)> shouldReceiveTouch;
    std::function<bool(GestureRecognizer*)> shouldBegin;
    std::function<bool(GestureRecognizer*, GestureRecognizer*)> shouldRecognizeSimultaneously;

    // Centroid of the tracked touches in `v` (window when null).
    virtual Point locationInView(const View* v) const;
    size_t numberOfTouches() const { return mTouches.size(); }
    const std::vector<Touch*>& touches() const { return mTouches; }

    // Touch delivery (the window calls these; subclasses override and call the base first).
    virtual void touchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void touchesCancelled(const std::vector<Touch*>& touches, Event* event);
    // Back to Possible after the gesture ended and all its touches are up.
    virtual void reset() {}

    // Internal.
    void attach(View* v) { mView = v; }
    void resetState();

protected:
    // Moves the state; Began/Changed/Ended (and Cancelled) run the actions.
    // A move to Began is refused (becomes Failed) when shouldBegin says no.
    void setState(GestureState s);

private:
    View* mView = nullptr;
    GestureState mState = GestureState::Possible;
    bool mEnabled = true;
    std::vector<Action> mActions;
    std::vector<Touch*> mTouches;
};
