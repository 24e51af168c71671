/*
 * Sits at the root of the view tree and routes host input into it. Each touch id keeps its Touch,
 * the recognisers gathered at touch-down and a flag telling whether its view lost it; sendTouch
 * builds that state and deliver hands each phase to the recognisers first, then to the view unless
 * it lost the touch. Wheel and zoom climb from the hit view through its superviews, and text and
 * keys go to the first responder. Overlays are held weakly and pushed back to the front after
 * every add or reorder, and the key window is one global kept in step with Application.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewPrivate.h"

namespace {
// The single key window, shared by every Window; the destructor clears it so it never outlives its
// window.
Window* gKeyWindow = nullptr;
// A second touch within this time and distance of the last tap counts as a multiple tap.
constexpr double kMultiTapTime = 0.35;
constexpr double kMultiTapDistance = 20;
constexpr double kStatusBarHeight = 20;
}  // namespace

// With the status bar shown, a 375 by 667 screen gives the frame (0, 20, 375, 647).
Rect Screen::applicationFrame() const {
    if (mStatusBarHidden) return mBounds;
    return Rect(0, kStatusBarHeight, mBounds.width(), mBounds.height() - kStatusBarHeight);
}

Screen& Screen::main() {
    static Screen s;
    return s;
}

Window::Window() = default;

Window::~Window() {
    mFirstResponder = nullptr;
    // Subviews leave the window while it is still whole.
    for (auto& s : std::vector<ViewPtr>(subviews())) s->setWindowRecursive(nullptr);
    if (gKeyWindow == this) gKeyWindow = nullptr;
    if (Application::shared().keyWindow() == this) Application::shared().setKeyWindow(nullptr);
    mTouches.clear();
    mTouchRecognizers.clear();
}

bool Window::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    // The window counts as its own window, and so do the views already inside it.
    setWindowRecursive(this);
    return true;
}

double Window::scale() const { return Screen::main().scale(); }

void Window::makeKeyWindow() {
    gKeyWindow = this;
    Application::shared().setKeyWindow(this);
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
    mVisible = true;
    // A root set while the window was hidden got no appearance calls, so it gets them now, and
    // only once.
    if (mRoot && !mRoot->isAppeared()) {
        mRoot->beginAppearance(true, false);
        mRoot->endAppearance(false);
    }
    noteNeedsComposite();
}

bool Window::isKeyWindow() const { return gKeyWindow == this; }
Window* Window::keyWindow() { return gKeyWindow; }

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (vc == mRoot) return;
    auto old = mRoot;
    // The old root's view disappears around its removal, and only if it was shown; it is removed
    // only while this window is still its superview.
    if (old) {
        bool shown = old->isAppeared();
        if (shown) old->beginAppearance(false, false);
        if (old->isViewLoaded() && old->view()->superview() == this) old->view()->removeFromSuperview();
        if (shown) old->endAppearance(false);
    }
    mRoot = std::move(vc);
    if (!mRoot) return;
    View* v = mRoot->view();
    // Without a view, mRoot stays set but nothing is inserted.
    if (!v) return;
    v->setFrame(Screen::main().applicationFrame());
    if (mVisible) mRoot->beginAppearance(true, false);
    // Index 0 puts the root's view behind every other subview, overlays included. Appearance calls
    // bracket the insertion only while the window is visible.
    insertSubview(mRoot->viewPtr(), 0);
    if (mVisible) mRoot->endAppearance(false);
}

bool Window::rotateToInterfaceOrientation(int orientation, double duration) {
    // Orientations outside 1 to 4 are refused before any controller is asked.
    if (!mRoot || orientation < 1 || orientation > 4) return false;
    int from = mRoot->interfaceOrientation();
    if (from == orientation || !mRoot->shouldAutorotateToInterfaceOrientation(orientation)) return false;
    std::vector<ViewController*> chain;
    // The root and then each controller it presents, one level at a time.
    for (ViewController* vc = mRoot.get(); vc; vc = vc->modalViewController()) chain.push_back(vc);
    // All controllers hear will-rotate before any changes. The status bar turns between the change
    // and did-rotate, animated only when duration > 0, and did-rotate passes the old orientation.
    for (auto* vc : chain) vc->willRotateToInterfaceOrientation(orientation, duration);
    for (auto* vc : chain) vc->setInterfaceOrientation(orientation);
    Application::shared().setStatusBarOrientation(orientation, duration > 0);
    for (auto* vc : chain) vc->didRotateFromInterfaceOrientation(from);
    return true;
}

// ---------------------------------------------------------------- overlays

void Window::addOverlay(const ViewPtr& v) {
    if (!v) return;
    // A view that is already an overlay is not listed twice. addSubview still runs for it, so the
    // overlay is added to the window again.
    if (!isOverlay(v.get())) mOverlays.push_back(v);
    addSubview(v);
}

void Window::removeOverlay(const View* v) {
    // Also drops entries whose views have died.
    mOverlays.erase(std::remove_if(mOverlays.begin(), mOverlays.end(),
                                   [v](const std::weak_ptr<View>& w) { auto s = w.lock(); return !s || s.get() == v; }),
                    mOverlays.end());
}

bool Window::isOverlay(const View* v) const {
    return v && std::any_of(mOverlays.begin(), mOverlays.end(),
                            [v](const std::weak_ptr<View>& w) { return !w.expired() && w.lock().get() == v; });
}

void Window::keepOverlaysInFront() {
    // bringSubviewToFront calls didReorderSubviews, which calls back here; the flag ends that
    // loop.
    if (mOverlays.empty() || mOrderingOverlays) return;
    const std::vector<ViewPtr>& subs = subviews();
    std::vector<View*> overlays;
    bool inFront = true;
    // For subviews [A, O1, B, O2], B stands after O1, so O1 and then O2 are brought forward,
    // giving [A, B, O1, O2] with the overlays still in their own order.
    for (const ViewPtr& s : subs) {
        if (isOverlay(s.get())) overlays.push_back(s.get());
        else if (!overlays.empty()) inFront = false;  // something stands before an overlay
    }
    if (inFront) return;
    mOrderingOverlays = true;
    for (View* o : overlays) bringSubviewToFront(o);
    mOrderingOverlays = false;
}

void Window::didAddSubview(View*) { keepOverlaysInFront(); }

void Window::didReorderSubviews() { keepOverlaysInFront(); }

void Window::willRemoveSubview(View* subview) {
    if (isOverlay(subview)) removeOverlay(subview);
}

View* Window::hitTest(Point p, const Event* e) { return View::hitTest(p, e); }

void Window::responderGone(Responder* r) {
    if (mFirstResponder == r) mFirstResponder = nullptr;
}

// ---------------------------------------------------------------- touches

void Window::deliver(Touch* t, TouchPhase phase) {
    // Each call carries a single touch. The event lists every touch that is down, in id order.
    std::vector<Touch*> list{t};
    mEvent.mTimestamp = t->mTimestamp;
    mEvent.mTouches.clear();
    for (auto& [id, touch] : mTouches) mEvent.mTouches.push_back(touch.get());

    auto& recs = mTouchRecognizers[t->mId];
    // Iterates a copy, so a recogniser that changes the list during its callback does not disturb
    // the loop.
    for (auto& g : std::vector<std::shared_ptr<GestureRecognizer>>(recs)) {
        if (!g->isEnabled() || !g->view()) continue;
        switch (phase) {
        case TouchPhase::Began: g->touchesBegan(list, &mEvent); break;
        case TouchPhase::Moved: g->touchesMoved(list, &mEvent); break;
        case TouchPhase::Ended: g->touchesEnded(list, &mEvent); break;
        default: g->touchesCancelled(list, &mEvent); break;
        }
    }
    // Once set, this flag stays set until the touch ends, so its view gets no further phases.
    bool &cancelled = mViewCancelled[t->mId];
    if (!cancelled) {
        for (auto& g : recs) {
            GestureState s = g->state();
            if (g->cancelsTouchesInView &&
                (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended)) {
                cancelled = true;
                // On Began the view has not seen the touch yet, so there is nothing to cancel;
                // after that, it gets one touchesCancelled.
                if (phase != TouchPhase::Began) {
                    if (View* v = t->view()) {
                        // Holds the view alive through the callback, in case the callback removes
                        // it.
                        auto keep = v->sharedFromThis();
                        // The phase reads Cancelled only during this call; the recognisers and the
                        // end-of-touch cleanup still see the real phase.
                        TouchPhase saved = t->mPhase;
                        t->mPhase = TouchPhase::Cancelled;
                        v->touchesCancelled(list, &mEvent);
                        t->mPhase = saved;
                    }
                }
                break;
            }
        }
    }
    if (!cancelled) {
        if (View* v = t->view()) {
            auto keep = v->sharedFromThis();
            switch (phase) {
            case TouchPhase::Began: v->touchesBegan(list, &mEvent); break;
            case TouchPhase::Moved: v->touchesMoved(list, &mEvent); break;
            case TouchPhase::Ended: v->touchesEnded(list, &mEvent); break;
            default: v->touchesCancelled(list, &mEvent); break;
            }
        }
    }
}

void Window::sendTouch(TouchPhase phase, Point location, double timestamp, int touchId) {
    // Holds the window alive while callbacks run, in case one of them releases it.
    auto keepSelf = sharedFromThis();
    auto it = mTouches.find(touchId);
    if (phase == TouchPhase::Began) {
        // A Began for an id that is still down first cancels the old touch, so the per-id maps
        // never hold two touches.
        if (it != mTouches.end()) sendTouch(TouchPhase::Cancelled, it->second->mLocation, timestamp, touchId);
        auto t = std::make_unique<Touch>();
        t->mId = touchId;
        t->mWindow = this;
        t->mLocation = t->mPrevious = location;
        t->mTimestamp = timestamp;
        t->mPhase = TouchPhase::Began;
        double dx = location.x - mLastTapPoint.x, dy = location.y - mLastTapPoint.y;
        // A tap that ended at (100, 100) at 1.0 s, followed by a touch at (110, 105) at 1.2 s,
        // lies 11.2 points away after 0.2 s, so it counts as tap 2.
        if (mLastTapTime >= 0 && timestamp - mLastTapTime <= kMultiTapTime &&
            std::hypot(dx, dy) <= kMultiTapDistance)
            mTapCount++;
        else
            mTapCount = 1;
        t->mTapCount = mTapCount;
        // Layout runs before hit-testing, so the test uses current frames.
        layoutIfNeeded();
        View* hit = hitTest(location, &mEvent);
        if (hit) t->mView = hit->sharedFromThis();
        // Recognisers of the view and its ancestors see the touch first, up to a view that
        // holds its touches (a sheet, an alert, a popup): what lies behind it sees none.
        std::vector<std::shared_ptr<GestureRecognizer>> recs;
        for (View* v = hit; v; v = v->superview()) {
            for (auto& g : v->gestureRecognizers())
                if (g->isEnabled() && (!g->shouldReceiveTouch || g->shouldReceiveTouch(g.get(), t.get())))
                    recs.push_back(g);
            // Recognisers beyond a view that holds its touches never see this touch.
            if (v->holdsTouches()) break;
        }
        // A view that takes one finger at a time keeps the one it has.
        bool viewBusy = false;
        if (hit && !hit->isMultipleTouchEnabled())
            for (auto& [id, other] : mTouches)
                if (other->view() == hit) viewBusy = true;
        Touch* raw = t.get();
        mTouches[touchId] = std::move(t);
        mTouchRecognizers[touchId] = std::move(recs);
        // A busy view starts with the touch already taken away, so it never receives this touch;
        // the recognisers still do.
        mViewCancelled[touchId] = viewBusy;
        RunLoop::main().setCurrentMode(RunLoopMode::Tracking);
        deliver(raw, TouchPhase::Began);
        return;
    }
    // A later phase for an unknown id is dropped.
    if (it == mTouches.end()) return;  // a move or end without a touch down
    Touch* t = it->second.get();
    t->mPrevious = t->mLocation;
    t->mLocation = location;
    t->mTimestamp = timestamp;
    // A stationary touch updates its position and time but reaches no one.
    if (phase == TouchPhase::Stationary) return;
    t->mPhase = phase == TouchPhase::Moved ? TouchPhase::Moved : phase;
    deliver(t, t->mPhase);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        if (phase == TouchPhase::Ended) {
            // Only touches that end, not cancelled ones, count as taps for the multi-tap check.
            mLastTapTime = timestamp;
            mLastTapPoint = location;
        }
        // The recognisers are moved out before the maps are erased, so they can still be visited
        // below.
        auto recs = std::move(mTouchRecognizers[touchId]);
        mTouchRecognizers.erase(touchId);
        mViewCancelled.erase(touchId);
        mTouches.erase(touchId);
        for (auto& g : recs) {
            // Recognisers that still track other fingers are left alone. A gesture in Began or
            // Changed keeps its state; finished ones are reset fully, and Possible ones are reset
            // without resetState.
            if (g->numberOfTouches() > 0) continue;
            GestureState s = g->state();
            if (s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed ||
                s == GestureState::Began || s == GestureState::Changed) {
                if (s == GestureState::Began || s == GestureState::Changed) continue;
                g->reset();
                g->resetState();
            } else if (s == GestureState::Possible) {
                g->reset();
            }
        }
        // Tracking mode lasts until the last finger lifts.
        if (mTouches.empty()) RunLoop::main().setCurrentMode(RunLoopMode::Default);
    }
}

bool Window::handOverTouch(Touch* t, View* to) {
    // An unknown touch, or one a recogniser already took from its view, cannot be handed over.
    if (!t || !to || mTouches.find(t->mId) == mTouches.end() || mViewCancelled[t->mId]) return false;
    if (View* from = t->view(); from && from != to) {
        auto keep = from->sharedFromThis();
        const TouchPhase saved = t->mPhase;
        t->mPhase = TouchPhase::Cancelled;
        // The old view sees the touch as cancelled for this one call; the phase is then restored.
        from->touchesCancelled({t}, &mEvent);
        t->mPhase = saved;
    }
    t->mView = to->sharedFromThis();
    return true;
}

// ---------------------------------------------------------------- wheel and zoom

bool Window::offerUpFrom(Point location, const std::function<bool(View*)>& take) {
    // A non-finite location reaches no view.
    if (!std::isfinite(location.x) || !std::isfinite(location.y)) return false;
    auto keepSelf = sharedFromThis();
    layoutIfNeeded();
    View* hit = hitTest(location, &mEvent);
    for (View* v = hit; v; v = v->superview()) {
        // Each view is held alive while it is asked.
        auto keep = v->sharedFromThis();
        if (take(v)) return true;
        // A view that holds its touches stops the climb even when it declines, so views behind it
        // see nothing.
        if (v->holdsTouches()) return false;
    }
    return false;
}

bool Window::sendScroll(Point location, Point delta) {
    // Each view gets the location in its own coordinates, while the delta stays along the window's
    // axes.
    return offerUpFrom(location, [&](View* v) { return v->scrollWheel(delta, v->convertPointFrom(location, nullptr)); });
}

bool Window::sendMagnify(Point location, double factor) {
    return offerUpFrom(location, [&](View* v) { return v->magnify(factor, v->convertPointFrom(location, nullptr)); });
}

// ---------------------------------------------------------------- keys

bool Window::sendText(const std::string& text) {
    // With no first responder, both text and keys return false.
    Responder* r = mFirstResponder;
    // Whatever the keyboard or a script hands over, fields store only valid UTF-8: the files
    // they end up in are read by others too.
    return r && r->insertText(utf8::makeValid(text));
}

bool Window::sendKey(const std::string& name) {
    Responder* r = mFirstResponder;
    return r && r->keyPressed(name);
}
