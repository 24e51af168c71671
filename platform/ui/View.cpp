/*
 * Implements the base view: a tree in which each view owns its subviews through shared pointers
 * and points back to its superview and window with raw pointers. Geometry is bounds, center and
 * the layer's anchor point and transform, and frame, hit testing and coordinate conversion all
 * derive from these through localToSuper. Animatable setters pass old and new values to
 * anim::record, and changes stamp the view and its ancestors from a global counter and notify the
 * window of pending layout, display and compositing. Moving views between superviews and windows
 * runs the will/did hooks and resigns first responders that leave a window.
 */
#include "platform/ui/View.h"

#include <cxxabi.h>
#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/foundation/Log.h"
#include "platform/graphics/QtBridge.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewPrivate.h"
#include "platform/ui/Window.h"

using namespace uiinternal;

namespace {
// Global change counter; each markNeedsComposite and each window move takes the next value, so
// larger stamps mean more recent changes.
unsigned long long gStamp = 1;

// Falls back to the raw name when demangling fails, and frees the buffer the ABI call returns.
// Everything up to the last "::" before any '<' is dropped, so "ui::Button" becomes "Button".
std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string s = (status == 0 && out) ? out : name;
    std::free(out);
    // Drop namespaces and template arguments' noise: keep the last plain name.
    auto lt = s.find('<');
    std::string head = lt == std::string::npos ? s : s.substr(0, lt);
    auto colon = head.rfind("::");
    if (colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}

// Multiplies each view's local-to-superview transform from this view up to, but not including, the
// root, mapping this view's bounds coordinates to the root's. Qt applies the left factor first, so
// the innermost view's transform acts first.
QTransform toWindowModel(const View* v) {
    QTransform m;
    for (const View* p = v; p && p->superview(); p = p->superview())
        m = m * localToSuper(p->bounds(), p->center(), p->layer().anchorPoint(), p->layerTransform());
    return m;
}

// The topmost ancestor, or the view itself when it has no superview.
const View* rootOf(const View* v) {
    while (v && v->superview()) v = v->superview();
    return v;
}
}  // namespace

namespace uiinternal {
QTransform localToSuper(const Rect& b, Point c, Point a, const Transform3D& t) {
    // Moves the anchor point to the origin, applies the layer transform, then moves to the center.
    // Example: bounds (0, 0, 100, 50), anchor (0.5, 0.5), center (200, 100) and no transform map
    // the local point (0, 0) to (150, 75).
    QTransform m = QTransform::fromTranslate(-b.origin.x - a.x * b.size.width, -b.origin.y - a.y * b.size.height);
    if (!t.isIdentity()) m = m * qtbridge::toQt(t);
    return m * QTransform::fromTranslate(c.x, c.y);
}
}  // namespace uiinternal

// ---------------------------------------------------------------- touches, responders

Point Touch::locationInView(const View* v) const {
    // The stored location is in root coordinates; a null view returns it unchanged.
    return v ? v->convertPointFrom(mLocation, nullptr) : mLocation;
}
Point Touch::previousLocationInView(const View* v) const {
    return v ? v->convertPointFrom(mPrevious, nullptr) : mPrevious;
}
// Null once the touched view has been destroyed, since only a weak reference is held.
View* Touch::view() const { return mView.lock().get(); }

std::vector<Touch*> Event::touchesForView(const View* v) const {
    std::vector<Touch*> out;
    for (auto* t : mTouches)
        if (t->view() == v) out.push_back(t);
    return out;
}

void Responder::touchesBegan(const std::vector<Touch*>& t, Event* e) {
    // Unhandled touches travel up the responder chain until nextResponder returns null.
    if (auto n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const std::vector<Touch*>& t, Event* e) {
    if (auto n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const std::vector<Touch*>& t, Event* e) {
    if (auto n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const std::vector<Touch*>& t, Event* e) {
    if (auto n = nextResponder()) n->touchesCancelled(t, e);
}

bool Responder::becomeFirstResponder() {
    Window* w = responderWindow();
    // Needs a window; a responder already holding first responder status must resign, and its
    // refusal aborts this call.
    if (!w || !canBecomeFirstResponder()) return false;
    if (w->firstResponder() == this) return true;
    if (Responder* cur = w->firstResponder()) {
        if (!cur->resignFirstResponder()) return false;
    }
    w->setFirstResponder(this);
    return true;
}

bool Responder::resignFirstResponder() {
    Window* w = responderWindow();
    // Only the current first responder has anything to clear; any other responder resigns
    // trivially with true.
    if (w && w->firstResponder() == this) {
        if (!canResignFirstResponder()) return false;
        w->setFirstResponder(nullptr);
    }
    return true;
}

bool Responder::isFirstResponder() const {
    Window* w = responderWindow();
    return w && w->firstResponder() == this;
}

// ---------------------------------------------------------------- View

View::View() : d(std::make_unique<Private>()) { d->owner = this; }

View::~View() {
    // Drops animation state first; subviews lose their superview and window, which runs their
    // window hooks when they had one, and the window forgets this view unless this view is the
    // window.
    anim::viewGone(this);
    for (auto& s : mSubviews) {
        s->mSuperview = nullptr;
        s->setWindowRecursive(nullptr);
    }
    if (mWindow && mWindow != this) mWindow->responderGone(this);
}

bool View::initWithFrame(const Rect& frame) {
    setFrame(frame);
    return true;
}

std::string View::className() const { return demangle(typeid(*this).name()); }

Rect View::frame() const {
    const Point a = mLayer.anchorPoint();
    // The bounds size placed around the anchor point, transformed, and moved to the center; with a
    // transform it is the transformed box's bounding rectangle. Example: bounds 100 by 50, anchor
    // (0.5, 0.5), center (200, 100) and identity give (150, 75, 100, 50).
    Rect local(-a.x * mBounds.width(), -a.y * mBounds.height(), mBounds.width(), mBounds.height());
    const Transform3D& t = mLayer.transform();
    Rect r = t.isIdentity() ? local : t.apply(local);
    return r.offsetBy(mCenter.x, mCenter.y);
}

void View::setFrame(const Rect& f) {
    // Negative widths or heights are standardized first.
    Rect nf = f.standardized();
    const Transform3D& t = mLayer.transform();
    Size size = nf.size;
    if (!t.isIdentity()) {
        // Keep the transform: scale the bounds so the bounding box gets the new size.
        Rect cur = frame();
        size = mBounds.size;
        // With a transform, bounds scale by the ratio of new to current frame size. Example: a 2x
        // scale over 100-wide bounds gives a 200-wide frame; asking for 300 sets the bounds width
        // to 100 * 300 / 200 = 150. A zero current size takes the requested size directly.
        if (cur.width() > 0) size.width = mBounds.width() * nf.width() / cur.width();
        else size.width = nf.width();
        if (cur.height() > 0) size.height = mBounds.height() * nf.height() / cur.height();
        else size.height = nf.height();
    }
    if (size != mBounds.size) setBounds(Rect(mBounds.origin, size));
    const Point a = mLayer.anchorPoint();
    Rect local(-a.x * size.width, -a.y * size.height, size.width, size.height);
    Rect box = t.isIdentity() ? local : t.apply(local);
    // The center is chosen so the box's origin lands on the requested origin: with identity,
    // anchor (0.5, 0.5) and frame (10, 20, 100, 50), the box starts at (-50, -25), giving center
    // (60, 45).
    setCenter(Point(nf.x() - box.x(), nf.y() - box.y()));
}

void View::setBounds(const Rect& b) {
    if (b == mBounds) return;
    Rect old = mBounds;
    PropValue ov, nv;
    ov.r = old;
    nv.r = b;
    mBounds = b;
    anim::record(this, PBounds, ov, nv);
    // Only size changes rewrap, autoresize subviews, relayout and, in Redraw mode, invalidate the
    // drawing; an origin-only change, as in scrolling, just recomposites.
    if (old.size != b.size) {
        boundsSizeChanged();
        if (mAutoresizesSubviews) resizeSubviews(old.size);
        setNeedsLayout();
        if (mContentMode == ContentMode::Redraw) setNeedsDisplay();
        // Redraw mode drops the cached content; other modes keep it valid.
        d->contentValid = d->contentValid && !(mContentMode == ContentMode::Redraw);
    }
    markNeedsComposite();
}

void View::setCenter(Point c) {
    if (c == mCenter) {
        // While an animation block records and this view already has animations, an unchanged
        // center is still recorded with equal old and new values.
        if (anim::recording() && anim::viewHasAnimations(this)) {
            PropValue v;
            v.p = c;
            anim::record(this, PCenter, v, v);
        }
        return;
    }
    PropValue ov, nv;
    ov.p = mCenter;
    nv.p = c;
    mCenter = c;
    anim::record(this, PCenter, ov, nv);
    markNeedsComposite();
}

void View::setTransform(const AffineTransform& t) { mLayer.setTransform(Transform3D::fromAffine(t)); }

void View::setAlpha(double a) {
    // Alpha is clamped, so 1.4 becomes 1.0 and -0.2 becomes 0.0; an unchanged alpha is skipped
    // except in the same recording case as setCenter.
    a = std::clamp(a, 0.0, 1.0);
    if (a == mAlpha && !(anim::recording() && anim::viewHasAnimations(this))) return;
    PropValue ov, nv;
    ov.d = mAlpha;
    nv.d = a;
    mAlpha = a;
    anim::record(this, PAlpha, ov, nv);
    markNeedsComposite();
}

void View::setHidden(bool h) {
    if (h == mHidden) return;
    mHidden = h;
    // Hiding a view resigns the first responder when it is this view or one of its subviews, since
    // isDescendantOfView counts the view itself.
    if (h && mWindow) {
        if (Responder* fr = mWindow->firstResponder()) {
            if (auto* fv = dynamic_cast<View*>(fr); fv && fv->isDescendantOfView(this)) fv->resignFirstResponder();
        }
    }
    markNeedsComposite();
}

void View::setClipsToBounds(bool c) {
    if (c == mClips) return;
    mClips = c;
    markNeedsComposite();
}

void View::setBackgroundColor(const Color& c) {
    if (c == mBackground) return;
    PropValue ov, nv;
    ov.c = mBackground;
    nv.c = c;
    mBackground = c;
    // Changes to or from a pattern color are not recorded for animation, so they take effect at
    // once.
    if (!c.pattern && !ov.c.pattern) anim::record(this, PBackground, ov, nv);
    markNeedsComposite();
}

void View::setContentMode(ContentMode m) {
    if (m == mContentMode) return;
    mContentMode = m;
    setNeedsDisplay();
}

// The main screen's scale, whatever window the view is in.
double View::contentScaleFactor() const { return Screen::main().scale(); }

View* View::viewWithTag(int tag) {
    // Depth-first, this view before its subviews and subviews in order; the first match wins.
    if (mTag == tag) return this;
    for (auto& s : mSubviews)
        if (View* v = s->viewWithTag(tag)) return v;
    return nullptr;
}

Window* View::window() const { return mWindow; }

// ---------------------------------------------------------------- hierarchy

long View::indexOfSubview(const View* v) const {
    for (size_t i = 0; i < mSubviews.size(); ++i)
        if (mSubviews[i].get() == v) return (long)i;
    // -1 when v is not a direct subview.
    return -1;
}

bool View::isDescendantOfView(const View* v) const {
    // A view counts as its own descendant.
    for (const View* p = this; p; p = p->mSuperview)
        if (p == v) return true;
    return false;
}

void View::setWindowRecursive(Window* w) {
    if (mWindow == w) return;
    // Every view hears willMoveToWindow first, then didMoveToWindow, each parent before its subviews.
    std::vector<View*> all;
    // Collects the subtree parent-first, so every will-hook runs before any window changes and
    // every did-hook after all have changed.
    std::function<void(View*)> collect = [&](View* v) {
        all.push_back(v);
        for (auto& s : v->mSubviews) collect(s.get());
    };
    collect(this);
    // Holds the subviews alive in case a hook removes one during the walk; shared_from_this
    // requires each view to be owned by a shared pointer.
    std::vector<ViewPtr> keep;
    for (View* v : all) {
        if (v != this) keep.push_back(v->shared_from_this());
        v->willMoveToWindow(w);
    }
    for (View* v : all) {
        Window* old = v->mWindow;
        // The window is itself a view, so its own window pointer is skipped here.
        if (old && old != v) {
            // A first responder leaving its window resigns; if it refuses, the window's first
            // responder is cleared directly.
            if (old->firstResponder() == v) v->resignFirstResponder();
            if (old->firstResponder() == v) old->setFirstResponder(nullptr);
        }
        v->mWindow = w;
        v->d->node = uiinternal::SurveyNode();  // a new window knows nothing of it yet
        if (w) {
            // Fresh stamps make the new window treat the whole subtree as changed, and a pending
            // display is counted again there.
            v->d->stamp = v->d->ownStamp = ++gStamp;
            if (v->mNeedsDisplay) w->noteDisplayAdded();
        }
    }
    for (View* v : all) v->didMoveToWindow();
}

void View::detachFromSuperview(bool notify) {
    View* sup = mSuperview;
    if (!sup) return;
    // Keeps this view alive after the parent's vector drops its reference.
    ViewPtr keep = shared_from_this();
    // With notify false the removal is silent: no hooks run and the window pointer is left as it
    // is.
    if (notify) {
        sup->willRemoveSubview(this);
        willMoveToSuperview(nullptr);
    }
    long i = sup->indexOfSubview(this);
    if (i >= 0) sup->mSubviews.erase(sup->mSubviews.begin() + i);
    mSuperview = nullptr;
    sup->markNeedsComposite();
    if (notify) {
        setWindowRecursive(nullptr);
        didMoveToSuperview();
    }
}

void View::insertAt(const ViewPtr& v, long index) {
    if (!v || v.get() == this) return;
    // Adding an ancestor of this view would make a cycle, so it is logged and ignored.
    if (isDescendantOfView(v.get())) {
        TR_LOG("View: cannot add an ancestor (%s) as a subview", v->className().c_str());
        return;
    }
    ViewPtr keep = v;
    // A view that is already a subview is only moved; index is clamped after the erase, so it
    // refers to the shortened list.
    if (v->mSuperview == this) {
        // Re-adding moves it; the hooks of a new superview do not run, didAddSubview does.
        long cur = indexOfSubview(v.get());
        mSubviews.erase(mSubviews.begin() + cur);
        index = std::clamp(index, 0L, (long)mSubviews.size());
        mSubviews.insert(mSubviews.begin() + index, v);
        markNeedsComposite();
        setNeedsLayout();
        didAddSubview(v.get());
        return;
    }
    // willMoveToSuperview runs before the old parent lets go; the old parent hears
    // willRemoveSubview, but window hooks run only if the window differs, because
    // setWindowRecursive returns early on the same window.
    v->willMoveToSuperview(this);
    if (v->mSuperview) {
        View* old = v->mSuperview;
        old->willRemoveSubview(v.get());
        long i = old->indexOfSubview(v.get());
        if (i >= 0) old->mSubviews.erase(old->mSubviews.begin() + i);
        v->mSuperview = nullptr;
        old->markNeedsComposite();
    }
    index = std::clamp(index, 0L, (long)mSubviews.size());
    mSubviews.insert(mSubviews.begin() + index, v);
    v->mSuperview = this;
    // Takes this view's window, which may be null.
    v->setWindowRecursive(mWindow);
    v->didMoveToSuperview();
    v->markNeedsComposite();
    setNeedsLayout();
    didAddSubview(v.get());
}

// An existing subview is erased before reinsertion, so its last slot is one less. Example: with
// three subviews and v at 0, the index is 2, and after the erase v goes after the other two.
void View::addSubview(const ViewPtr& v) { insertAt(v, (long)mSubviews.size() + (v && v->mSuperview == this ? -1 : 0)); }

void View::insertSubview(const ViewPtr& v, long index) { insertAt(v, index); }

void View::insertSubviewBelow(const ViewPtr& v, const View* sibling) {
    long i = indexOfSubview(sibling);
    // A missing sibling appends v.
    if (i < 0) { addSubview(v); return; }
    long cur = v ? indexOfSubview(v.get()) : -1;
    // If v sits before the sibling, erasing v shifts the sibling down one. Example: [v, a, b] with
    // sibling b gives i = 1 and the result [a, v, b].
    if (cur >= 0 && cur < i) --i;
    insertAt(v, i);
}

void View::insertSubviewAbove(const ViewPtr& v, const View* sibling) {
    long i = indexOfSubview(sibling);
    if (i < 0) { addSubview(v); return; }
    long cur = v ? indexOfSubview(v.get()) : -1;
    if (cur >= 0 && cur < i) --i;
    // The same shift as insertSubviewBelow, then one past the sibling.
    insertAt(v, i + 1);
}

void View::bringSubviewToFront(const View* v) {
    long i = indexOfSubview(v);
    // The last subview is in front, as hitTest walks subviews from the end.
    if (i < 0 || i + 1 == (long)mSubviews.size()) return;  // already in front: nothing to show
    ViewPtr s = mSubviews[i];
    mSubviews.erase(mSubviews.begin() + i);
    mSubviews.push_back(s);
    markNeedsComposite();
    didReorderSubviews();
}

void View::sendSubviewToBack(const View* v) {
    long i = indexOfSubview(v);
    // Covers both a view that is not a subview (-1) and one already first.
    if (i <= 0) return;  // already at the back
    ViewPtr s = mSubviews[i];
    mSubviews.erase(mSubviews.begin() + i);
    mSubviews.insert(mSubviews.begin(), s);
    markNeedsComposite();
    didReorderSubviews();
}

void View::exchangeSubviewAtIndex(long a, long b) {
    long n = (long)mSubviews.size();
    // Out-of-range indexes are ignored.
    if (a < 0 || b < 0 || a >= n || b >= n) return;
    if (a == b) return;
    std::swap(mSubviews[a], mSubviews[b]);
    markNeedsComposite();
    didReorderSubviews();
}

void View::removeFromSuperview() { detachFromSuperview(true); }

Responder* View::nextResponder() const {
    // A view's controller comes before its superview in the responder chain.
    if (mController) return mController;
    return mSuperview;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g) {
    if (!g) return;
    // A recognizer moves from another view; one already on this view is not added twice.
    if (g->view() && g->view() != this) g->view()->removeGestureRecognizer(g.get());
    if (std::find(mRecognizers.begin(), mRecognizers.end(), g) != mRecognizers.end()) return;
    g->attach(this);
    mRecognizers.push_back(std::move(g));
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    for (auto it = mRecognizers.begin(); it != mRecognizers.end(); ++it) {
        if (it->get() == g) {
            (*it)->attach(nullptr);
            mRecognizers.erase(it);
            return;
        }
    }
}

// ---------------------------------------------------------------- layout

void View::setNeedsLayout() {
    // Repeated calls while layout is pending do nothing.
    if (mNeedsLayout) return;
    mNeedsLayout = true;
    if (mWindow) mWindow->noteNeedsComposite();
}

void View::layoutIfNeeded() {
    if (mNeedsLayout) {
        mNeedsLayout = false;
        // The flag is cleared before layoutSubviews, so a layout that calls setNeedsLayout again
        // is kept for the next pass.
        layoutSubviews();
    }
    // Layout of a subview may be triggered by the superview's layout; copy in case it changes.
    if (mSubviews.empty()) return;
    std::vector<ViewPtr> subs(mSubviews);
    for (auto& s : subs) s->layoutIfNeeded();
}

void View::sizeToFit() {
    Size s = sizeThatFits(mBounds.size);
    Rect f = frame();
    // With a transform only the bounds size changes, so the transform stays; with identity the
    // frame keeps its origin.
    if (mLayer.transform().isIdentity()) {
        setFrame(Rect(f.origin, s));
    } else {
        setBounds(Rect(mBounds.origin, s));
    }
}

void View::resizeSubviews(Size old) {
    Size now = mBounds.size;
    // Each flexible part takes a share of the size change in proportion to its current length, or
    // an equal share when all are zero. Example: old width 300, a subview at x 50 and 100 wide
    // with flexible left margin and width, and dw 60: parts 150, so x grows by 20 to 70 and width
    // by 40 to 140.
    double dw = now.width - old.width, dh = now.height - old.height;
    for (auto& s : mSubviews) {
        unsigned m = s->mAutoresizing;
        if (!m) continue;
        Rect f = s->frame();
        // Horizontal.
        {
            int flex = 0;
            if (m & Autoresizing::FlexibleLeftMargin) ++flex;
            if (m & Autoresizing::FlexibleWidth) ++flex;
            if (m & Autoresizing::FlexibleRightMargin) ++flex;
            if (flex) {
                // The right margin is measured against the old width.
                double right = old.width - f.maxX();
                double parts = (m & Autoresizing::FlexibleLeftMargin ? f.x() : 0) +
                               (m & Autoresizing::FlexibleWidth ? f.width() : 0) +
                               (m & Autoresizing::FlexibleRightMargin ? right : 0);
                auto share = [&](double v) { return parts > 0 ? dw * v / parts : dw / flex; };
                double x = f.x(), w = f.width();
                if (m & Autoresizing::FlexibleLeftMargin) x += share(f.x());
                if (m & Autoresizing::FlexibleWidth) w += share(f.width());
                // Width is floored at zero when shrinking.
                f = Rect(x, f.y(), std::max(0.0, w), f.height());
            }
        }
        {
            int flex = 0;
            if (m & Autoresizing::FlexibleTopMargin) ++flex;
            if (m & Autoresizing::FlexibleHeight) ++flex;
            if (m & Autoresizing::FlexibleBottomMargin) ++flex;
            if (flex) {
                double bottom = old.height - f.maxY();
                double parts = (m & Autoresizing::FlexibleTopMargin ? f.y() : 0) +
                               (m & Autoresizing::FlexibleHeight ? f.height() : 0) +
                               (m & Autoresizing::FlexibleBottomMargin ? bottom : 0);
                auto share = [&](double v) { return parts > 0 ? dh * v / parts : dh / flex; };
                double y = f.y(), h = f.height();
                if (m & Autoresizing::FlexibleTopMargin) y += share(f.y());
                if (m & Autoresizing::FlexibleHeight) h += share(f.height());
                f = Rect(f.x(), y, f.width(), std::max(0.0, h));
            }
        }
        // Every subview with any autoresizing flag gets its frame set, even when it did not
        // change.
        s->setFrame(f);
    }
}

// ---------------------------------------------------------------- drawing

void View::setNeedsDisplay() {
    // The cached content is invalidated on every call, but the window counts each view's pending
    // display once.
    d->contentValid = false;
    if (!mNeedsDisplay) {
        mNeedsDisplay = true;
        if (mWindow) mWindow->noteDisplayAdded();
    }
    markNeedsComposite();
}

// The rect is ignored; the whole view redraws.
void View::setNeedsDisplayInRect(const Rect&) { setNeedsDisplay(); }

// True unless drawsNothing is set, and always when the layer has contents.
bool View::hasCustomDrawing() const { return !d->drawsNothing || mLayer.contents() != nullptr; }

void View::markNeedsComposite() {
    // The new stamp becomes this view's ownStamp and the stamp of it and every ancestor, so each
    // ancestor's stamp is at least as new as any change below it.
    unsigned long long s = ++gStamp;
    d->ownStamp = s;
    for (View* v = this; v; v = v->mSuperview) v->d->stamp = s;
    if (mWindow) mWindow->noteNeedsComposite();
}

// ---------------------------------------------------------------- coordinates

Point View::convertPoint(Point p, const View* to) const {
    QPointF w = toWindowModel(this).map(qtbridge::toQt(p));
    // A null target gives root coordinates.
    if (!to) return qtbridge::fromQt(w);
    // Views in different trees that share no window get root coordinates unconverted.
    if (rootOf(to) != rootOf(this) && !(to->window() && to->window() == window())) return qtbridge::fromQt(w);
    bool ok = true;
    QTransform inv = toWindowModel(to).inverted(&ok);
    return qtbridge::fromQt(inv.map(w));
}

Point View::convertPointFrom(Point p, const View* from) const {
    // A null source means p is in root coordinates.
    QPointF w = from ? toWindowModel(from).map(qtbridge::toQt(p)) : qtbridge::toQt(p);
    bool ok = true;
    QTransform inv = toWindowModel(this).inverted(&ok);
    return qtbridge::fromQt(inv.map(w));
}

Rect View::convertRect(const Rect& r, const View* to) const {
    QTransform m = toWindowModel(this);
    if (to) m = m * toWindowModel(to).inverted();
    // mapRect returns the bounding box of the transformed rectangle.
    return qtbridge::fromQt(m.mapRect(qtbridge::toQt(r)));
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    QTransform m = from ? toWindowModel(from) : QTransform();
    m = m * toWindowModel(this).inverted();
    return qtbridge::fromQt(m.mapRect(qtbridge::toQt(r)));
}

// ---------------------------------------------------------------- hit testing

bool View::pointInside(Point p, const Event*) const { return mBounds.contains(p); }

View* View::hitTest(Point p, const Event* e) {
    // Hidden, non-interactive or nearly transparent views (alpha under 0.01) take no touches, and
    // neither do their subviews.
    if (mHidden || !mInteraction || mAlpha < 0.01) return nullptr;
    // The point must be inside this view first, so parts of subviews outside its bounds cannot be
    // hit.
    if (!pointInside(p, e)) return nullptr;
    for (auto it = mSubviews.rbegin(); it != mSubviews.rend(); ++it) {
        View* s = it->get();
        if (s->mHidden || !s->mInteraction || s->mAlpha < 0.01) continue;
        bool ok = true;
        // Maps the point into the subview's bounds coordinates; a transform that cannot be
        // inverted skips that subview.
        QTransform inv = localToSuper(s->mBounds, s->mCenter, s->mLayer.anchorPoint(), s->mLayer.transform()).inverted(&ok);
        if (!ok) continue;
        Point q = qtbridge::fromQt(inv.map(qtbridge::toQt(p)));
        if (View* hit = s->hitTest(q, e)) return hit;
    }
    // No subview took the point, so this view does.
    return this;
}

bool View::isVisibleInWindow() const {
    if (!mWindow) return false;
    for (const View* v = this; v; v = v->mSuperview) {
        if (v->mHidden || v->mAlpha < 0.01) return false;
    }
    // Visible only when nothing up the chain is hidden or transparent and the chain ends at the
    // window itself.
    return rootOf(this) == mWindow;
}

// Records that the base implementation ran.
void View::drawRect(Canvas&, const Rect&) { d->baseDrawCalled = true; }

// ---------------------------------------------------------------- presentation values

Rect View::presentationBounds() const {
    PropValue m;
    m.r = mBounds;
    // Asks anim for the shown bounds, passing the model bounds.
    return anim::presentation(this, PBounds, m).r;
}

Point View::presentationCenter() const { return mLayer.presentationPosition(); }
double View::presentationAlpha() const { return mLayer.presentationOpacity(); }
Transform3D View::presentationTransform() const { return mLayer.presentationTransform(); }

Color View::presentationBackgroundColor() const {
    PropValue m;
    m.c = mBackground;
    return anim::presentation(this, PBackground, m).c;
}

// The same construction as frame, from presentation bounds, center and transform, so it follows an
// animation in flight.
Rect View::presentationFrame() const {
    Rect b = presentationBounds();
    Point c = presentationCenter();
    Transform3D t = presentationTransform();
    const Point a = mLayer.anchorPoint();
    Rect local(-a.x * b.width(), -a.y * b.height(), b.width(), b.height());
    Rect r = t.isIdentity() ? local : t.apply(local);
    return r.offsetBy(c.x, c.y);
}
