#pragma once
// The screen (size in points and scale, set by the host from the device class) and the window:
// the root of the view tree, the place input arrives and the composed frame comes from.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/ui/View.h"

class GestureRecognizer;
class ViewController;

class Screen {
public:
    static Screen& main();
    Rect bounds() const { return mBounds; }
    double scale() const { return mScale; }
    // Set by the host (device class) before the window is made.
    void setBounds(Size points) { mBounds = Rect(0, 0, points.width, points.height); }
    void setScale(double s) { mScale = s > 0 ? s : 1; }
    // The bounds less the status bar (20 points at the top) unless the status bar is hidden.
    Rect applicationFrame() const;
    bool isStatusBarHidden() const { return mStatusBarHidden; }
    void setStatusBarHidden(bool h) { mStatusBarHidden = h; }
private:
    Rect mBounds{0, 0, 375, 667};
    double mScale = 2;
    bool mStatusBarHidden = true;
};

class Window : public View {
public:
    Window();
    ~Window() override;
    bool initWithFrame(const Rect& frame) override;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static Window* keyWindow();

    ViewController* rootViewController() const { return mRoot.get(); }
    // Its view fills the window and becomes the first subview.
    void setRootViewController(std::shared_ptr<ViewController> vc);

    // Turns the interface when the root controller allows it: will-rotate, the change, did-rotate
    // (also for a presented controller). Returns whether it turned.
    bool rotateToInterfaceOrientation(int orientation, double duration = 0.3);

    // ---- Input from the host ----
    // One touch (id tells fingers apart), location in window points. While any touch is down
    // the main run loop runs in the tracking mode, in the default mode after. Several fingers
    // may be down at once; a view that is not multiple-touch enabled gets only the first of
    // those on it (the others still reach the recognisers).
    void sendTouch(TouchPhase phase, Point location, double timestamp, int touchId = 0);
    // Gives a touch under way to `to` (a scroll view taking a drag that began on a button in its
    // content): the view that had it is told it was cancelled, and what follows goes to `to`.
    // False when no view has the touch any more (a recogniser took it).
    bool handOverTouch(Touch* t, View* to);
    // The wheel or the touchpad scrolled `delta` points along the window's axes (positive:
    // further down or right) over `location`: offered to the view there, then to its
    // superviews, until one scrolls. Returns whether one did.
    bool sendScroll(Point location, Point delta);
    // A zoom by `factor` about `location` (Ctrl + wheel, a touchpad's pinch), offered the same way.
    bool sendMagnify(Point location, double factor);
    // A mouse wheel's notch (15 degrees) scrolls this many points; with Ctrl, this many notches
    // double the zoom (the factor for n notches: exp2(n / kWheelNotchesPerDoubling)).
    static constexpr double kWheelNotchPoints = 40;
    static constexpr double kWheelNotchesPerDoubling = 4;
    // Keyboard text and named keys ("Return", "Backspace", ...) for the first responder.
    // Return false when no responder took them. Bytes of the text that are not UTF-8 arrive
    // as U+FFFD.
    bool sendText(const std::string& text);
    bool sendKey(const std::string& name);
    Responder* firstResponder() const { return mFirstResponder; }
    bool isTracking() const { return !mTouches.empty(); }

    // ---- The front layer: alerts ----
    // An overlay stands in front of every other subview of the window, whatever is added,
    // inserted or brought to the front after it (the stage's screens, presented screens, sheets),
    // and no flip of the stage turns it. Adding it again brings it in front of the other
    // overlays. Taking it out of the window ends it.
    void addOverlay(const ViewPtr& v);
    void removeOverlay(const View* v);
    bool isOverlay(const View* v) const;

    // ---- What a person sees (the script driver and tests) ----
    // The frame composed now (render() runs first) and, by view, the parts of it a person sees,
    // in window points. A view is seen where it lies on the screen inside the clips of the views
    // it lies in, and no opaque view drawn in front of it (its own subviews aside) covers it.
    // Left out: views hidden or fully transparent (or in such a view) and views on the hidden
    // side of a flip. A view inside a masked view is seen where the masked view is.
    std::unordered_map<const View*, std::vector<Rect>> seenParts();
    bool isSeen(const View* v) { return seenParts().count(v) > 0; }

    // ---- Composition ----
    // True when the next render() would differ from the last frame.
    bool needsComposite() const;
    // Lays out, redraws dirty views and composes the tree at the screen scale; the frame is
    // an image of bounds x scale pixels. Returns the last frame when nothing changed.
    ImagePtr render();
    // Called (once per change, on the main thread) when a render is due.
    void setNeedsRenderHandler(std::function<void()> fn) {
        mRenderHandler = std::move(fn);
        mRenderNotified = false;
    }
    // The frame as if composed for the first time: every view in the window draws again and the
    // whole frame is composed, nothing taken from earlier frames. Tests compare it with the frame
    // render() composed from its damage; the frames after it compose their damage again.
    ImagePtr renderAfresh();
    double scale() const;
    // The frame pixels the last render() composed again, as a few disjoint rectangles: empty
    // when nothing shows differently, the whole frame the first time and after a resize.
    const std::vector<Rect>& lastDamage() const { return mDamage; }
    // Frame pixels the last render() moved rather than composed (a scrolled view's content): the
    // pixels of `area` (one of lastDamage()) are those of the frame before, `by` pixels away.
    struct Move {
        Rect area;
        Point by;
    };
    const std::optional<Move>& lastMove() const { return mMove; }
    // Counts since the window was made (tests, benchmarks, the host's frame log).
    struct FrameStats {
        unsigned long requested = 0;    // render requests sent to the handler
        unsigned long composed = 0;     // renders that composed pixels
        unsigned long still = 0;        // renders that found nothing shown differently
        unsigned long long pixels = 0;  // frame pixels composed
        // Frame pixels moved with a scrolled view's content instead of composed again.
        unsigned long long movedPixels = 0;
        // Copies of drawings turned a quarter (a screen held sideways): made for drawings that
        // show unchanged in a second frame, and made again after the cache gave them up (a
        // screen whose drawings all fit the cache rebuilds none).
        unsigned long turnedCopies = 0;
        unsigned long turnedRebuilds = 0;
        // Frame pixels composed from an opaque view up, what lies under it left out; and pixels
        // of drawings left out as fully transparent.
        unsigned long long coveredPixels = 0;
        unsigned long long clearPixels = 0;
    };
    const FrameStats& frameStats() const { return mStats; }
    // Pixels the compositor keeps, over all windows: the drawings of every live view with their
    // shadows, masks and flip snapshots, and the copies of drawings turned a quarter.
    struct CacheBytes {
        size_t views = 0;
        size_t turned = 0;
        size_t liveViews = 0;  // views alive, in windows or not
        size_t total() const { return views + turned; }
    };
    static CacheBytes cacheBytes();

    // Internal.
    void setFirstResponder(Responder* r) { mFirstResponder = r; }
    void noteNeedsComposite();
    void noteDisplayAdded();
    void responderGone(Responder* r);
    void didAddSubview(View* subview) override;
    void didReorderSubviews() override;
    void willRemoveSubview(View* subview) override;
    View* hitTest(Point p, const Event* event) override;
    struct Compositor;

private:
    // Offers an input to the view under `location` and then to each of its superviews until one takes it.
    bool offerUpFrom(Point location, const std::function<bool(View*)>& take);
    void deliver(Touch* t, TouchPhase phase);
    std::shared_ptr<ViewController> mRoot;
    bool mVisible = false;
    std::map<int, std::vector<std::shared_ptr<GestureRecognizer>>> mTouchRecognizers;  // per touch
    std::map<int, bool> mViewCancelled;  // a recogniser took the touch from its view
    Responder* mFirstResponder = nullptr;
    std::map<int, std::unique_ptr<Touch>> mTouches;
    Event mEvent;
    // Keeps the overlays after every other subview, in their own order.
    void keepOverlaysInFront();
    std::vector<std::weak_ptr<View>> mOverlays;
    bool mOrderingOverlays = false;
    std::function<void()> mRenderHandler;
    bool mCompositeDue = true;
    bool mRenderNotified = false;
    struct CompositorDeleter {
        void operator()(Compositor* c) const;
    };
    std::unique_ptr<Compositor, CompositorDeleter> mCompositor;
    ImagePtr mLastFrame;
    std::vector<Rect> mDamage;
    std::optional<Move> mMove;
    FrameStats mStats;
    double mLastTapTime = -1;
    Point mLastTapPoint;
    int mTapCount = 0;
};
