#pragma once
// A view that shows a part of a larger content area (contentSize) and moves it with the
// finger: drag, deceleration, paging and the rubber-band bounce at the edges. The content
// offset is the bounds origin. Motion runs on the main run loop's clock (a 60 Hz timer in the
// common modes, alive only while something moves), so tests step it with RunLoop::runFor.
//
// Touches reach the scroll view through the responder chain: a touch on a subview that does
// not handle touches itself (plain views, cells, labels) drives the scroll view. A drag starts
// after kDragThreshold points of movement; a touch that never got that far is a tap (tapped()).
// A view in the content that takes its own taps (a button, a caption that chooses) keeps a tap,
// but once its finger has moved kDragThreshold along a way the content moves, the scroll view
// takes the touch over (canCancelContentTouches): that view is told the touch was cancelled
// and the content follows the finger. Controls that follow the finger themselves (sliders,
// switches, fields) and the content of a scroll view inside keep their drags.
//
// The wheel and the touchpad scroll it too (scrollWheel), within the content and without the
// bounce; a paging one turns a page a notch, and notches that come while a page turns carry the
// turn on rather than being lost. Where it has a view to zoom and room between its
// minimum and maximum zoom, two fingers pinch it (a pinch recogniser of its own), and the
// window's magnify (Ctrl + wheel, a touchpad's pinch) zooms it, always about the fingers' or the
// pointer's place.
#include <memory>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/WheelSteps.h"

class PinchGestureRecognizer;
class ScrollView;

// Every hook is optional. Not retained by the scroll view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // Every change of the content offset (drag, motion, programmatic).
    virtual void scrollViewDidScroll(ScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
    // decelerate: the content goes on moving (deceleration, page snap or bounce back).
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
    // End of setContentOffset / scrollRectToVisible with animation.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
    // The view that zoomScale scales (none: no zooming).
    virtual View* viewForZoomingInScrollView(ScrollView& scrollView) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView& scrollView) {}
    virtual void scrollViewDidEndZooming(ScrollView& scrollView, View* view, double scale) {}
};

enum class ScrollViewIndicatorStyle { Default = 0, Black = 1, White = 2 };

class ScrollView : public View {
public:
    ~ScrollView() override;
    bool initWithFrame(const Rect& frame) override;

    static constexpr double kDragThreshold = 8;        // points before a touch becomes a drag
    static constexpr double kDecelerationNormal = 0.998;  // velocity kept per millisecond
    static constexpr double kDecelerationFast = 0.99;
    static constexpr double kAnimationDuration = 0.3;  // setContentOffset animated, page snap

    // ---- Content ----
    Size contentSize() const { return mContentSize; }
    // Does not move the content (as the platform does); the offset may lie outside afterwards.
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point p) { setContentOffset(p, false); }
    // Animated: moves there in kAnimationDuration (ease out), then scrollViewDidEndScrollingAnimation.
    // Stops any motion in progress. No clamping (the caller chooses the place).
    virtual void setContentOffset(Point p, bool animated);
    EdgeInsets contentInset() const { return mInset; }
    void setContentInset(const EdgeInsets& e);
    // Scrolls the least distance that shows `rect` (content coordinates), within the content.
    void scrollRectToVisible(const Rect& rect, bool animated);
    // The offsets the content can rest at (origin = smallest, origin + size = largest).
    Rect offsetRange() const;

    // ---- Behaviour ----
    bool isScrollEnabled() const { return mScrollEnabled; }
    void setScrollEnabled(bool e);
    bool isPagingEnabled() const { return mPaging; }
    void setPagingEnabled(bool p) { mPaging = p; }
    bool bounces() const { return mBounces; }
    void setBounces(bool b) { mBounces = b; }
    bool alwaysBounceVertical() const { return mAlwaysBounceV; }
    void setAlwaysBounceVertical(bool b) { mAlwaysBounceV = b; }
    bool alwaysBounceHorizontal() const { return mAlwaysBounceH; }
    void setAlwaysBounceHorizontal(bool b) { mAlwaysBounceH = b; }
    bool isDirectionalLockEnabled() const { return mDirectionalLock; }
    void setDirectionalLockEnabled(bool b) { mDirectionalLock = b; }
    double decelerationRate() const { return mDecelerationRate; }
    void setDecelerationRate(double r) { mDecelerationRate = r; }
    bool showsHorizontalScrollIndicator() const { return mShowsH; }
    void setShowsHorizontalScrollIndicator(bool s) { mShowsH = s; }
    bool showsVerticalScrollIndicator() const { return mShowsV; }
    void setShowsVerticalScrollIndicator(bool s) { mShowsV = s; }
    ScrollViewIndicatorStyle indicatorStyle() const { return mIndicatorStyle; }
    void setIndicatorStyle(ScrollViewIndicatorStyle s) { mIndicatorStyle = s; }
    // Kept for completeness; touches are never delayed here.
    bool delaysContentTouches() const { return mDelaysTouches; }
    void setDelaysContentTouches(bool d) { mDelaysTouches = d; }
    // Whether a drag that began on a view in the content that takes its own taps moves the
    // content (default true).
    bool canCancelContentTouches() const { return mCanCancel; }
    void setCanCancelContentTouches(bool c) { mCanCancel = c; }
    bool scrollsToTop() const { return mScrollsToTop; }
    void setScrollsToTop(bool s) { mScrollsToTop = s; }
    // Shows the indicators for a moment.
    void flashScrollIndicators();

    // ---- State ----
    bool isTracking() const { return mTracking; }      // a touch is down on the content
    bool isDragging() const { return mDragging; }      // ... and has moved far enough
    bool isDecelerating() const { return mMotion == Motion::Decelerating; }
    bool isAnimatingScroll() const { return mMotion == Motion::Animating; }
    bool isZooming() const { return mZooming; }
    // Stops deceleration, bounce or animation where the content is now.
    void stopMotion();

    // ---- Zoom (the zoomed view comes from the delegate) ----
    double minimumZoomScale() const { return mMinZoom; }
    void setMinimumZoomScale(double s);
    double maximumZoomScale() const { return mMaxZoom; }
    void setMaximumZoomScale(double s);
    double zoomScale() const { return mZoom; }
    // Scales the zooming view about the content origin (clamped to the minimum and maximum);
    // the content size follows the view's scaled size. Animation is not drawn (jumps).
    void setZoomScale(double s, bool animated = false);
    // Zooms to `s` (clamped) keeping the content under `location` (content coordinates) where it
    // is on the screen; the offset then stays within the content.
    void setZoomScale(double s, Point location);
    // Present once the zoom has room (maximum above minimum); null before.
    PinchGestureRecognizer* pinchGestureRecognizer() const { return mPinch.get(); }
    bool bouncesZoom() const { return mBouncesZoom; }
    void setBouncesZoom(bool b) { mBouncesZoom = b; }

    // ---- Delegate (not retained) ----
    ScrollViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(ScrollViewDelegate* d) { mDelegate = d; }

    // ---- Touches ----
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override;

    // ---- Wheel and touchpad ----
    bool scrollWheel(Point delta, Point location) override;
    bool magnify(double factor, Point location) override;

    void layoutSubviews() override;

protected:
    // Hooks for subclasses (points in content coordinates).
    // A touch went down on the content (not one that only stopped a motion).
    virtual void trackingBegan(Point p, Touch* touch) {}
    // The touch moved far enough to drag (the subclass drops highlights).
    virtual void draggingBegan() {}
    // The touch went up without dragging (and did not stop a motion).
    virtual void tapped(Point p, Touch* touch) {}
    // The touch was cancelled or ended otherwise than by a tap.
    virtual void trackingEnded() {}
    // Called after every content-offset change, before the delegate's scrollViewDidScroll.
    virtual void contentOffsetChanged() {}
    void notifyDidScroll();

private:
    class ContentTakeover;
    enum class Motion { None, Decelerating, Animating };
    // One axis of a motion, as a function of the time since it started (so the result does
    // not depend on how often the timer fires).
    struct Axis {
        enum Mode { Idle, Decel, Spring, Tween } mode = Idle;
        double t0 = 0;
        double start = 0, v0 = 0;   // offset and velocity (points/s) at t0
        double edge = 0;            // Spring: rest position; Tween: target
        double lo = 0, hi = 0;      // Decel: the range it may rest in
    };
    void startTimer();
    void stopTimer();
    void tick();
    void setOffsetInternal(Point p);
    Point rubberBand(Point raw) const;
    bool canScrollX() const;
    bool canScrollY() const;
    void releaseDrag(Point velocity);
    void startAxis(Axis& a, double pos, double v, double lo, double hi, double now, double pageSize);
    double stepAxis(Axis& a, double now);
    void finishMotion();
    Point currentVelocity() const;
    Point fingerInOwnAxes(const Touch* t) const;
    // Tracking a touch from `start` (own axes), a new one or one taken over from the content.
    void beginTracking(const Touch* t, Point start);
    // A finger from `from` to `to` (own axes) has moved far enough along a way the content
    // moves to drag it.
    bool dragsFrom(Point from, Point to) const;
    // Whether a drag that began on `v` may move the content instead.
    bool mayTakeDragFrom(const View* v) const;
    void showIndicators(bool show);
    void updateIndicators();
    View* zoomingView() const;
    void updatePinchRecognizer();
    void pinched(PinchGestureRecognizer* pinch);
    // Zoom to s with the unscaled content point `anchor` under `own` (the view's own axes).
    bool zoomKeeping(double s, Point anchor, Point own);
    // A paging view's turns owed to the wheel: started now where the range allows, else as soon
    // as it does while the content moves (a delegate that grows the content as it scrolls).
    void turnOwedPages();

    Size mContentSize;
    EdgeInsets mInset;
    bool mScrollEnabled = true, mPaging = false, mBounces = true;
    bool mAlwaysBounceV = false, mAlwaysBounceH = false, mDirectionalLock = false;
    double mDecelerationRate = kDecelerationNormal;
    bool mShowsH = true, mShowsV = true, mDelaysTouches = true, mCanCancel = true, mScrollsToTop = true;
    ScrollViewIndicatorStyle mIndicatorStyle = ScrollViewIndicatorStyle::Default;
    double mMinZoom = 1, mMaxZoom = 1, mZoom = 1;
    bool mBouncesZoom = true;
    bool mZooming = false;
    std::shared_ptr<PinchGestureRecognizer> mPinch;
    std::shared_ptr<ContentTakeover> mTakeover;
    double mPinchZoom = 1;       // the zoom when the pinch began
    Point mPinchAnchor;          // the unscaled content point under the fingers then
    WheelSteps mWheelX, mWheelY;  // a paging view's scroll not yet worth a page
    int mOwedX = 0, mOwedY = 0;   // pages the wheel asked for that no turn has taken yet
    ScrollViewDelegate* mDelegate = nullptr;

    // Touch tracking.
    bool mTracking = false, mDragging = false, mStoppedMotion = false;
    int mTouchId = -1;
    Point mTouchStart;        // the finger in the view's own (unscrolled) axes
    Point mOffsetAtStart;     // offset when the drag began
    Point mDragOrigin;        // where the drag began (after the threshold), own axes
    bool mLockX = false, mLockY = false;  // directional lock
    struct Sample { double t; Point p; };
    std::vector<Sample> mSamples;

    // Motion.
    Motion mMotion = Motion::None;
    Axis mAx, mAy;
    bool mSnapping = false;   // a paging snap or bounce: ends like a deceleration
    std::shared_ptr<Timer> mTimer;

    std::shared_ptr<View> mIndicatorH, mIndicatorV;
    std::shared_ptr<Timer> mIndicatorTimer;
};
