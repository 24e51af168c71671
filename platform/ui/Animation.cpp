/*
 * Computes animated values for two systems. Layer animations (basic and keyframe) map a time to a
 * value through their duration, repeats, fill mode and a cubic timing curve. View block animations
 * work through a single Engine: beginAnimations pushes a group, the setters configure the top
 * group, and each property change made through record becomes a from-to animation in that group.
 * commitAnimations pops the group, drops changes that would show nothing, and schedules its start
 * and end. A 60 Hz ticker marks moving views for compositing, presentation gives the value shown
 * at a time, and endGroup clears the group's animations and calls its handlers.
 */
#include "platform/ui/Animation.h"

#include <algorithm>

// EaseInOut and any value not listed fall through to the ease-in-ease-out curve.
TimingFunction TimingFunction::forCurve(AnimationCurve c) {
    switch (c) {
    case AnimationCurve::EaseIn: return easeIn();
    case AnimationCurve::EaseOut: return easeOut();
    case AnimationCurve::Linear: return linear();
    case AnimationCurve::EaseInOut: break;
    }
    return easeInEaseOut();
}

// The curve runs from (0,0) to (1,1) with control points (x1,y1) and (x2,y2). It solves x(s) = t
// for s, first with up to 8 Newton steps from s = t, and falls back to bisection when a step
// leaves [0,1] or the slope goes flat; it then returns y(s).
double TimingFunction::evaluate(double t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (x1 == y1 && x2 == y2) return t;  // straight line
    auto bez = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    auto dbez = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
    };
    double s = t;
    for (int i = 0; i < 8; ++i) {
        double x = bez(x1, x2, s) - t;
        if (std::fabs(x) < 1e-9) return bez(y1, y2, s);
        double dx = dbez(x1, x2, s);
        if (std::fabs(dx) < 1e-9) break;
        s -= x / dx;
        if (s < 0 || s > 1) break;
    }
    // Bisection halves [0,1] up to 60 times, starting again from s = t.
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        double x = bez(x1, x2, s);
        if (std::fabs(x - t) < 1e-10) break;
        if (x < t) lo = s; else hi = s;
        s = (lo + hi) / 2;
    }
    return bez(y1, y2, s);
}

namespace {
// The result counts as a point when either input is one.
AnimValue lerp(const AnimValue& a, const AnimValue& b, double p) {
    AnimValue r;
    r.x = a.x + (b.x - a.x) * p;
    r.y = a.y + (b.y - a.y) * p;
    r.isPoint = a.isPoint || b.isPoint;
    return r;
}
AnimValue add(const AnimValue& a, const AnimValue& b) {
    AnimValue r;
    r.x = a.x + b.x;
    r.y = a.y + b.y;
    r.isPoint = a.isPoint || b.isPoint;
    return r;
}
}  // namespace

// A duration of zero or less counts as 0.25 and a repeat count of zero or less as one. For
// example, 0.5 s repeated twice with autoreverse lasts 2.0 s.
double LayerAnimation::activeDuration() const {
    double d = duration > 0 ? duration : 0.25;
    double n = repeatCount > 0 ? repeatCount : 1;
    if (std::isinf(n)) return std::numeric_limits<double>::infinity();
    return d * n * (autoreverses ? 2 : 1);
}

// Returns false, leaving `out` unchanged, when t lies outside the active span and the fill mode
// does not hold a value there.
bool LayerAnimation::valueAt(double t, const AnimValue& model, AnimValue& out) const {
    double d = duration > 0 ? duration : 0.25;
    double active = activeDuration();
    double p;
    if (t < 0) {
        if (fillMode != FillMode::Backwards && fillMode != FillMode::Both) return false;
        p = 0;
    } else if (t >= active) {
        if (fillMode != FillMode::Forwards && fillMode != FillMode::Both) return false;
        if (autoreverses) {
            p = 0;
        } else {
            double n = repeatCount > 0 ? repeatCount : 1;
            // A repeat count of 2.5 holds p at 0.5; a whole count holds the end, p = 1.
            double frac = n - std::floor(n);
            p = frac > 0 ? frac : 1;
        }
    } else {
        // For example, with d = 1 and autoreverse, t = 1.25 gives phase 1.25, which is in the
        // return leg, so p = 0.75.
        double cycle = autoreverses ? 2 * d : d;
        double phase = std::fmod(t, cycle);
        if (autoreverses && phase >= d) p = 1 - (phase - d) / d;
        else p = phase / d;
    }
    p = timingFunction.evaluate(std::clamp(p, 0.0, 1.0));
    out = interpolate(p, model);
    // An additive animation adds its interpolated value onto the model value.
    if (additive) out = add(model, out);
    return true;
}

AnimValue BasicAnimation::interpolate(double p, const AnimValue& model) const {
    AnimValue from = model, to = model;
    // The first pair present wins. With only a from value it animates to the model; with only a by
    // value it goes from the model to model + by; with nothing set it stays at the model.
    if (hasFrom && hasTo) { from = fromValue; to = toValue; }
    else if (hasFrom && hasBy) { from = fromValue; to = add(fromValue, byValue); }
    else if (hasBy && hasTo) { from = AnimValue(); from.x = toValue.x - byValue.x; from.y = toValue.y - byValue.y; from.isPoint = toValue.isPoint; to = toValue; }
    else if (hasFrom) { from = fromValue; to = model; }
    else if (hasTo) { from = model; to = toValue; }
    else if (hasBy) { from = model; to = add(model, byValue); }
    return lerp(from, to, p);
}

// Without one key time per value, the times are spread evenly: 3 values give 0, 0.5 and 1, and p =
// 0.75 lands in the second segment at f = 0.5.
AnimValue KeyframeAnimation::interpolate(double p, const AnimValue& model) const {
    if (values.empty()) return model;
    if (values.size() == 1) return values[0];
    size_t n = values.size();
    std::vector<double> times;
    if (keyTimes.size() == n) times = keyTimes;
    else for (size_t i = 0; i < n; ++i) times.push_back(double(i) / double(n - 1));
    if (p <= times.front()) return values.front();
    if (p >= times.back()) return values.back();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (p <= times[i + 1]) {
            double span = times[i + 1] - times[i];
            // A zero-length span goes straight to the later value.
            double f = span > 0 ? (p - times[i]) / span : 1;
            // Each segment may have its own timing function; a segment without one stays linear.
            if (i < timingFunctions.size()) f = timingFunctions[i].evaluate(f);
            return lerp(values[i], values[i + 1], f);
        }
    }
    return values.back();
}

// ====================================================================== view animation engine
#include <set>
#include "platform/foundation/Log.h"
#include "platform/ui/ViewPrivate.h"
#include "platform/ui/Window.h"

using namespace uiinternal;

namespace {

// One Engine for the whole program; it is only touched from the main run loop.
struct Engine {
    std::vector<std::shared_ptr<AnimGroup>> open;  // begun, not yet committed (innermost last)
    std::set<View*> animating;                     // views with property animations or transitions
    std::set<View*> layerAnimated;                 // views with layer animations
    std::shared_ptr<Timer> ticker;
    std::shared_ptr<Timer> wake;  // restarts the ticker when a delayed animation begins
    bool enabled = true;
    // The nesting depth of performWithoutAnimation; animation is off while it is above zero.
    int withoutAnimation = 0;
};

Engine& engine() {
    static Engine e;
    return e;
}

double now() { return RunLoop::main().now(); }

template <class T> T lerp(const T& a, const T& b, double p) { return a + (b - a) * p; }

Rect lerpRect(const Rect& a, const Rect& b, double p) {
    return Rect(lerp(a.x(), b.x(), p), lerp(a.y(), b.y(), p), lerp(a.width(), b.width(), p),
                lerp(a.height(), b.height(), p));
}

// A property with no interpolation here takes the end value b.
PropValue lerpValue(Prop prop, const PropValue& a, const PropValue& b, double p) {
    PropValue r = b;
    switch (prop) {
    case PCenter: r.p = Point(lerp(a.p.x, b.p.x, p), lerp(a.p.y, b.p.y, p)); break;
    case PBounds: r.r = lerpRect(a.r, b.r, p); break;
    case PTransform: r.t = interpolate(a.t, b.t, p); break;
    case PAlpha: r.d = lerp(a.d, b.d, p); break;
    case PBackground: r.c = interpolate(a.c, b.c, p); break;
    default: break;
    }
    return r;
}

// Below these differences a value change cannot show: a thousandth of a point, a ten-thousandth
// of an alpha or colour step, a millionth of a matrix element.
constexpr double kPointEpsilon = 1e-3;
constexpr double kUnitEpsilon = 1e-4;
constexpr double kMatrixEpsilon = 1e-6;

bool near(double a, double b, double eps) { return std::fabs(a - b) < eps; }

// True when animating from a to b would show nothing moving (`size`: the view's bounds size,
// over which a change of the transform's factors moves the corners).
bool sameLook(Prop prop, const PropValue& a, const PropValue& b, Size size) {
    switch (prop) {
    case PCenter: return near(a.p.x, b.p.x, kPointEpsilon) && near(a.p.y, b.p.y, kPointEpsilon);
    case PBounds:
        return near(a.r.x(), b.r.x(), kPointEpsilon) && near(a.r.y(), b.r.y(), kPointEpsilon) &&
               near(a.r.width(), b.r.width(), kPointEpsilon) && near(a.r.height(), b.r.height(), kPointEpsilon);
    case PTransform: {
        // The matrix is read as 16 consecutive doubles from m11; indices 2 and 3, 6 to 11, and 14
        // and 15 are the depth and perspective parts, and index 14 (m43) is a translation, so it
        // is compared in points.
        const double* pa = &a.t.m11;
        const double* pb = &b.t.m11;
        // The plane part: how far a corner (at most the bounds' size from the anchor) moves.
        double reach = std::max({std::fabs(size.width), std::fabs(size.height), 1.0});
        // On a 100-wide view, a change of 1e-5 in m11 moves a corner 1e-3 points, which already
        // counts as visible.
        double dx = (std::fabs(a.t.m11 - b.t.m11) + std::fabs(a.t.m21 - b.t.m21)) * reach + std::fabs(a.t.m41 - b.t.m41);
        double dy = (std::fabs(a.t.m12 - b.t.m12) + std::fabs(a.t.m22 - b.t.m22)) * reach + std::fabs(a.t.m42 - b.t.m42);
        if (dx >= kPointEpsilon || dy >= kPointEpsilon) return false;
        // Depth and perspective: element by element.
        for (int i : {2, 3, 6, 7, 8, 9, 10, 11, 14, 15})
            if (!near(pa[i], pb[i], i == 14 ? kPointEpsilon : kMatrixEpsilon)) return false;
        return true;
    }
    case PAlpha: return near(a.d, b.d, kUnitEpsilon);
    case PBackground:
        // Pattern colours match only when they are the same pattern.
        if (a.c.pattern != b.c.pattern) return false;
        return near(a.c.r, b.c.r, kUnitEpsilon) && near(a.c.g, b.c.g, kUnitEpsilon) &&
               near(a.c.b, b.c.b, kUnitEpsilon) && near(a.c.a, b.c.a, kUnitEpsilon);
    default: return false;
    }
}

void endGroup(const std::shared_ptr<AnimGroup>& g, bool finished);

// A view whose last change in `g` was taken over or stopped leaves the group's list, so the
// group's end never reaches a view that has gone since.
void leaveGroup(View* v, const std::shared_ptr<AnimGroup>& g) {
    // The view stays in the group while any other change or transition of it still belongs there.
    if (!g || !v) return;
    auto& d = v->priv();
    for (const auto& a : d.anims)
        if (a.active && a.group == g) return;
    if (d.transition.active && d.transition.group == g) return;
    auto& vs = g->views;
    vs.erase(std::remove(vs.begin(), vs.end(), v), vs.end());
}

void groupLostAnimation(const std::shared_ptr<AnimGroup>& g) {
    if (!g) return;
    // Once a group loses any of its animations, its end is reported as unfinished.
    g->interrupted = true;
    // It ends early only when its last live change is gone, it is committed and it has not ended;
    // a group still being recorded waits for its commit.
    if (--g->live > 0 || g->ended || !g->committed) return;
    // Every change it animated was taken over: it stops now, unfinished.
    if (g->endTimer) g->endTimer->invalidate();
    // Ends after the current event, checking again in case it ended meanwhile.
    RunLoop::main().performLater([g] {
        if (!g->ended) endGroup(g, false);
    });
}

void refreshAnimatingFlag(View* v) {
    auto& d = v->priv();
    bool any = d.transition.active;
    for (auto& a : d.anims) any = any || a.active;
    d.animating = any;
    if (!any) engine().animating.erase(v);
}

void endGroup(const std::shared_ptr<AnimGroup>& g, bool finished) {
    // A group ends only once; later calls return here.
    if (g->ended) return;
    g->ended = true;
    if (g->startTimer) g->startTimer->invalidate();
    if (g->endTimer) g->endTimer->invalidate();
    // Works on a copy and empties the list first, so the views are reset before any handler runs
    // and the handlers see model values.
    std::vector<View*> views = g->views;
    g->views.clear();
    for (View* v : views) {
        auto& d = v->priv();
        bool had = false;
        for (auto& a : d.anims)
            if (a.active && a.group == g) {
                a = PropAnim();
                had = true;
            }
        if (d.transition.active && d.transition.group == g) {
            d.transition = TransitionState();
            had = true;
        }
        refreshAnimatingFlag(v);
        // The model value shows from now on; a view it no longer moved shows no change.
        if (had) v->markNeedsComposite();
    }
    g->live = 0;
    if (g->didStop) g->didStop(g->id, finished, g->context);
    if (g->completion) g->completion(finished);
    // The handlers are dropped after their call, releasing whatever they and the delegate hold.
    g->didStop = nullptr;
    g->completion = nullptr;
    g->willStart = nullptr;
    g->delegate.reset();
}

// Whether a committed group moves its values at t (not waiting for its delay, not over).
bool groupMoves(const AnimGroup& g, double t, double& nextStart) {
    // A group waiting for its delay lowers nextStart so the ticker can sleep until it begins.
    if (!g.committed || g.ended) return false;
    if (t < g.start) {
        nextStart = std::min(nextStart, g.start);
        return false;
    }
    double total = g.totalDuration();
    // A group that repeats for ever always moves.
    return std::isinf(total) || t < g.start + total;
}

bool layerAnimationMoves(const Layer::Running& r, double t, double& nextStart) {
    if (r.finished) return false;
    if (t < r.start) {
        nextStart = std::min(nextStart, r.start);
        return false;
    }
    double active = r.anim->activeDuration();
    return std::isinf(active) || t < r.start + active;
}

// The step a stepped group shows at t (its movement is sampled framesPerSecond times a second).
long long groupStep(const AnimGroup& g, double t) {
    // At 10 frames a second, 0.35 s after the start gives step 3; the 1e-9 keeps 0.3 × 10 from
    // coming out as step 2.
    return (long long)std::floor((t - g.start) * g.framesPerSecond + 1e-9);
}

// One frame of the ticker: the views whose shown values move now need a composite; a stepped
// animation needs one only when it has reached its next step. When nothing moves, the ticker
// stops (waking again when a delayed animation begins).
void tick() {
    Engine& e = engine();
    double t = now();
    double nextStart = std::numeric_limits<double>::infinity();
    bool moved = false;
    // Both loops walk copies of the sets because the sets can change while they run.
    for (View* v : std::vector<View*>(e.animating.begin(), e.animating.end())) {
        auto& d = v->priv();
        bool moves = d.transition.active && d.transition.group && groupMoves(*d.transition.group, t, nextStart);
        bool due = moves;
        for (auto& a : d.anims) {
            if (!a.active || !a.group || !groupMoves(*a.group, t, nextStart)) continue;
            moves = true;
            // An unstepped animation needs a composite every frame.
            if (a.group->framesPerSecond <= 0) {
                due = true;
            } else if (long long step = groupStep(*a.group, t); step != a.shownStep) {
                a.shownStep = step;
                due = true;
            }
        }
        if (due) v->markNeedsComposite();
        moved = moved || moves;
    }
    for (View* v : std::vector<View*>(e.layerAnimated.begin(), e.layerAnimated.end())) {
        bool moves = false, pending = false;
        for (auto& r : v->layer().runningAnimations()) {
            double before = nextStart;
            if (layerAnimationMoves(r, t, nextStart)) moves = true;
            // A lowered nextStart means a layer animation that has not begun yet, so the view
            // stays watched.
            if (nextStart < before) pending = true;
        }
        if (moves) {
            v->markNeedsComposite();
            moved = true;
        } else if (!pending) {
            // Only finished or held values left: they show without a ticker.
            e.layerAnimated.erase(v);
        }
    }
    // While anything moves, the ticker keeps running.
    if (moved) return;
    if (e.ticker) {
        e.ticker->invalidate();
        e.ticker.reset();
    }
    if (std::isfinite(nextStart)) {
        if (e.wake) e.wake->invalidate();
        // Sleeps until the earliest pending start, then restarts the ticker.
        e.wake = RunLoop::main().performAfter(std::max(0.0, nextStart - t), [] {
            engine().wake.reset();
            anim::ensureTicking();
        }, RunLoopMode::Common);
    }
}

}  // namespace

namespace uiinternal {

// For example, 0.3 s repeated twice with autoreverse lasts 1.2 s; a repeat count of HUGE_VAL lasts
// for ever.
double AnimGroup::totalDuration() const {
    double n = repeatCount > 0 ? repeatCount : 1;
    if (std::isinf(n)) return std::numeric_limits<double>::infinity();
    return std::max(0.0, duration) * n * (autoreverses ? 2 : 1);
}

// When both transforms are affine they are decomposed so a rotation turns instead of shrinking
// through the middle; otherwise the elements are blended one by one.
Transform3D interpolate(const Transform3D& a, const Transform3D& b, double p) {
    if (p <= 0) return a;
    if (p >= 1) return b;
    if (a.isAffine() && b.isAffine()) {
        // Decompose into translation, rotation, scale and shear; turn the short way.
        struct D { double tx, ty, sx, sy, angle, shear; };
        auto dec = [](const Transform3D& t) {
            D d{t.m41, t.m42, 0, 0, 0, 0};
            double a = t.m11, b = t.m12, c = t.m21, dd = t.m22;
            d.sx = std::sqrt(a * a + b * b);
            if (d.sx > 0) { a /= d.sx; b /= d.sx; }
            d.shear = a * c + b * dd;
            c -= a * d.shear;
            dd -= b * d.shear;
            d.sy = std::sqrt(c * c + dd * dd);
            if (d.sy > 0) { c /= d.sy; dd /= d.sy; d.shear /= d.sy; }
            // A mirrored matrix has a negative determinant; the flip goes into sx so the angle
            // stays a plain rotation.
            if (a * dd - b * c < 0) { d.sx = -d.sx; a = -a; b = -b; }
            d.angle = std::atan2(b, a);
            return d;
        };
        D x = dec(a), y = dec(b);
        // Takes the short way round: from 170° to -170° it turns 20°, not 340°.
        double da = y.angle - x.angle;
        while (da > M_PI) da -= 2 * M_PI;
        while (da < -M_PI) da += 2 * M_PI;
        double ang = x.angle + da * p;
        double sx = lerp(x.sx, y.sx, p), sy = lerp(x.sy, y.sy, p), sh = lerp(x.shear, y.shear, p);
        double cs = std::cos(ang), sn = std::sin(ang);
        // [sx 0; sh*sy sy] then rotation, as rows.
        Transform3D r;
        r.m11 = sx * cs;
        r.m12 = sx * sn;
        r.m21 = sh * sy * cs - sy * sn;
        r.m22 = sh * sy * sn + sy * cs;
        r.m41 = lerp(x.tx, y.tx, p);
        r.m42 = lerp(x.ty, y.ty, p);
        return r;
    }
    Transform3D r;
    const double* pa = &a.m11;
    const double* pb = &b.m11;
    double* pr = &r.m11;
    for (int i = 0; i < 16; ++i) pr[i] = lerp(pa[i], pb[i], p);
    return r;
}

Color interpolate(const Color& a, const Color& b, double p) {
    // Patterns cannot be blended, so the colour switches at halfway.
    if (p >= 1 || a.pattern || b.pattern) return p >= 0.5 ? b : a;
    return Color(lerp(a.r, b.r, p), lerp(a.g, b.g, p), lerp(a.b, b.b, p), lerp(a.a, b.a, p));
}

namespace anim {

// Changes are recorded only inside an open group, with the engine enabled, outside
// performWithoutAnimation, and while the top group was enabled when it began.
bool recording() {
    Engine& e = engine();
    return !e.open.empty() && e.enabled && e.withoutAnimation == 0 && e.open.back()->enabled;
}

// Sets p to the eased fraction and returns whether the group still moves. Before its start p is 0
// and the result is true unless the group has ended. After its end p is 0 with autoreverse,
// otherwise 1 or the eased fraction of a partial repeat, and the result is false.
bool progress(const AnimGroup& g, double t, double& p) {
    if (!g.committed || t < g.start) {
        p = 0;
        return !g.ended;
    }
    double total = g.totalDuration();
    double d = g.duration;
    if (d <= 0 || t - g.start >= total) {
        p = (g.autoreverses) ? 0 : 1;
        if (!g.autoreverses && g.repeatCount > 0) {
            double frac = g.repeatCount - std::floor(g.repeatCount);
            if (frac > 0) p = g.timing.evaluate(frac);
        }
        return false;
    }
    double local = t - g.start;
    // A stepped movement shows the value of its last step.
    if (g.framesPerSecond > 0) local = std::floor(local * g.framesPerSecond + 1e-9) / g.framesPerSecond;
    double cycle = g.autoreverses ? 2 * d : d;
    double phase = std::fmod(local, cycle);
    double f = (g.autoreverses && phase >= d) ? 1 - (phase - d) / d : phase / d;
    p = g.timing.evaluate(std::clamp(f, 0.0, 1.0));
    return true;
}

PropValue presentation(const View* v, Prop prop, const PropValue& model) {
    const PropAnim& a = v->priv().anims[prop];
    if (!a.active || !a.group) return model;
    double p = 0;
    // Past its end the model value shows, even before the end timer has reset the animation.
    if (!progress(*a.group, now(), p) && a.group->committed && now() >= a.group->start + a.group->totalDuration())
        return model;  // over; the end timer has not run yet
    return lerpValue(prop, a.from, a.to, p);
}

void record(View* v, Prop prop, const PropValue& oldModel, const PropValue& newModel) {
    if (!v) return;
    PropAnim& a = v->priv().anims[prop];
    const AnimGroup* top = engine().open.empty() ? nullptr : engine().open.back().get();
    // Changes inside the subtree of a flip's container are not animated one by one; the flip's
    // snapshot covers them.
    bool inFlip = top && top->transitionView && v->isDescendantOfView(top->transitionView);
    if (!recording() || inFlip) {
        // A change outside a block shows at once; a running animation of it stops.
        if (a.active) {
            auto g = a.group;
            a = PropAnim();
            leaveGroup(v, g);
            refreshAnimatingFlag(v);
            if (g) {
                g->live--;
                if (g->live <= 0 && g->committed && !g->ended) {
                    // Nothing left to move; it still ends at its time.
                }
            }
        }
        return;
    }
    auto g = engine().open.back();
    // A second change of the same property in the same block only moves the target: alpha 0 → 0.5
    // → 1 animates from 0 to 1.
    if (a.active && a.group == g) {
        a.to = newModel;
        return;
    }
    PropValue from = oldModel;
    if (a.active) {
        // With fromCurrent the new animation starts from the value shown now; otherwise it starts
        // from the old model value.
        if (g->fromCurrent) from = presentation(v, prop, oldModel);
        auto old = a.group;
        a = PropAnim();
        leaveGroup(v, old);
        // Taking over a property counts against the old group, which ends unfinished if that was
        // its last live change.
        groupLostAnimation(old);
    }
    a.active = true;
    a.from = from;
    a.to = newModel;
    a.group = g;
    // `live` counts the changes in the group that are still active.
    g->live++;
    if (std::find(g->views.begin(), g->views.end(), v) == g->views.end()) g->views.push_back(v);
    v->priv().animating = true;
    engine().animating.insert(v);
}

// Unlinks a view that is going away from every group and from the engine's sets, and stops its
// layer animations' end timers, so no stored pointer reaches it afterwards.
void viewGone(View* v) {
    Engine& e = engine();
    e.animating.erase(v);
    e.layerAnimated.erase(v);
    for (auto& a : v->priv().anims) {
        if (a.active && a.group) {
            auto& vs = a.group->views;
            vs.erase(std::remove(vs.begin(), vs.end(), v), vs.end());
            a.group->live--;
        }
        a = PropAnim();
    }
    auto& tr = v->priv().transition;
    if (tr.active && tr.group) {
        auto& vs = tr.group->views;
        vs.erase(std::remove(vs.begin(), vs.end(), v), vs.end());
    }
    tr = TransitionState();
    for (auto& r : v->layer().runningAnimations())
        if (r.endTimer) r.endTimer->invalidate();
    for (auto& g : e.open) {
        auto& vs = g->views;
        vs.erase(std::remove(vs.begin(), vs.end(), v), vs.end());
    }
}

void watch(View* v) {
    engine().layerAnimated.insert(v);
    ensureTicking();
}

void ensureTicking() {
    Engine& e = engine();
    // Nothing to start when the ticker is already running or nothing is animating.
    if ((e.ticker && e.ticker->isValid()) || (e.animating.empty() && e.layerAnimated.empty())) return;
    // The ticker takes over from any pending wake timer.
    if (e.wake) {
        e.wake->invalidate();
        e.wake.reset();
    }
    e.ticker = Timer::scheduled(1.0 / 60, true, [](Timer&) { tick(); }, RunLoopMode::Common);
}

// A negative prop removes every property's animation; otherwise only that one.
void removeViewAnimations(View* v, int prop) {
    bool removed = false;
    for (int i = 0; i < PCount; ++i) {
        if (prop >= 0 && i != prop) continue;
        PropAnim& a = v->priv().anims[i];
        if (!a.active) continue;
        auto g = a.group;
        a = PropAnim();
        leaveGroup(v, g);
        groupLostAnimation(g);
        removed = true;
    }
    refreshAnimatingFlag(v);
    if (removed) v->markNeedsComposite();
}

bool viewHasAnimations(const View* v) {
    for (auto& a : v->priv().anims)
        if (a.active) return true;
    return false;
}

bool anyRunning() {
    Engine& e = engine();
    return !e.animating.empty() || !e.layerAnimated.empty();
}

}  // namespace anim
}  // namespace uiinternal

// ---------------------------------------------------------------- the view's block API

namespace {
// All the setters below do nothing when no group is open.
AnimGroup* current() {
    Engine& e = engine();
    return e.open.empty() ? nullptr : e.open.back().get();
}

// Drops the group's animations that would show nothing moving (a move to where the view
// already is): they end without a frame. The group itself still ends at its time.
void pruneStillAnimations(const std::shared_ptr<AnimGroup>& g) {
    // Walks a copy because views may be erased from g->views inside the loop.
    for (View* v : std::vector<View*>(g->views)) {
        auto& d = v->priv();
        bool kept = d.transition.active && d.transition.group == g;
        for (int i = 0; i < PCount; ++i) {
            PropAnim& a = d.anims[i];
            if (!a.active || a.group != g) continue;
            // A change such as setting alpha 1 on a view already at alpha 1 is dropped here.
            if (!sameLook(static_cast<Prop>(i), a.from, a.to, v->bounds().size)) {
                kept = true;
                continue;
            }
            a = PropAnim();
            g->live--;
            // It may have taken over a running animation: the model value shows now.
            v->markNeedsComposite();
        }
        refreshAnimatingFlag(v);
        if (!kept) g->views.erase(std::remove(g->views.begin(), g->views.end(), v), g->views.end());
    }
}

void commitGroup(const std::shared_ptr<AnimGroup>& g) {
    Engine& e = engine();
    g->committed = true;
    pruneStillAnimations(g);
    // With no handler, no delegate and no moving view, nothing waits for an end, so the group is
    // marked ended without timers.
    if (g->views.empty() && g->live <= 0 && !g->willStart && !g->didStop && !g->completion && !g->delegate) {
        // Nothing moves and nobody waits for its end: it is over now, without a timer.
        g->ended = true;
        return;
    }
    bool animated = g->enabled && e.enabled && e.withoutAnimation == 0;
    // Without animation the duration drops to 0 and the delay is ignored, so the group ends right
    // after the current event.
    if (!animated) g->duration = 0;
    g->start = now() + (animated ? std::max(0.0, g->delay) : 0);
    double total = g->totalDuration();
    std::weak_ptr<AnimGroup> weak = g;
    if (g->willStart) {
        auto begin = [weak] {
            auto s = weak.lock();
            if (!s || s->ended || !s->willStart) return;
            auto fn = s->willStart;
            fn(s->id, s->context);
        };
        // willStart always runs asynchronously, even when there is no delay.
        if (g->start <= now()) RunLoop::main().performLater(begin);
        else g->startTimer = RunLoop::main().performAfter(g->start - now(), begin, RunLoopMode::Common);
    }
    // A group that repeats for ever gets no end timer.
    if (std::isinf(total)) {
        // Repeats for ever: it stays until something takes its changes over.
        anim::ensureTicking();
        return;
    }
    double end = g->start + total;
    // Keep the group alive through its timer (handlers run even when no view holds it).
    auto finish = [g] {
        if (!g->ended) endGroup(g, !g->interrupted);
    };
    // A block with nothing to wait for ends after the current event, not a timer's minimum later.
    if (end <= now()) RunLoop::main().performLater(finish);
    else g->endTimer = RunLoop::main().performAfter(end - now(), finish, RunLoopMode::Common);
    anim::ensureTicking();
}
}  // namespace

// Groups nest: each call pushes a group, and it copies the engine's enabled state at this point.
void View::beginAnimations(const std::string& animationId, void* context) {
    auto g = std::make_shared<AnimGroup>();
    g->id = animationId;
    g->context = context;
    g->enabled = engine().enabled;
    engine().open.push_back(g);
}

void View::commitAnimations() {
    Engine& e = engine();
    // An unmatched commit is logged and ignored.
    if (e.open.empty()) {
        TR_LOG("View: commitAnimations without beginAnimations");
        return;
    }
    auto g = e.open.back();
    e.open.pop_back();
    commitGroup(g);
}

void View::setAnimationDuration(double s) { if (auto g = current()) g->duration = std::max(0.0, s); }
void View::setAnimationDelay(double s) { if (auto g = current()) g->delay = std::max(0.0, s); }
void View::setAnimationCurve(AnimationCurve c) { if (auto g = current()) g->timing = TimingFunction::forCurve(c); }
void View::setAnimationBeginsFromCurrentState(bool b) { if (auto g = current()) g->fromCurrent = b; }
void View::setAnimationRepeatCount(double n) { if (auto g = current()) g->repeatCount = n; }
void View::setAnimationRepeatAutoreverses(bool b) { if (auto g = current()) g->autoreverses = b; }
void View::setAnimationFramesPerSecond(double fps) {
    // A rate that is not finite or is zero or less becomes 0, meaning unstepped.
    if (auto g = current()) g->framesPerSecond = std::isfinite(fps) && fps > 0 ? fps : 0;
}
void View::setAnimationDelegate(std::shared_ptr<void> keepAlive) { if (auto g = current()) g->delegate = std::move(keepAlive); }
void View::setAnimationWillStartHandler(std::function<void(const std::string&, void*)> fn) {
    if (auto g = current()) g->willStart = std::move(fn);
}
void View::setAnimationDidStopHandler(std::function<void(const std::string&, bool, void*)> fn) {
    if (auto g = current()) g->didStop = std::move(fn);
}

// Takes a snapshot of the container now; a transition of it in another group is taken over, and
// that group loses it. The last parameter is not used.
void View::setAnimationTransition(AnimationTransition t, View* container, bool) {
    Engine& e = engine();
    if (e.open.empty() || !container || t == AnimationTransition::None || !anim::recording()) return;
    auto g = e.open.back();
    auto& tr = container->priv().transition;
    if (tr.active && tr.group && tr.group != g) {
        auto old = tr.group;
        tr = TransitionState();
        leaveGroup(container, old);
        groupLostAnimation(old);
    }
    tr.active = true;
    // Curls are not drawn: they show as a flip from the right.
    tr.type = (t == AnimationTransition::FlipFromLeft) ? t : AnimationTransition::FlipFromRight;
    tr.snapshot = renderSubtree(container, Screen::main().scale());
    tr.snapshotBounds = container->bounds();
    tr.group = g;
    g->transitionView = container;
    g->live++;
    if (std::find(g->views.begin(), g->views.end(), container) == g->views.end()) g->views.push_back(container);
    container->priv().animating = true;
    e.animating.insert(container);
    container->markNeedsComposite();
}

void View::setAnimationsEnabled(bool enabled) { engine().enabled = enabled; }
bool View::areAnimationsEnabled() { return engine().enabled && engine().withoutAnimation == 0; }

void View::animate(double duration, double delay, unsigned options, std::function<void()> changes,
                   std::function<void(bool)> completion) {
    beginAnimations();
    setAnimationDuration(duration);
    setAnimationDelay(delay);
    // Bits 16 and 17 of the options hold the curve.
    setAnimationCurve(static_cast<AnimationCurve>((options >> 16) & 3));
    setAnimationBeginsFromCurrentState(options & AnimationOption::BeginFromCurrentState);
    if (options & AnimationOption::Repeat) setAnimationRepeatCount(HUGE_VAL);
    setAnimationRepeatAutoreverses(options & AnimationOption::Autoreverse);
    // The completion is attached before the changes run, so it belongs to this block's group.
    if (auto g = current()) g->completion = std::move(completion);
    if (changes) changes();
    commitAnimations();
}

void View::animate(double duration, std::function<void()> changes, std::function<void(bool)> completion) {
    animate(duration, 0, 0, std::move(changes), std::move(completion));
}

void View::transition(View* container, AnimationTransition t, double duration, std::function<void()> changes,
                      std::function<void(bool)> completion) {
    beginAnimations();
    setAnimationDuration(duration);
    if (auto g = current()) g->completion = std::move(completion);
    setAnimationTransition(t, container, true);
    if (changes) changes();
    commitAnimations();
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    // A counter, so nested calls keep animation off until the outermost one returns.
    engine().withoutAnimation++;
    if (changes) changes();
    engine().withoutAnimation--;
}

bool View::anyAnimationRunning() { return anim::anyRunning(); }
