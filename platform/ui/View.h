#pragma once
// Views: a tree of rectangles with geometry, drawing, layout, touches and animations.
// Views are shared (std::shared_ptr<View>); a view keeps its subviews, the superview pointer
// does not own. Create them with make<T>(frame): the constructor is trivial and initWithFrame
// (virtual) runs after the object exists.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Make.h"
#include "platform/ui/Responder.h"

class Canvas;
class GestureRecognizer;
class View;
class Window;
class ViewController;
using ViewPtr = std::shared_ptr<View>;

enum class ContentMode {
    ScaleToFill = 0, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight
};

namespace Autoresizing {
enum : unsigned {
    None = 0, FlexibleLeftMargin = 1 << 0, FlexibleWidth = 1 << 1, FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3, FlexibleHeight = 1 << 4, FlexibleBottomMargin = 1 << 5
};
}

class View : public Responder, public std::enable_shared_from_this<View> {
public:
    View();
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual bool initWithFrame(const Rect& frame);
    bool init() { return initWithFrame(Rect()); }

    // The dynamic class name ("Label", "SpiritLevelView"), without namespaces.
    std::string className() const;
    ViewPtr sharedFromThis() { return shared_from_this(); }

    // ---- Geometry (model values; animations show presentation values) ----
    // The frame is the bounding box of the bounds through the transform, in the superview.
    // Setting it keeps the transform (sets center and bounds size so the box matches).
    Rect frame() const;
    void setFrame(const Rect& frame);
    // Origin is the scroll offset of the content.
    Rect bounds() const { return mBounds; }
    void setBounds(const Rect& bounds);
    Point center() const { return mCenter; }
    void setCenter(Point c);
    AffineTransform transform() const { return mLayer.transform().affine(); }
    void setTransform(const AffineTransform& t);
    const Transform3D& layerTransform() const { return mLayer.transform(); }
    void setLayerTransform(const Transform3D& t) { mLayer.setTransform(t); }
    double alpha() const { return mAlpha; }
    void setAlpha(double a);
    bool isHidden() const { return mHidden; }
    void setHidden(bool h);
    bool isOpaque() const { return mOpaque; }
    void setOpaque(bool o) { mOpaque = o; }
    bool clipsToBounds() const { return mClips; }
    void setClipsToBounds(bool c);
    const Color& backgroundColor() const { return mBackground; }
    virtual void setBackgroundColor(const Color& c);
    ContentMode contentMode() const { return mContentMode; }
    void setContentMode(ContentMode m);
    unsigned autoresizingMask() const { return mAutoresizing; }
    void setAutoresizingMask(unsigned m) { mAutoresizing = m; }
    bool autoresizesSubviews() const { return mAutoresizesSubviews; }
    void setAutoresizesSubviews(bool a) { mAutoresizesSubviews = a; }
    double contentScaleFactor() const;

    int tag() const { return mTag; }
    void setTag(int t) { mTag = t; }
    // Depth first, this view included.
    View* viewWithTag(int tag);

    bool isUserInteractionEnabled() const { return mInteraction; }
    void setUserInteractionEnabled(bool e) { mInteraction = e; }
    bool isMultipleTouchEnabled() const { return mMultiTouch; }
    void setMultipleTouchEnabled(bool e) { mMultiTouch = e; }
    bool isExclusiveTouch() const { return mExclusiveTouch; }
    void setExclusiveTouch(bool e) { mExclusiveTouch = e; }
    // A sheet, an alert, a popup: every touch that lands on it (or on its subviews) is its own.
    // The recognisers of the views it lies in never see such a touch, and the wheel stops at it.
    bool holdsTouches() const { return mHoldsTouches; }
    void setHoldsTouches(bool h) { mHoldsTouches = h; }

    Layer& layer() { return mLayer; }
    const Layer& layer() const { return mLayer; }

    // ---- Hierarchy ----
    View* superview() const { return mSuperview; }
    const std::vector<ViewPtr>& subviews() const { return mSubviews; }
    Window* window() const;
    void addSubview(const ViewPtr& v);
    void insertSubview(const ViewPtr& v, long index);
    void insertSubviewBelow(const ViewPtr& v, const View* sibling);
    void insertSubviewAbove(const ViewPtr& v, const View* sibling);
    void bringSubviewToFront(const View* v);
    void sendSubviewToBack(const View* v);
    void exchangeSubviewAtIndex(long a, long b);
    void removeFromSuperview();
    bool isDescendantOfView(const View* v) const;  // true for the view itself
    long indexOfSubview(const View* v) const;      // -1 when not a subview

    // Hooks. didAddSubview runs after every add or insert, also of a view already there.
    virtual void didAddSubview(View* subview) {}
    // After bringSubviewToFront, sendSubviewToBack or exchangeSubviewAtIndex moved a subview.
    virtual void didReorderSubviews() {}
    virtual void willRemoveSubview(View* subview) {}
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) {}
    virtual void didMoveToWindow() {}

    // The controller whose view this is (the responder chain goes view -> controller -> superview).
    ViewController* viewController() const { return mController; }

    // ---- Layout ----
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual Size sizeThatFits(Size size) const { return mBounds.size; }
    void sizeToFit();

    // ---- Drawing ----
    // Draws the view's own content in bounds coordinates; the background colour is already filled.
    virtual void drawRect(Canvas& canvas, const Rect& rect);
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& r);
    // True when drawRect is overridden or contents are set (the compositor asks).
    virtual bool hasCustomDrawing() const;
    // An image that is, pixel for pixel, what drawRect would draw over the bounds at `scale`
    // (an image view showing its image at its own size): the compositor shows its pixels in
    // place of a drawn copy. nullptr (the default) when the view draws anything else.
    virtual ImagePtr drawingImage(double scale) const { return nullptr; }

    // ---- Coordinates ----
    // Between this view and `other` (the window when null), through the transforms.
    Point convertPoint(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRect(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    // ---- Touches ----
    virtual bool pointInside(Point p, const Event* event) const;
    // The deepest visible, interactive view containing p (this view's coordinates). Hidden
    // views, views with alpha < 0.01 and views with interaction off let touches through.
    virtual View* hitTest(Point p, const Event* event);
    Responder* nextResponder() const override;
    // Recognisers see the touches of this view and its subviews first.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return mRecognizers; }

    // ---- Wheel and zoom (the host's mouse wheel and touchpad) ----
    // The window offers them to the view under the pointer, then to its superviews, until one
    // returns true. `delta`: points along the window's axes, positive toward the content's end
    // (what lies further down or to the right). `location`: this view's coordinates.
    virtual bool scrollWheel(Point delta, Point location) { return false; }
    virtual bool magnify(double factor, Point location) { return false; }

    // ---- Script-driver hooks ----
    virtual std::string debugText() const { return ""; }        // labels, buttons, fields
    virtual std::string debugImageName() const { return ""; }   // the bundle image shown

    // The least pixels a point the compositor caches this view's drawing at (the screen's scale
    // when more): a view shown magnified, a zoomed photo, asks for more to stay sharp.
    virtual double minimumContentScale() const { return 0; }
    // In a window, and neither it nor an ancestor hidden or transparent.
    bool isVisibleInWindow() const;

    // ---- Presentation values (what the screen shows now) ----
    Rect presentationFrame() const;
    Rect presentationBounds() const;
    Point presentationCenter() const;
    double presentationAlpha() const;
    Transform3D presentationTransform() const;
    Color presentationBackgroundColor() const;

    // ---- Animations (the platform's begin/commit blocks) ----
    // Model values change at once; the shown values move there on the clock. The did-stop
    // handler runs at the end, also when nothing changed (after duration + delay), with
    // finished = false when a later animation of the same property took over.
    static void beginAnimations(const std::string& animationId = "", void* context = nullptr);
    static void commitAnimations();
    static void setAnimationDuration(double seconds);  // default 0.2
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);  // default ease in-out
    static void setAnimationBeginsFromCurrentState(bool b);
    static void setAnimationRepeatCount(double count);
    static void setAnimationRepeatAutoreverses(bool b);
    // Steps a second the block's movement shows in (0, the default: every frame the display
    // shows). A slow turn or fade that looks the same in fewer steps asks for fewer frames.
    static void setAnimationFramesPerSecond(double fps);
    // Kept alive until the block's handlers have run (the platform retains the delegate).
    static void setAnimationDelegate(std::shared_ptr<void> keepAlive);
    static void setAnimationWillStartHandler(std::function<void(const std::string& id, void* ctx)> fn);
    static void setAnimationDidStopHandler(std::function<void(const std::string& id, bool finished, void* ctx)> fn);
    // A flip of `container`: its old look turns away and its new look (after the changes in the
    // block) turns in. Only flips are drawn; curls show as a cut.
    static void setAnimationTransition(AnimationTransition t, View* container, bool cache = true);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // Block style.
    static void animate(double duration, double delay, unsigned options, std::function<void()> changes,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, std::function<void()> changes,
                        std::function<void(bool finished)> completion = {});
    static void transition(View* container, AnimationTransition t, double duration,
                           std::function<void()> changes, std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);

    // True while any view or layer animation of any view runs.
    static bool anyAnimationRunning();

    // ---- Internal (compositor, window, animation engine) ----
    struct Private;
    Private& priv() const { return *d; }
    void markNeedsComposite();  // something shown changed
    bool needsDisplayFlag() const { return mNeedsDisplay; }
    void clearNeedsDisplay() { mNeedsDisplay = false; }

protected:
    Window* responderWindow() const override { return window(); }
    // Called when the bounds size changed (before layout), e.g. to invalidate text layout.
    virtual void boundsSizeChanged() {}

private:
    friend class Layer;
    friend class Window;
    friend class ViewController;
    void setWindowRecursive(Window* w);
    void insertAt(const ViewPtr& v, long index);
    void detachFromSuperview(bool notify);
    void resizeSubviews(Size oldSize);
    void recordChange(int property);

    Rect mBounds;
    Point mCenter;
    double mAlpha = 1;
    bool mHidden = false;
    bool mOpaque = true;
    bool mClips = false;
    Color mBackground = Color::clear();
    ContentMode mContentMode = ContentMode::ScaleToFill;
    unsigned mAutoresizing = 0;
    bool mAutoresizesSubviews = true;
    int mTag = 0;
    bool mInteraction = true;
    bool mMultiTouch = false;
    bool mExclusiveTouch = false;
    bool mHoldsTouches = false;
    bool mNeedsDisplay = true;
    bool mNeedsLayout = true;
    View* mSuperview = nullptr;
    Window* mWindow = nullptr;
    ViewController* mController = nullptr;
    std::vector<ViewPtr> mSubviews;
    std::vector<std::shared_ptr<GestureRecognizer>> mRecognizers;
    Layer mLayer{this};
    std::unique_ptr<Private> d;
};
