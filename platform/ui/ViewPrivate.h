#pragma once
// Internal state of views shared by the view code, the animation engine and the compositor.
// Not for application code.
#include <QImage>
#include <QRect>
#include <QRectF>
#include <cmath>
#include <QTransform>
#include <functional>
#include <memory>
#include <mutex>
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
    double framesPerSecond = 0;  // 0: every display frame; else the movement steps this often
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
    long long shownStep = -1;  // the group's step last asked a frame for (stepped groups)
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

namespace uiinternal {
// What a view without subviews looks like to its shadow: its shadow is blurred again only when
// one of these changed.
struct SilhouetteKey {
    Rect bounds;
    unsigned long draws = 0;
    bool content = false;
    Color background;
    double cornerRadius = 0, borderWidth = 0;
    Color borderColor;
    bool operator==(const SilhouetteKey& o) const {
        return bounds == o.bounds && draws == o.draws && content == o.content && background == o.background &&
               cornerRadius == o.cornerRadius && borderWidth == o.borderWidth && borderColor == o.borderColor;
    }
};
// Where and how a view shows now: its bounds, the map of its bounds to frame pixels, its alpha.
struct Placement {
    Rect b;
    QTransform xf;
    double alpha = 1;
    bool showOld = false;  // a flip shows the old look's snapshot
};

// What a view's own drawing showed in a frame, to tell whether its pixels changed.
struct Look {
    QRect box;                     // frame pixels of its own drawing
    QTransform xf;                 // bounds to frame pixels
    QRectF clip;                   // its ancestors' clip, frame pixels
    double clipRadius = 0;
    double alpha = 0;
    Rect b;
    Color background;
    double cornerRadius = 0, borderWidth = 0;
    Color borderColor;
    unsigned long draws = 0;
    const void* content = nullptr;
    qint64 shadowKey = 0;
    double shadowOpacity = 0;
    const void* mask = nullptr;
    Rect maskFrame;
    unsigned long long subtreeStamp = 0;  // masked views draw their subtree as one image
    bool showOld = false;
    bool nearest = false;  // sampled from the nearest pixel
    unsigned long long parent = 0;  // the superview's id

    // Whether the two show the same pixels: every corner of the bounds within a 256th of a
    // pixel of where it was, everything else equal.
    bool sameAs(const Look& o) const {
        if (!(b == o.b && clip == o.clip && clipRadius == o.clipRadius && std::fabs(alpha - o.alpha) <= 1e-4 &&
              background == o.background && cornerRadius == o.cornerRadius && borderWidth == o.borderWidth &&
              borderColor == o.borderColor && draws == o.draws && content == o.content && shadowKey == o.shadowKey &&
              shadowOpacity == o.shadowOpacity && mask == o.mask && maskFrame == o.maskFrame &&
              subtreeStamp == o.subtreeStamp && showOld == o.showOld && nearest == o.nearest && parent == o.parent))
            return false;
        if (xf == o.xf) return true;
        const QRectF r(b.x(), b.y(), b.width(), b.height());
        for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            QPointF d = xf.map(c) - o.xf.map(c);
            if (!(std::fabs(d.x()) < 1.0 / 256 && std::fabs(d.y()) < 1.0 / 256)) return false;
        }
        return true;
    }
};

// What the window's compositor knows of a view from its last survey.
struct SurveyNode {
    bool valid = false;    // surveyed in its window (cleared when it changes window)
    bool shown = false;    // it showed at all
    bool hasLook = false;  // its own drawing showed: look says what
    Look look;
    Placement pl;
    // What the survey depended on: when none changed, the view (and its subtree) show as before.
    unsigned long long stamp = 0, ownStamp = 0;
    QTransform parentXf;
    double parentAlpha = -1;
    QRectF clip;
    double clipRadius = 0;
    unsigned long long parent = 0;  // the superview's id
    QRect tree;  // frame pixels the view and its subviews cover
    std::vector<std::pair<unsigned long long, QRect>> children;  // subview ids in order, their trees
};
}  // namespace uiinternal

namespace uiinternal {
// Copies of view drawings turned by a quarter or half round, or mirrored, made once and kept while
// their drawing stands: keyed by the drawing (its QImage cache key, which changes with every
// redraw) and the turn.
// A drawing is copied the second frame it shows unchanged (one redrawn every frame never is).
// A drawing redrawn or gone takes its copies with it (forget); the rest is bounded by bytes,
// the copies least recently drawn going first, never one drawn in the frame being composed (a
// screen that needs more than the budget keeps what its frame draws until the next frame).
class TurnedCopies {
public:
    static TurnedCopies& shared();
    static constexpr size_t kDefaultBudget = size_t(48) << 20;

    // The copy of `img` turned by `turn` (its entries 0 and ±1: a quarter either way, half round,
    // a mirror, or a quarter and a mirror), or nullptr while the drawing is new (the caller draws
    // it through the turn); `made` says whether the copy was made now, and whether it is made
    // again after being given up for the budget.
    enum class Made { No, New, Again };
    const QImage* get(const QImage& img, const QTransform& turn, Made& made);
    // Drops the copies of a drawing redrawn or gone; the bytes freed.
    size_t forget(qint64 imageKey);
    // A new frame begins: copies drawn before it may be given up for the budget.
    void beginFrame();
    void setBudget(size_t bytes);
    size_t budget() const;
    size_t bytes() const;
    size_t count() const;
    void clear();

private:
    struct Entry {
        qint64 key;
        int m11, m12, m21, m22;
        QImage image;             // null until the drawing shows in a second frame
        unsigned long long used;  // use stamp (least recent goes first)
        unsigned long long frame; // frame it was last drawn in
        unsigned long long seen;  // frame it was first seen in (or given up in)
        bool givenUp;             // its copy was given up for the budget
    };
    void trim();
    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;
    size_t mBytes = 0;
    size_t mBudget = kDefaultBudget;
    unsigned long long mUse = 0, mFrame = 1;
};
}  // namespace uiinternal

struct View::Private {
    Private();
    ~Private();
    Private(const Private&) = delete;
    Private& operator=(const Private&) = delete;
    // Every live view's state is in one list, so its caches can be counted.
    Private* prevLive = nullptr;
    Private* nextLive = nullptr;
    View* owner = nullptr;
    double unseenSince = -1;  // clock time it was first found out of sight (its drawings go later)

    uiinternal::PropAnim anims[uiinternal::PCount];
    uiinternal::TransitionState transition;
    bool animating = false;

    // Compositor caches.
    QImage content;           // drawRect output over the bounds, device pixels
    bool contentShared = false;  // content is the pixels of the view's drawingImage()
    bool contentValid = false;
    Size contentSize;         // bounds size the content was drawn for
    Point contentOrigin;
    bool drawsNothing = false;  // drawRect is the base one and drew nothing
    unsigned long long stamp = 1;     // bumped when this view or a descendant changed
    unsigned long long ownStamp = 1;  // bumped when this view changed
    QImage shadow;             // blurred, coloured shadow of the view
    QImage silhouette;         // what the shadow was blurred from
    uiinternal::SilhouetteKey silhouetteKey;  // ... when the view has no subviews
    unsigned long long shadowStamp = 0;
    QPoint shadowOffsetPx;
    Color shadowColor;         // and with
    double shadowRadius = -1;
    QImage masked;             // the masked subtree as last drawn
    unsigned long long maskedStamp = 0;
    bool baseDrawCalled = false;
    unsigned long drawCount = 0;  // drawRect calls (tests)

    // Damage tracking.
    const unsigned long long id = nextId();  // unique for the program's life (addresses get reused)
    uiinternal::SurveyNode node;
    static unsigned long long nextId() {
        static unsigned long long n = 0;
        return ++n;
    }
};

