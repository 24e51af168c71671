/*
 * Holds the layer values that are not kept on the view (transform, anchor, shadow, corners,
 * border, mask, contents, filter) and hands position, bounds, opacity and clipping to the owning
 * view. Setters ask the view to composite only on a real change, while new contents ask for a
 * redraw. Added layer animations become Running entries with timers for their start and end
 * callbacks. The presentation getters take the view-animation engine's value and apply each
 * matching layer animation at the current clock time. Key paths split the plane transform into
 * scale, rotation and translation, and compose rebuilds it.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewPrivate.h"

using namespace uiinternal;

namespace {
// The length of the row (m21, m22), which a rotation in the plane leaves unchanged; a pure y scale
// of 3 gives 3.
double scaleY(const Transform3D& t) { return std::sqrt(t.m21 * t.m21 + t.m22 * t.m22); }

// A plane transform with the given scale, rotation and translation (scale applies first).
Transform3D compose(double sx, double sy, double angle, double tx, double ty) {
    // Translation goes straight into m41/m42 so that it is neither scaled nor rotated.
    Transform3D r = Transform3D::scale(sx, sy).concat(Transform3D::rotation(angle, 0, 0, 1));
    r.m41 = tx;
    r.m42 = ty;
    return r;
}

}  // namespace

void Layer::setTransform(const Transform3D& t) {
    // While animations are being recorded for a view that already has some, an unchanged value is
    // still recorded.
    if (t == mTransform && !(anim::recording() && anim::viewHasAnimations(mView))) return;
    PropValue ov, nv;
    ov.t = mTransform;
    nv.t = t;
    mTransform = t;
    // Old and new values go to the recorder before the view is marked for compositing.
    anim::record(mView, PTransform, ov, nv);
    mView->markNeedsComposite();
}

void Layer::setAnchorPoint(Point p) {
    if (p == mAnchor) return;
    mAnchor = p;
    mView->markNeedsComposite();
}

Point Layer::position() const { return mView->center(); }
void Layer::setPosition(Point p) { mView->setCenter(p); }
Rect Layer::bounds() const { return mView->bounds(); }
Rect Layer::frame() const { return mView->frame(); }
double Layer::opacity() const { return mView->alpha(); }
void Layer::setOpacity(double o) { mView->setAlpha(o); }
bool Layer::masksToBounds() const { return mView->clipsToBounds(); }
void Layer::setMasksToBounds(bool m) { mView->setClipsToBounds(m); }

namespace {
// Stores a layer value; only a real change asks for a composite.
template <class T> void store(View* view, T& field, const T& value) {
    if (field == value) return;
    field = value;
    view->markNeedsComposite();
}
}  // namespace

void Layer::setShadowColor(const Color& c) { store(mView, mShadowColor, c); }
void Layer::setShadowOffset(Size s) { store(mView, mShadowOffset, s); }
// Negative radii and widths clamp to 0, and opacity clamps to 0..1, before the change check.
void Layer::setShadowRadius(double r) { store(mView, mShadowRadius, std::max(0.0, r)); }
void Layer::setShadowOpacity(double o) { store(mView, mShadowOpacity, std::clamp(o, 0.0, 1.0)); }
void Layer::setCornerRadius(double r) { store(mView, mCornerRadius, std::max(0.0, r)); }
void Layer::setBorderWidth(double w) { store(mView, mBorderWidth, std::max(0.0, w)); }
void Layer::setBorderColor(const Color& c) { store(mView, mBorderColor, c); }
void Layer::setMagnificationFilter(Filter f) { store(mView, mFilter, f); }

void Layer::setMask(ImagePtr image, const Rect& frame) {
    if (image == mMask && frame == mMaskFrame) return;
    mMask = std::move(image);
    mMaskFrame = frame;
    mView->markNeedsComposite();
}

void Layer::setContents(ImagePtr image) {
    if (image == mContents) return;
    mContents = std::move(image);
    // Contents are drawing, so they ask for a redraw rather than only a composite.
    mView->setNeedsDisplay();
}

double Layer::valueForKeyPath(const std::string& path) const {
    const Transform3D& t = mTransform;
    if (path == "transform.rotation.z" || path == "transform.rotation") return t.rotationZ();
    if (path == "transform.scale" || path == "transform.scale.x") return t.scaleX();
    if (path == "transform.scale.y") return scaleY(t);
    if (path == "transform.translation.x") return t.m41;
    if (path == "transform.translation.y") return t.m42;
    if (path == "opacity") return opacity();
    if (path == "position.x") return position().x;
    if (path == "position.y") return position().y;
    if (path == "cornerRadius") return mCornerRadius;
    if (path == "shadowOpacity") return mShadowOpacity;
    if (path == "bounds.size.width") return bounds().width();
    if (path == "bounds.size.height") return bounds().height();
    // Unknown paths read as 0.
    return 0;
}

void Layer::setValueForKeyPath(const std::string& path, double v) {
    const Transform3D& t = mTransform;
    // Each branch replaces one part and rebuilds with compose, which keeps only the plane scale,
    // rotation and translation. Example: setting "transform.scale" to 2 on a transform rotated 30°
    // and moved (10, 0) gives scale 2, rotation 30° and move (10, 0). The bounds paths and unknown
    // paths are ignored here.
    double sx = t.scaleX(), sy = scaleY(t), angle = t.rotationZ();
    if (path == "transform.rotation.z" || path == "transform.rotation") setTransform(compose(sx, sy, v, t.m41, t.m42));
    else if (path == "transform.scale") setTransform(compose(v, v, angle, t.m41, t.m42));
    else if (path == "transform.scale.x") setTransform(compose(v, sy, angle, t.m41, t.m42));
    else if (path == "transform.scale.y") setTransform(compose(sx, v, angle, t.m41, t.m42));
    else if (path == "transform.translation.x") setTransform(compose(sx, sy, angle, v, t.m42));
    else if (path == "transform.translation.y") setTransform(compose(sx, sy, angle, t.m41, v));
    else if (path == "opacity") setOpacity(v);
    else if (path == "position.x") setPosition(Point(v, position().y));
    else if (path == "position.y") setPosition(Point(position().x, v));
    else if (path == "cornerRadius") setCornerRadius(v);
    else if (path == "shadowOpacity") setShadowOpacity(v);
}

// ---------------------------------------------------------------- layer animations

void Layer::addAnimation(std::shared_ptr<LayerAnimation> anim, const std::string& key) {
    if (!anim) return;
    auto copy = anim->clone();  // later changes to the caller's object do not reach the running one
    // An empty key never replaces anything, so several keyless animations can run together.
    if (!key.empty()) removeAnimation(key);
    Running r;
    r.key = key;
    r.anim = copy;
    double now = RunLoop::main().now();
    // A negative beginTime counts as 0.
    r.start = now + std::max(0.0, copy->beginTime);
    View* view = mView;
    std::weak_ptr<LayerAnimation> weak = copy;
    if (copy->onStart) {
        r.startTimer = RunLoop::main().performAfter(r.start - now, [weak] {
            if (auto a = weak.lock(); a && a->onStart) a->onStart();
        }, RunLoopMode::Common);
    }
    // An endless animation gets no end timer; only a removal stops it.
    double active = copy->activeDuration();
    if (!std::isinf(active)) {
        // The entry is found by animation identity because list positions change as others are
        // added and removed. Without removedOnCompletion it stays marked finished, so a later
        // removal does not also report onStop(false).
        r.endTimer = RunLoop::main().performAfter(r.start + active - now, [view, weak] {
            auto a = weak.lock();
            if (!a) return;
            auto& list = view->layer().mAnims;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->anim != a) continue;
                it->finished = true;
                if (a->removedOnCompletion) list.erase(it);
                break;
            }
            view->markNeedsComposite();
            if (a->onStop) a->onStop(true);
        }, RunLoopMode::Common);
    }
    mAnims.push_back(std::move(r));
    mView->markNeedsComposite();
    anim::watch(mView);
}

void Layer::removeAnimation(const std::string& key) {
    for (auto it = mAnims.begin(); it != mAnims.end(); ++it) {
        if (it->key != key) continue;
        // The entry is moved out before erasing so its timers and callback remain usable.
        // onStop(false) runs later from the run loop: during a replacement in addAnimation it
        // fires after the new animation is in place.
        Running r = std::move(*it);
        mAnims.erase(it);
        if (r.startTimer) r.startTimer->invalidate();
        if (r.endTimer) r.endTimer->invalidate();
        mView->markNeedsComposite();
        if (!r.finished && r.anim->onStop) {
            auto a = r.anim;
            RunLoop::main().performLater([a] { a->onStop(false); });
        }
        return;
    }
}

void Layer::removeAllAnimations() {
    std::vector<std::string> keys;
    // Keys are copied first because removeAnimation erases from mAnims.
    for (auto& r : mAnims) keys.push_back(r.key);
    for (auto& k : keys) removeAnimation(k);
    mAnims.clear();
    anim::removeViewAnimations(mView);
}

LayerAnimation* Layer::animationForKey(const std::string& key) const {
    for (auto& r : mAnims)
        if (r.key == key) return r.anim.get();
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& r : mAnims) keys.push_back(r.key);
    return keys;
}

// Matching animations apply in list order, each taking the previous result as its model value.
// "transform.rotation" and "transform.scale" also match their axis paths. out is written only if
// at least one applied.
bool Layer::animatedValue(const std::string& path, double now, double model, double& out) const {
    bool any = false;
    double v = model;
    for (auto& r : mAnims) {
        if (r.anim->keyPath != path && !(path == "transform.rotation.z" && r.anim->keyPath == "transform.rotation") &&
            !(path == "transform.scale.x" && r.anim->keyPath == "transform.scale") &&
            !(path == "transform.scale.y" && r.anim->keyPath == "transform.scale"))
            continue;
        AnimValue got;
        if (!r.anim->valueAt(now - r.start, AnimValue(v), got)) continue;
        v = got.x;
        any = true;
    }
    if (any) out = v;
    return any;
}

bool Layer::animatedPoint(const std::string& path, double now, Point model, Point& out) const {
    bool any = false;
    Point v = model;
    for (auto& r : mAnims) {
        if (r.anim->keyPath != path) continue;
        AnimValue got;
        if (!r.anim->valueAt(now - r.start, AnimValue(v), got)) continue;
        v = got.point();
        any = true;
    }
    if (any) out = v;
    return any;
}

Transform3D Layer::presentationTransform() const {
    PropValue m;
    m.t = mTransform;
    // The view-animation engine's value comes first, and layer animations then act on its parts.
    Transform3D t = anim::presentation(mView, PTransform, m).t;
    if (mAnims.empty()) return t;
    double now = RunLoop::main().now();
    bool changed = false;
    double sx = t.scaleX(), sy = scaleY(t), angle = t.rotationZ(), tx = t.m41, ty = t.m42;
    double v;
    if (animatedValue("transform.rotation.z", now, angle, v)) { angle = v; changed = true; }
    if (animatedValue("transform.scale.x", now, sx, v)) { sx = v; changed = true; }
    if (animatedValue("transform.scale.y", now, sy, v)) { sy = v; changed = true; }
    if (animatedValue("transform.translation.x", now, tx, v)) { tx = v; changed = true; }
    if (animatedValue("transform.translation.y", now, ty, v)) { ty = v; changed = true; }
    if (!changed) return t;
    if (t.isAffine()) return compose(sx, sy, angle, tx, ty);
    // A 3-D model transform: the animated plane part applies before it.
    Transform3D base = compose(sx / std::max(1e-9, t.scaleX()), sy / std::max(1e-9, scaleY(t)), angle - t.rotationZ(),
                               tx - t.m41, ty - t.m42);
    return base.concat(t);
}

double Layer::presentationOpacity() const {
    PropValue m;
    m.d = mView->alpha();
    double a = anim::presentation(mView, PAlpha, m).d;
    double v;
    // Layer animations may overshoot, so the result is clamped to 0..1.
    if (!mAnims.empty() && animatedValue("opacity", RunLoop::main().now(), a, v)) a = std::clamp(v, 0.0, 1.0);
    return a;
}

Point Layer::presentationPosition() const {
    PropValue m;
    m.p = mView->center();
    Point p = anim::presentation(mView, PCenter, m).p;
    if (mAnims.empty()) return p;
    double now = RunLoop::main().now();
    Point q;
    // A whole-point "position" animation applies first, then separate x or y animations can
    // override one component.
    if (animatedPoint("position", now, p, q)) p = q;
    double v;
    if (animatedValue("position.x", now, p.x, v)) p.x = v;
    if (animatedValue("position.y", now, p.y, v)) p.y = v;
    return p;
}
