#pragma once
// Internal state of views shared by the view code, the animation engine and the compositor.
// Not for application code.
#include <QImage>
#include <QRect>
#include <QTransform>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace uiinternal {

enum Prop { PCenter = 0, PBounds, PTransform, PAlpha, PBackground, PCount };

struct PropValue {
    Point p;
    Rect r;
    Transform3D t;
    double d = 0;
    Color c;
};

// One begin/commit block (or block-style animation).
struct AnimGroup {
    std::string id;
    void* context = nullptr;
    double duration = 0.2;
    double delay = 0;
    TimingFunction timing = TimingFunction::easeInEaseOut();
    bool fromCurrent = false;
    double repeatCount = 0;
    bool autoreverses = false;
    std::shared_ptr<void> delegate;
    std::function<void(const std::string&, void*)> willStart;
    std::function<void(const std::string&, bool, void*)> didStop;
    std::function<void(bool)> completion;
    bool enabled = true;      // animations were enabled when the block began
    double start = 0;         // clock time the movement begins (commit + delay)
    bool committed = false, ended = false, interrupted = false;
    int live = 0;             // property animations (and transitions) it still owns
    View* transitionView = nullptr;  // changes inside it are part of the flip, not animated
    std::vector<View*> views; // views it animates (raw; cleared when a view goes)
    std::shared_ptr<Timer> startTimer, endTimer;
    double totalDuration() const;
};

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

// The subtree of `v` (its bounds, its own transform left out) drawn at `scale` with the
// presentation values of now.
QImage renderSubtree(View* v, double scale);

// The animation engine.
namespace anim {
bool recording();
void record(View* v, Prop p, const PropValue& oldModel, const PropValue& newModel);
// Progress 0..1 of a committed group's animation at `now` (1 when over), and whether it runs.
bool progress(const AnimGroup& g, double now, double& p);
// The presentation value of a property (the model value when it is not animated).
PropValue presentation(const View* v, Prop p, const PropValue& model);
void viewGone(View* v);
void watch(View* v);  // has a layer animation: tick while it runs
void ensureTicking();
// Removes the view's property animations (their groups end unfinished), e.g. removeAllAnimations.
void removeViewAnimations(View* v, int prop = -1);
bool viewHasAnimations(const View* v);
bool anyRunning();
}  // namespace anim

}  // namespace uiinternal

struct View::Private {
    uiinternal::PropAnim anims[uiinternal::PCount];
    uiinternal::TransitionState transition;
    bool animating = false;

    // Compositor caches.
    QImage content;           // drawRect output over the bounds, device pixels
    bool contentValid = false;
    Size contentSize;         // bounds size the content was drawn for
    Point contentOrigin;
    bool drawsNothing = false;  // drawRect is the base one and drew nothing
    unsigned long long stamp = 1;  // bumped when this view or a descendant changed
    QImage shadow;             // blurred, coloured shadow of the view
    unsigned long long shadowStamp = 0;
    QPoint shadowOffsetPx;
    bool baseDrawCalled = false;
    unsigned long drawCount = 0;  // drawRect calls (tests)

    // Damage tracking.
    const unsigned long long id = nextId();  // unique for the program's life (addresses get reused)
    unsigned long order = 0;        // bumped when the view changes place in the drawing order
    unsigned long long frameNo = 0; // the window frame the boxes below belong to
    QRect frameBox;                 // frame pixels its own drawing covers (clipped)
    QRect frameTreeBox;             // ... with its subviews'
    static unsigned long long nextId() {
        static unsigned long long n = 0;
        return ++n;
    }
};

