/*
 * Moves the content by setting the bounds origin, which is the content offset, within a range
 * given by the content size, the insets and the bounds. One tracked finger drags it, stretching
 * past the ends when bouncing. Wheel and touchpad deltas move it or turn pages, and a pinch or
 * magnify zooms the view the delegate names. On release each axis gets its own motion (Tween,
 * Decel or Spring), which tick steps on a repeating timer until both axes are Idle; finishMotion
 * then tells the delegate. ContentTakeover lets a drag that began on a control in the content pass
 * to the scroll view, and the indicator bars are subviews repositioned with every offset change.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include "platform/foundation/Log.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kTick = 1.0 / 60;
constexpr double kSpring = 12;           // rad/s of the critically damped edge spring
constexpr double kMinVelocity = 20;      // points/s below which a release does not coast
constexpr double kPageFlickVelocity = 200;
constexpr double kVelocityWindow = 0.1;  // seconds of finger samples the release velocity uses
constexpr double kIndicatorWidth = 2.5;
constexpr double kIndicatorMargin = 3;

// Cubic ease-out: halfway through the time (p = 0.5) the content has covered 0.875 of the way.
double easeOut(double p) {
    p = std::clamp(p, 0.0, 1.0);
    return 1 - (1 - p) * (1 - p) * (1 - p);
}

// How far the content follows a finger pulling it `x` points past an edge of a `dim` wide view.
double rubber(double x, double dim) {
    if (dim <= 0) return 0;
    // Approaches dim but never reaches it. Pulled 100 points past the edge of a 400 point view:
    // 100 × 0.55 / 400 = 0.1375, and 1 − 1 / 1.1375 ≈ 0.12 of 400 is about 48 points.
    return (1 - 1 / (x * 0.55 / dim + 1)) * dim;
}

// The stretch past an end is kept to whole points, as the finger's own moves are: the content
// then moves by whole pixels, which are moved rather than composed again.
double rubberAxis(double raw, double lo, double hi, double dim, bool bounces) {
    auto stretch = [&](double x) { return std::round(rubber(x, dim)); };
    // With lo = 0, raw = −100 and dim 400 the offset becomes −48; without bounces it stops at lo.
    if (raw < lo) return bounces ? lo - stretch(lo - raw) : lo;
    if (raw > hi) return bounces ? hi + stretch(raw - hi) : hi;
    return raw;
}

}  // namespace

// Watches a touch on a view of the content that keeps its touches (a button) and, once it
// drags, hands it to the scroll view. It never begins: the window then delivers the rest of the
// touch to the scroll view as to any view.
class ScrollView::ContentTakeover : public GestureRecognizer {
public:
    // The view the touch began on keeps getting it while this watches.
    explicit ContentTakeover(std::weak_ptr<View> owner) : mOwner(std::move(owner)) { cancelsTouchesInView = false; }

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override {
        // Starts afresh after a finished watch once no touch is being watched.
        if (state() != GestureState::Possible && !mTouch) resetState();
        GestureRecognizer::touchesBegan(touches, event);
        // Only the first touch of a batch is watched, and only one touch at a time.
        if (mTouch || touches.empty() || state() != GestureState::Possible) return;
        auto owner = std::static_pointer_cast<ScrollView>(mOwner.lock());
        Touch* t = touches.front();
        // A view the scroll view may not take from fails the watch at once, and the touch stays
        // with that view.
        if (!owner || !owner->mayTakeDragFrom(t->view())) {
            setState(GestureState::Failed);
            return;
        }
        mTouch = t;
        mStart = owner->fingerInOwnAxes(t);
    }
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override {
        GestureRecognizer::touchesMoved(touches, event);
        if (!mTouch || state() != GestureState::Possible ||
            std::find(touches.begin(), touches.end(), mTouch) == touches.end())
            return;
        auto owner = std::static_pointer_cast<ScrollView>(mOwner.lock());
        if (!owner) return;
        // The touch reached the scroll view through the responder chain: it is its own already.
        if (owner->mTracking || !owner->dragsFrom(mStart, owner->fingerInOwnAxes(mTouch))) return;
        Touch* t = mTouch;
        mTouch = nullptr;
        setState(GestureState::Failed);
        Window* w = t->window();
        // beginTracking counts from where the finger went down, so the distance it has already
        // travelled counts toward kDragThreshold. This path does not call trackingBegan.
        if (w && w->handOverTouch(t, owner.get())) owner->beginTracking(t, mStart);
    }
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override {
        GestureRecognizer::touchesEnded(touches, event);
        forget(touches);
    }
    void touchesCancelled(const std::vector<Touch*>& touches, Event* event) override {
        GestureRecognizer::touchesCancelled(touches, event);
        forget(touches);
    }
    void reset() override { mTouch = nullptr; }

private:
    void forget(const std::vector<Touch*>& touches) {
        // A watched touch that ends or is cancelled before it drags fails the watch.
        if (!mTouch || std::find(touches.begin(), touches.end(), mTouch) == touches.end()) return;
        mTouch = nullptr;
        if (state() == GestureState::Possible) setState(GestureState::Failed);
    }
    std::weak_ptr<View> mOwner;
    Touch* mTouch = nullptr;  // the touch watched, while it is down
    Point mStart;             // where it went down, in the scroll view's own axes
};

// Invalidated so no tick or indicator fade is left scheduled for this view.
ScrollView::~ScrollView() {
    if (mTimer) mTimer->invalidate();
    if (mIndicatorTimer) mIndicatorTimer->invalidate();
}

bool ScrollView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
    // weak_from_this needs the view to be owned by a shared_ptr already, as make arranges before
    // the initialiser runs. The recognizer holds its owner weakly, and the view holds the
    // recognizer.
    mTakeover = std::make_shared<ContentTakeover>(weak_from_this());
    addGestureRecognizer(mTakeover);
    return true;
}

// ---------------------------------------------------------------- content

void ScrollView::setContentSize(Size s) {
    s.width = std::max(0.0, s.width);
    // Negative sizes become 0; the offset is not clamped here.
    s.height = std::max(0.0, s.height);
    if (s == mContentSize) return;
    mContentSize = s;
    updateIndicators();
}

void ScrollView::setContentInset(const EdgeInsets& e) {
    if (e == mInset) return;
    // The platform moves the content by the change of the top/left inset when it rests at the top.
    Point off = contentOffset();
    Rect before = offsetRange();
    mInset = e;
    Rect after = offsetRange();
    // With a top inset going from 0 to 64, the range starts at −64 instead of 0, so an offset
    // resting at 0 moves to −64; an offset anywhere else stays.
    if (off.y == before.y()) off.y = after.y();
    if (off.x == before.x()) off.x = after.x();
    setOffsetInternal(off);
}

Rect ScrollView::offsetRange() const {
    Size b = bounds().size;
    double w = std::max(0.0, mContentSize.width + mInset.left + mInset.right - b.width);
    double h = std::max(0.0, mContentSize.height + mInset.top + mInset.bottom - b.height);
    // The origin is at minus the top and left insets, and the size is the scrollable extent.
    // Content 1000 high with insets 64 and 0 and bounds 600 gives y from −64 to 400; content that
    // fits gives a zero height.
    return Rect(-mInset.left, -mInset.top, w, h);
}

void ScrollView::setContentOffset(Point p, bool animated) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        Log::write("ScrollView: ignored a content offset that is not a number");
        return;
    }
    stopMotion();
    // Offsets outside the range are taken as they are; only animated moves tween.
    if (!animated || p == contentOffset()) {
        setOffsetInternal(p);
        return;
    }
    double now = RunLoop::main().now();
    Point from = contentOffset();
    // Each axis tweens to the target held in edge over kAnimationDuration. With mSnapping false,
    // finishMotion reports the end of a scrolling animation.
    mAx = Axis{Axis::Tween, now, from.x, 0, p.x, 0, 0};
    mAy = Axis{Axis::Tween, now, from.y, 0, p.y, 0, 0};
    mMotion = Motion::Animating;
    mSnapping = false;
    startTimer();
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect vis = bounds();
    Rect range = offsetRange();
    Point off = vis.origin;
    // Per axis, it scrolls no further than needed: with visible y from 0 to 600 and a rect from
    // 700 to 750, the offset becomes 150.
    auto axis = [](double rmin, double rmax, double vmin, double vsize, double cur) {
        if (rmax - rmin > vsize) return rmin;  // too big: show its start
        if (rmin < vmin) return rmin;
        if (rmax > vmin + vsize) return rmax - vsize;
        return cur;
    };
    off.x = axis(rect.minX(), rect.maxX(), vis.minX(), vis.width(), off.x);
    off.y = axis(rect.minY(), rect.maxY(), vis.minY(), vis.height(), off.y);
    // Kept inside the range, so a rect past the content's end still scrolls only to the end.
    off.x = std::clamp(off.x, range.minX(), range.maxX());
    off.y = std::clamp(off.y, range.minY(), range.maxY());
    if (off != contentOffset()) setContentOffset(off, animated);
}

void ScrollView::setOffsetInternal(Point p) {
    Rect b = bounds();
    if (b.origin == p) return;
    // The content offset is the bounds origin. The indicators follow before contentOffsetChanged
    // and the delegate hear of the change.
    setBounds(Rect(p, b.size));
    updateIndicators();
    contentOffsetChanged();
    notifyDidScroll();
}

void ScrollView::notifyDidScroll() {
    if (mDelegate) mDelegate->scrollViewDidScroll(*this);
}

// ---------------------------------------------------------------- behaviour

void ScrollView::setScrollEnabled(bool e) {
    mScrollEnabled = e;
    // Disabling mid-drag drops the tracked finger without any delegate call; a motion already
    // under way goes on.
    if (!e && mDragging) {
        mDragging = false;
        mTracking = false;
    }
}

bool ScrollView::canScrollX() const {
    // A locked axis never scrolls; mAlwaysBounceH lets content that fits still stretch when
    // dragged.
    return mScrollEnabled && !mLockX && (offsetRange().width() > 0 || mAlwaysBounceH);
}

bool ScrollView::canScrollY() const {
    return mScrollEnabled && !mLockY && (offsetRange().height() > 0 || mAlwaysBounceV);
}

void ScrollView::setMinimumZoomScale(double s) {
    // Non-positive scales are ignored. The pinch recognizer is made the first time the maximum
    // exceeds the minimum, and it is kept after that.
    if (s > 0) mMinZoom = s;
    updatePinchRecognizer();
}

void ScrollView::setMaximumZoomScale(double s) {
    if (s > 0) mMaxZoom = s;
    updatePinchRecognizer();
}

View* ScrollView::zoomingView() const { return mDelegate ? mDelegate->viewForZoomingInScrollView(*const_cast<ScrollView*>(this)) : nullptr; }

void ScrollView::setZoomScale(double s, bool animated) {
    View* v = zoomingView();
    if (!v || !(s > 0)) return;
    // Clamped between the two limits, whichever way round they are set.
    s = std::clamp(s, std::min(mMinZoom, mMaxZoom), std::max(mMinZoom, mMaxZoom));
    if (s == mZoom) return;
    mZoom = s;
    v->setTransform(AffineTransform::scale(s, s));
    Rect f = v->frame();
    // The scaled frame goes to the content origin, and its size becomes the content size: a 500 ×
    // 400 view at scale 2 gives content of 1000 × 800.
    v->setFrame(Rect(0, 0, f.width(), f.height()));
    setContentSize(f.size);
    if (mDelegate) {
        mDelegate->scrollViewDidZoom(*this);
        // Outside a pinch, each zoom also ends a zoom; a pinch reports its own end from pinched.
        if (!mZooming) mDelegate->scrollViewDidEndZooming(*this, v, s);
    }
}

void ScrollView::setZoomScale(double s, Point location) {
    View* v = zoomingView();
    if (!v || !(s > 0) || !std::isfinite(s)) return;
    const Point o = contentOffset();
    // location is in the scroll view's content coordinates; own is the same place relative to the
    // visible area.
    zoomKeeping(s, v->convertPointFrom(location, this), Point(location.x - o.x, location.y - o.y));
}

bool ScrollView::zoomKeeping(double s, Point anchor, Point own) {
    View* v = zoomingView();
    if (!v) return false;
    setZoomScale(s, false);
    // The anchor goes back under the same place on the screen, as far as the content allows.
    const Point c = v->convertPoint(anchor, this);
    const Rect range = offsetRange();
    const Point off(std::clamp(c.x - own.x, range.minX(), range.maxX()), std::clamp(c.y - own.y, range.minY(), range.maxY()));
    setOffsetInternal(off);
    return true;
}

void ScrollView::updatePinchRecognizer() {
    if (mPinch || !(mMaxZoom > mMinZoom)) return;
    mPinch = std::make_shared<PinchGestureRecognizer>();
    std::weak_ptr<View> weak = weak_from_this();
    // Checked again when the pinch would begin, since the delegate or the limits may have changed
    // since the recognizer was made.
    mPinch->shouldBegin = [weak](GestureRecognizer*) {
        auto self = weak.lock();
        auto* sv = static_cast<ScrollView*>(self.get());
        return sv && sv->zoomingView() && sv->mMaxZoom > sv->mMinZoom;
    };
    mPinch->addTarget([weak](GestureRecognizer* g) {
        if (auto self = weak.lock()) static_cast<ScrollView*>(self.get())->pinched(static_cast<PinchGestureRecognizer*>(g));
    });
    addGestureRecognizer(mPinch);
}

void ScrollView::pinched(PinchGestureRecognizer* pinch) {
    View* v = zoomingView();
    const GestureState st = pinch->state();
    if (st == GestureState::Began) {
        stopMotion();
        // The fingers now zoom: a drag the first of them began ends here, where the content is.
        if (mTracking) {
            const bool dragged = mDragging;
            mTracking = mDragging = false;
            mTouchId = -1;
            mSamples.clear();
            if (dragged && mDelegate) mDelegate->scrollViewDidEndDragging(*this, false);
            showIndicators(false);
            trackingEnded();
        }
        if (!v) return;
        mZooming = true;
        // The pinch scale multiplies the zoom it started from: a start of 1.5 and a scale of 2 ask
        // for 3, which setZoomScale then clamps.
        mPinchZoom = mZoom;
        // What lay between the fingers when the second came down follows their middle.
        mPinchAnchor = pinch->startLocationInView(v);
    }
    if (!mZooming || !v) return;
    if (st == GestureState::Began || st == GestureState::Changed) {
        const Point c = pinch->locationInView(this);
        const Point o = contentOffset();
        // own is the fingers' current middle within the visible area, so the anchor follows the
        // fingers as they move as well as spread.
        zoomKeeping(mPinchZoom * pinch->scale(), mPinchAnchor, Point(c.x - o.x, c.y - o.y));
        return;
    }
    // Any other state, such as Ended or Cancelled, ends the zoom.
    mZooming = false;
    if (mDelegate) mDelegate->scrollViewDidEndZooming(*this, v, mZoom);
}

// ---------------------------------------------------------------- wheel and touchpad

bool ScrollView::scrollWheel(Point delta, Point) {
    // Returns false when scrolling is disabled, when a delta is not finite, or when the content
    // has nowhere to move.
    if (!mScrollEnabled || !std::isfinite(delta.x) || !std::isfinite(delta.y)) return false;
    const Rect range = offsetRange();
    const bool sx = range.width() > 0, sy = range.height() > 0;
    if (!sx && !sy) return false;
    // A finger on the content or a pinch has it: the wheel waits.
    if (mTracking || mZooming) return true;
    Point d = WheelSteps::alongAxes(*this, delta);
    // A wheel turned across the only direction the content moves in moves it that way.
    if (sx && !sy && std::fabs(d.y) > std::fabs(d.x)) d = Point(d.y, 0);
    // Likewise, a sideways turn moves content that scrolls only vertically; with horizontal-only
    // content, a vertical −30 becomes a horizontal −30.
    if (sy && !sx && std::fabs(d.x) > std::fabs(d.y)) d = Point(0, d.x);
    if (!sx) d.x = 0;
    if (!sy) d.y = 0;
    if (d.x == 0 && d.y == 0) return true;

    if (mPaging) {
        // A page a notch, counted from where a turn under way is going.
        mOwedX += mWheelX.add(d.x);
        mOwedY += mWheelY.add(d.y);
        turnOwedPages();
        return true;
    }

    stopMotion();
    Point off = contentOffset();
    // Outside paging, the wheel stops any motion and moves the content directly, clamped to the
    // range without stretching.
    if (d.x != 0) off.x = std::clamp(off.x + d.x, range.minX(), range.maxX());
    if (d.y != 0) off.y = std::clamp(off.y + d.y, range.minY(), range.maxY());
    if (off != contentOffset()) {
        setOffsetInternal(off);
        flashScrollIndicators();
    }
    return true;
}

void ScrollView::turnOwedPages() {
    if (mOwedX == 0 && mOwedY == 0) return;
    const Rect range = offsetRange();
    const Size b = bounds().size;
    const Point now = contentOffset();
    const double t = RunLoop::main().now();
    const bool moving = mMotion != Motion::None;
    bool started = false;
    auto turn = [&](Axis& a, int& owed, double pos, double lo, double hi, double page) {
        if (owed == 0) return;
        // A zero page size, or a range with no room, clears what is owed on that axis.
        if (!(page > 0) || !(hi > lo)) {
            owed = 0;
            return;
        }
        // A turn under way counts from the page it is heading to, so quick notches add up.
        // Otherwise it counts from the page nearest the offset: with 400 point pages from 0, an
        // offset of 410 counts from 400.
        const double base = moving && a.mode == Axis::Tween ? a.edge : lo + std::round((pos - lo) / page) * page;
        const double target = std::clamp(base + owed * page, lo, hi);
        // At the range's end what is left waits for the content to grow, and goes with the turn.
        if (target == base) return;
        // With 400 point pages, a range from 0 to 1200, base 400 and five owed, the target clamps
        // to 1200, two pages are taken and three stay owed.
        const long taken = std::lround((target - base) / page);
        // A move of under half a page rounds to none taken and clears the debt.
        owed = taken == 0 ? 0 : owed - static_cast<int>(taken);
        a = Axis{Axis::Tween, t, pos, 0, target, 0, 0};
        started = true;
    };
    if (!moving) {
        // Both axes start idle at the current offset, so an axis that is not turned stays where it
        // is.
        mAx = Axis{Axis::Idle, t, now.x, 0, now.x, 0, 0};
        mAy = Axis{Axis::Idle, t, now.y, 0, now.y, 0, 0};
    }
    turn(mAx, mOwedX, now.x, range.minX(), range.maxX(), b.width);
    turn(mAy, mOwedY, now.y, range.minY(), range.maxY(), b.height);
    if (!moving) {
        if (!started) {
            // Nothing could move, so the debt is dropped and no timer starts.
            mOwedX = mOwedY = 0;
            return;
        }
        mMotion = Motion::Animating;
        mSnapping = false;
        startTimer();
    }
}

bool ScrollView::magnify(double factor, Point location) {
    // Returns false when the factor is not a positive finite number or nothing can zoom; during a
    // pinch a magnify is taken but ignored.
    if (!(factor > 0) || !std::isfinite(factor) || !zoomingView() || !(mMaxZoom > mMinZoom)) return false;
    if (mZooming) return true;
    stopMotion();
    setZoomScale(mZoom * factor, location);
    return true;
}

// ---------------------------------------------------------------- touches

void ScrollView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (mTracking || touches.empty()) return;  // one finger drives the content
    Touch* t = touches.front();
    beginTracking(t, fingerInOwnAxes(t));
    // trackingBegan is skipped when the touch only stopped a motion.
    if (!mStoppedMotion) trackingBegan(t->locationInView(this), t);
}

void ScrollView::beginTracking(const Touch* t, Point start) {
    mTouchId = t->mId;
    mTracking = true;
    mDragging = false;
    mLockX = mLockY = false;
    // A touch that lands during a motion stops it where it is, possibly past an edge; touchesEnded
    // then settles the content instead of treating the touch as a tap.
    mStoppedMotion = mMotion != Motion::None;
    if (mStoppedMotion) stopMotion();
    mTouchStart = start;
    mSamples.clear();
    mSamples.push_back({RunLoop::main().now(), mTouchStart});
}

bool ScrollView::dragsFrom(Point from, Point to) const {
    if (!mScrollEnabled) return false;
    // Along either way the content moves: a directional lock is chosen only once it drags.
    const Rect range = offsetRange();
    const bool sx = range.width() > 0 || mAlwaysBounceH, sy = range.height() > 0 || mAlwaysBounceV;
    // Only axes that can move count: for content that scrolls only vertically, a move of (12, 5)
    // is measured as 5 points.
    return std::hypot(sx ? to.x - from.x : 0, sy ? to.y - from.y : 0) >= kDragThreshold;
}

bool ScrollView::mayTakeDragFrom(const View* v) const {
    // A drag can be taken only from a view strictly inside this one, with scrolling enabled and
    // mCanCancel set.
    if (!mScrollEnabled || !mCanCancel || !v || v == this || !v->isDescendantOfView(this)) return false;
    if (auto* control = dynamic_cast<const Control*>(v); control && control->followsDrags()) return false;
    // A scroll view inside has the drags of its own content.
    for (const View* p = v; p && p != this; p = p->superview())
        if (dynamic_cast<const ScrollView*>(p)) return false;
    return true;
}

void ScrollView::touchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (!mTracking) return;
    Touch* t = nullptr;
    // Only the tracked finger, found by mId, moves the content; other fingers are ignored.
    for (Touch* x : touches)
        if (x->mId == mTouchId) t = x;
    if (!t) return;
    Point loc = fingerInOwnAxes(t);
    double now = RunLoop::main().now();
    mSamples.push_back({now, loc});
    while (mSamples.size() > 2 && mSamples.front().t < now - 1) mSamples.erase(mSamples.begin());

    if (!mDragging) {
        if (!dragsFrom(mTouchStart, loc)) return;
        const double dx = loc.x - mTouchStart.x, dy = loc.y - mTouchStart.y;
        const bool sx = canScrollX(), sy = canScrollY();
        if (mDirectionalLock && sx && sy) {
            // With both axes free, a start more than twice as long on one axis locks the other: dx
            // 30 and dy 10 lock y, so only x follows the finger.
            if (std::fabs(dx) > 2 * std::fabs(dy)) mLockY = true;
            else if (std::fabs(dy) > 2 * std::fabs(dx)) mLockX = true;
        }
        mDragging = true;
        // The drag counts from where it passed the threshold, so the content does not jump by the
        // threshold distance.
        mDragOrigin = loc;
        mOffsetAtStart = contentOffset();
        if (mDelegate) mDelegate->scrollViewWillBeginDragging(*this);
        draggingBegan();
        showIndicators(true);
    }
    if (!mDragging) return;
    Rect range = offsetRange();
    Size b = bounds().size;
    Point raw = mOffsetAtStart;
    // The offset moves against the finger: dragging down 50 points lowers the offset by 50,
    // stretched past either end by rubberAxis. A locked axis keeps the offset it had when the drag
    // began.
    if (canScrollX()) raw.x = rubberAxis(mOffsetAtStart.x - (loc.x - mDragOrigin.x), range.minX(), range.maxX(), b.width, mBounces);
    if (canScrollY()) raw.y = rubberAxis(mOffsetAtStart.y - (loc.y - mDragOrigin.y), range.minY(), range.maxY(), b.height, mBounces);
    setOffsetInternal(raw);
}

void ScrollView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (!mTracking) return;
    Touch* t = nullptr;
    for (Touch* x : touches)
        if (x->mId == mTouchId) t = x;
    if (!t) return;
    mTracking = false;
    mTouchId = -1;
    if (mDragging) {
        mSamples.push_back({RunLoop::main().now(), fingerInOwnAxes(t)});
        Point v = currentVelocity();
        // Negated because the offset moves opposite to the finger; an axis that cannot scroll gets
        // no velocity.
        releaseDrag(Point(canScrollX() ? -v.x : 0, canScrollY() ? -v.y : 0));
        trackingEnded();
    } else if (!mStoppedMotion) {
        // A touch that neither dragged nor stopped a motion is a tap.
        tapped(t->locationInView(this), t);
    } else {
        // The touch only stopped a motion: settle inside the content if it stopped outside.
        releaseDrag(Point());
        trackingEnded();
    }
    mSamples.clear();
}

void ScrollView::touchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (!mTracking) return;
    // Any cancelled batch ends tracking, whichever touches it holds, and the content settles
    // inside the range with no velocity.
    mTracking = false;
    mTouchId = -1;
    bool wasDragging = mDragging;
    if (wasDragging) releaseDrag(Point());
    mDragging = false;
    mSamples.clear();
    trackingEnded();
}

Point ScrollView::fingerInOwnAxes(const Touch* t) const {
    // The location in content coordinates less the offset: the finger along this view's own
    // axes, however it or its ancestors are turned or scaled, and still as it scrolls.
    const Point p = t->locationInView(this);
    const Point o = contentOffset();
    return Point(p.x - o.x, p.y - o.y);
}

Point ScrollView::currentVelocity() const {
    if (mSamples.size() < 2) return {};
    const Sample& last = mSamples.back();
    const Sample* first = nullptr;
    for (const Sample& s : mSamples) {
        // The oldest sample within kVelocityWindow of the last one is the start. The result is in
        // points a second along the view's own axes.
        if (s.t >= last.t - kVelocityWindow - 1e-9) {
            first = &s;
            break;
        }
    }
    if (!first || first == &last || last.t - first->t <= 1e-6) return {};
    double dt = last.t - first->t;
    return Point((last.p.x - first->p.x) / dt, (last.p.y - first->p.y) / dt);
}

// ---------------------------------------------------------------- motion

void ScrollView::releaseDrag(Point velocity) {
    bool wasDragging = mDragging;
    mDragging = false;
    double now = RunLoop::main().now();
    Rect range = offsetRange();
    Point off = contentOffset();
    Size b = bounds().size;
    // With paging on, a page is the bounds size along that axis.
    startAxis(mAx, off.x, velocity.x, range.minX(), range.maxX(), now, mPaging ? b.width : 0);
    startAxis(mAy, off.y, velocity.y, range.minY(), range.maxY(), now, mPaging ? b.height : 0);
    bool moving = mAx.mode != Axis::Idle || mAy.mode != Axis::Idle;
    // The delegate hears whether a motion follows the drag.
    if (wasDragging && mDelegate) mDelegate->scrollViewDidEndDragging(*this, moving);
    if (!moving) {
        showIndicators(false);
        return;
    }
    mMotion = Motion::Decelerating;
    // mSnapping marks this as a motion that settles after a release, so finishMotion reports the
    // end of deceleration.
    mSnapping = true;
    if (mDelegate) mDelegate->scrollViewWillBeginDecelerating(*this);
    startTimer();
}

void ScrollView::startAxis(Axis& a, double pos, double v, double lo, double hi, double now, double pageSize) {
    a = Axis{};
    a.t0 = now;
    a.start = pos;
    a.lo = lo;
    a.hi = hi;
    if (pageSize > 0) {
        // A fractional page index: with 400 point pages from 0, an offset of 500 is 1.25. Faster
        // than kPageFlickVelocity toward larger offsets gives page 2 at 800, toward smaller
        // offsets page 1 at 400, and a slower release the nearest page, 1.
        double page = (pos - lo) / pageSize;
        double target;
        // The 1e-9 keeps an offset sitting exactly on a page from being pushed a page further.
        if (v > kPageFlickVelocity) target = std::ceil(page - 1e-9);
        else if (v < -kPageFlickVelocity) target = std::floor(page + 1e-9);
        else target = std::round(page);
        double t = std::clamp(lo + target * pageSize, lo, hi);
        // Already on the page, so no motion is set up.
        if (std::fabs(t - pos) < 1e-9) return;
        a.mode = Axis::Tween;
        a.edge = t;
        return;
    }
    if (pos < lo || pos > hi) {
        a.mode = Axis::Spring;
        // Released past an end, a spring pulls it back to the nearer end, starting with the
        // release velocity.
        a.edge = pos < lo ? lo : hi;
        a.v0 = v;
        return;
    }
    // Slower than 20 points a second inside the range, so it does not coast.
    if (std::fabs(v) < kMinVelocity) return;
    a.mode = Axis::Decel;
    a.v0 = v;
}

double ScrollView::stepAxis(Axis& a, double now) {
    // Each step is computed from the time since t0, not from the previous step, so a late tick
    // does not slow the motion.
    double t = std::max(0.0, now - a.t0);
    switch (a.mode) {
    case Axis::Idle:
        return a.start;
    case Axis::Tween: {
        double p = t / kAnimationDuration;
        if (p >= 1) {
            a.mode = Axis::Idle;
            a.start = a.edge;
            return a.edge;
        }
        return a.start + (a.edge - a.start) * easeOut(p);
    }
    case Axis::Decel: {
        // k is per second: a rate of 0.998 gives 1000 × ln 0.998, about −2.0. The clamp keeps k
        // negative and finite.
        double k = 1000 * std::log(std::clamp(mDecelerationRate, 0.5, 0.99999));  // < 0
        double decay = std::exp(k * t);
        double v = a.v0 * decay;
        // The integral of v0·e^(kt). The content travels −v0/k in all: about 500 points for a
        // release at 1000 points a second with k of −2.
        double x = a.start + a.v0 * (decay - 1) / k;
        if (x < a.lo || x > a.hi) {
            double edge = x < a.lo ? a.lo : a.hi;
            // Without bounces the content stops at the edge it crossed.
            if (!mBounces) {
                a.mode = Axis::Idle;
                a.start = edge;
                return edge;
            }
            a.mode = Axis::Spring;
            // The spring takes over from where, and how fast, the deceleration crossed the edge.
            a.t0 = now;
            a.start = x;
            a.v0 = v;
            a.edge = edge;
            return x;
        }
        // With under half a point left to go, it jumps to where the deceleration would end, kept
        // in range.
        if (std::fabs(v / k) < 0.5) {  // less than half a point still to go
            double end = a.start - a.v0 / k;
            a.mode = Axis::Idle;
            a.start = std::clamp(end, a.lo, a.hi);
            return a.start;
        }
        return x;
    }
    case Axis::Spring: {
        double d0 = a.start - a.edge;
        double e = std::exp(-kSpring * t);
        // A critically damped spring: d = (d0 + (v0 + ω·d0)·t)·e^(−ωt) with ω = kSpring, and dv is
        // its derivative.
        double d = (d0 + (a.v0 + kSpring * d0) * t) * e;
        double dv = (a.v0 - kSpring * (a.v0 + kSpring * d0) * t) * e;
        // Ends within half a point of the edge when slower than 20 points a second, or after 3
        // seconds whatever is left.
        if ((std::fabs(d) < 0.5 && std::fabs(dv) < 20) || t > 3) {
            a.mode = Axis::Idle;
            a.start = a.edge;
            return a.edge;
        }
        return a.edge + d;
    }
    }
    return a.start;
}

void ScrollView::tick() {
    if (mMotion == Motion::None) {
        stopTimer();
        return;
    }
    double now = RunLoop::main().now();
    Point p(stepAxis(mAx, now), stepAxis(mAy, now));
    setOffsetInternal(p);
    // The move may have grown the content (an endless strip): owed pages can go on now.
    turnOwedPages();
    // The motion may have been stopped during this tick, for instance by the delegate;
    // finishMotion is then skipped.
    if (mAx.mode == Axis::Idle && mAy.mode == Axis::Idle && mMotion != Motion::None) finishMotion();
}

void ScrollView::finishMotion() {
    mOwedX = mOwedY = 0;
    Motion m = mMotion;
    // Mode and snapping are read before they are cleared, so the delegate sees a view at rest and
    // still gets the right end call.
    bool snapping = mSnapping;
    mMotion = Motion::None;
    mSnapping = false;
    stopTimer();
    showIndicators(false);
    if (!mDelegate) return;
    // A plain animated offset or a wheel page turn ends a scrolling animation; a release ends a
    // deceleration.
    if (m == Motion::Animating && !snapping) mDelegate->scrollViewDidEndScrollingAnimation(*this);
    else mDelegate->scrollViewDidEndDecelerating(*this);
}

void ScrollView::stopMotion() {
    // Owed pages are dropped even when nothing is moving. No delegate is told, and the offset
    // stays where it stopped.
    mOwedX = mOwedY = 0;
    if (mMotion == Motion::None) return;
    mMotion = Motion::None;
    mSnapping = false;
    mAx.mode = mAy.mode = Axis::Idle;
    stopTimer();
}

void ScrollView::startTimer() {
    // Only one timer runs; starting again while it is valid does nothing.
    if (mTimer && mTimer->isValid()) return;
    std::weak_ptr<View> weak = weak_from_this();
    // Common modes: the content goes on moving while another finger is down.
    mTimer = Timer::scheduled(kTick, true, [weak](Timer& t) {
        auto self = weak.lock();
        if (!self) {
            // If the view has gone, the timer stops itself.
            t.invalidate();
            return;
        }
        static_cast<ScrollView*>(self.get())->tick();
    }, RunLoopMode::Common);
}

void ScrollView::stopTimer() {
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
}

// ---------------------------------------------------------------- indicators

void ScrollView::flashScrollIndicators() {
    showIndicators(true);
    // Shows the bars and schedules their fade at once.
    showIndicators(false);
}

void ScrollView::showIndicators(bool show) {
    if (show) {
        // A fade pending from an earlier hide is cancelled, so the bars stay while shown.
        if (mIndicatorTimer) mIndicatorTimer->invalidate();
        mIndicatorTimer.reset();
        Color c = mIndicatorStyle == ScrollViewIndicatorStyle::White ? Color(1, 1, 1, 0.5) : Color(0, 0, 0, 0.5);
        auto makeBar = [&](std::shared_ptr<View>& bar) {
            if (!bar) {
                bar = make<View>(Rect());
                bar->setUserInteractionEnabled(false);
                // Each bar is made once, ignores touches and has rounded ends.
                bar->layer().setCornerRadius(kIndicatorWidth / 2);
            }
            bar->setBackgroundColor(c);
            if (bar->superview() != this) addSubview(bar);
        };
        // A bar is shown only when it is enabled and its axis has a range to scroll.
        if (mShowsV && offsetRange().height() > 0) makeBar(mIndicatorV);
        if (mShowsH && offsetRange().width() > 0) makeBar(mIndicatorH);
        updateIndicators();
        return;
    }
    if (!mIndicatorH && !mIndicatorV) return;
    // They stay a moment after the content stops, then go.
    if (mIndicatorTimer) mIndicatorTimer->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    mIndicatorTimer = RunLoop::main().performAfter(0.5, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto* sv = static_cast<ScrollView*>(self.get());
        // A drag or motion under way when the half second is up keeps the bars.
        if (sv->mTracking || sv->mMotion != Motion::None) return;
        // The bars are removed from the view but kept for the next show.
        if (sv->mIndicatorH) sv->mIndicatorH->removeFromSuperview();
        if (sv->mIndicatorV) sv->mIndicatorV->removeFromSuperview();
    }, RunLoopMode::Common);
}

void ScrollView::updateIndicators() {
    Rect b = bounds();
    Rect range = offsetRange();
    if (mIndicatorV && mIndicatorV->superview() == this) {
        double track = b.height() - 2 * kIndicatorMargin;
        double content = mContentSize.height + mInset.top + mInset.bottom;
        // The bar's length is the track times the visible fraction, at least 7: bounds 600 high
        // over content 1800 give 594 × 600 / 1800 = 198.
        double len = content > 0 ? std::max(7.0, track * b.height() / content) : track;
        double f = range.height() > 0 ? (b.y() - range.y()) / range.height() : 0;
        // The bar lives in content coordinates, so b.y() is added. Halfway through a 0 to 1200
        // range it sits at 600 + 3 + 0.5 × (594 − 198) = 801; stretched past an end, f is clamped
        // and the bar stays at that end.
        double y = b.y() + kIndicatorMargin + std::clamp(f, 0.0, 1.0) * (track - len);
        mIndicatorV->setFrame(Rect(b.maxX() - kIndicatorMargin - kIndicatorWidth, y, kIndicatorWidth, std::max(0.0, len)));
        // Kept above the content's subviews.
        bringSubviewToFront(mIndicatorV.get());
    }
    if (mIndicatorH && mIndicatorH->superview() == this) {
        double track = b.width() - 2 * kIndicatorMargin;
        double content = mContentSize.width + mInset.left + mInset.right;
        double len = content > 0 ? std::max(7.0, track * b.width() / content) : track;
        double f = range.width() > 0 ? (b.x() - range.x()) / range.width() : 0;
        // The horizontal bar follows the same arithmetic along x and runs along the bottom edge.
        double x = b.x() + kIndicatorMargin + std::clamp(f, 0.0, 1.0) * (track - len);
        mIndicatorH->setFrame(Rect(x, b.maxY() - kIndicatorMargin - kIndicatorWidth, std::max(0.0, len), kIndicatorWidth));
        bringSubviewToFront(mIndicatorH.get());
    }
}

// A change of bounds size moves the bars with it.
void ScrollView::layoutSubviews() { updateIndicators(); }
