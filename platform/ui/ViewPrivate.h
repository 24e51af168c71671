#pragma once
// Internal state of views shared by the view code, the animation engine and the compositor.
// Not for application code.
#include <QImage>
#include <QRect>
#include <QTransform>
#include <memory>
#include <set>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace uiinternal {

enum Prop { PCenter = 0, PBounds, PTransform, PAlpha, PBackground, PCount };

struct PropValue {
    Point p;
    Rect r;
    Transform3D t;
    double d = 0;
    Color c;
};

struct AnimGroup;

struct PropAnim {
    bool active = false;
    PropValue from, to;
    std::shared_ptr<AnimGroup> group;
};

struct TransitionState {
    bool active = false;
    AnimationTransition type = AnimationTransition::None;
    QImage snapshot;  // the container's old look, device pixels at the screen scale
    Rect snapshotBounds;
    std::shared_ptr<AnimGroup> group;
};

// Maps a view's bounds coordinates into its superview's, from the given values.
QTransform localToSuper(const Rect& bounds, Point center, Point anchor, const Transform3D& t);
// Affine decomposition interpolation (shortest turn), or element-wise for 3-D matrices.
Transform3D interpolate(const Transform3D& a, const Transform3D& b, double p);
Color interpolate(const Color& a, const Color& b, double p);

// The animation engine.
namespace anim {
bool recording();
void record(View* v, Prop p, const PropValue& oldModel, const PropValue& newModel);
// Progress 0..1 of a committed group's animation at `now` (1 when over), and whether it runs.
bool progress(const AnimGroup& g, double now, double& p);
void viewGone(View* v);
void watch(View* v);  // has a layer animation: tick while it runs
void ensureTicking();
// Removes the view's property animations (their groups end unfinished), e.g. removeAllAnimations.
void removeViewAnimations(View* v, int prop = -1);
bool viewHasAnimations(const View* v);
}  // namespace anim

}  // namespace uiinternal

struct View::Private {
    uiinternal::PropAnim anims[uiinternal::PCount];
    uiinternal::TransitionState transition;
    bool animating = false;

    // Compositor caches.
    QImage content;           // drawRect output over the bounds, device pixels
    bool contentValid = false;
    bool drawsNothing = false;  // drawRect is the base one and there are no contents
    unsigned long long stamp = 1;  // bumped when this view or a descendant changed
    QImage shadow;             // blurred, coloured shadow of the subtree
    QImage group;              // the subtree composed offscreen (for shadow/mask/group alpha)
    QRect groupRect;
    QTransform groupXf;
    unsigned long long groupStamp = 0;
    bool baseDrawCalled = false;
};
