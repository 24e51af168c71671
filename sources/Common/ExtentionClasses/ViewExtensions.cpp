/*
 * Implements the view helpers: the frame setters read the frame, change one field and write it
 * back, stacking and animation are handed to the superview and the layer, and drawInside renders a
 * block once into an image view added as a subview.
 */
#include "Common/ExtentionClasses/ViewExtensions.h"

#include <algorithm>

#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

void setX(View& view, double x) {
    Rect f = view.frame();
    f.origin.x = x;
    view.setFrame(f);
}

void setY(View& view, double y) {
    Rect f = view.frame();
    f.origin.y = y;
    view.setFrame(f);
}

// Takes its size from bounds rather than frame; the two differ once a transform scales the view.
void setPos(View& view, Point origin) { view.setFrame(Rect(origin, view.bounds().size)); }

void setWidth(View& view, double width) {
    Rect f = view.frame();
    f.size.width = width;
    view.setFrame(f);
}

void setHeight(View& view, double height) {
    Rect f = view.frame();
    f.size.height = height;
    view.setFrame(f);
}

void setSize(View& view, Size size) {
    Rect f = view.frame();
    f.size = size;
    view.setFrame(f);
}

// Example: width 50 and right 300 put the origin at x 250.
void setRight(View& view, double right) {
    Rect f = view.frame();
    f.origin.x = right - f.size.width;
    view.setFrame(f);
}

void setCenterX(View& view, double x) { view.setCenter(Point(x, view.center().y)); }
void setMidX(View& view, double x) { setCenterX(view, x); }
void setCenterY(View& view, double y) { view.setCenter(Point(view.center().x, y)); }

double getY(const View& view) { return view.frame().y(); }
double getWidth(const View& view) { return view.frame().width(); }
double getHeight(const View& view) { return view.frame().height(); }
double getMaxY(const View& view) { return view.frame().maxY(); }

// Example: a 320 by 568 face in a 320 by 480 room gets k = min(1, 320/320, 480/568), about 0.845.
double fitIntoRect(View& view, Size size, const Rect& room) {
    double k = 1;
    if (size.width > 0 && size.height > 0 && room.width() > 0 && room.height() > 0)
        k = std::min({1.0, room.width() / size.width, room.height() / size.height});
    // Reset first so a scale left by an earlier call is gone when k comes out 1.
    view.setTransform(AffineTransform::identity());
    view.setBounds(Rect(Point(0, 0), size));
    if (k < 1) view.setTransform(AffineTransform::scale(k, k));
    // Placed by its scaled box, whatever its anchor point.
    const Rect box = view.frame();
    const Point c = view.center();
    // Shifts the centre by the gap between box and room, so the box's middle meets the room's
    // middle across and its top meets the room's top.
    view.setCenter(Point(c.x + room.midX() - box.midX(), c.y + room.y() - box.y()));
    return k;
}

void bringToFront(View& view) {
    if (View* parent = view.superview()) parent->bringSubviewToFront(&view);
}

// Every non-null view with a superview is checked; if any superview's last subviews differ from
// its listed views in order, all listed views are brought forward one by one, so the last in the
// list ends frontmost.
void bringToFront(const std::vector<View*>& views) {
    // Already in place: each superview's last subviews are its views of the list, in order.
    bool inPlace = true;
    std::vector<const View*> parents;
    for (View* v : views)
        if (v && v->superview() && std::find(parents.begin(), parents.end(), v->superview()) == parents.end())
            parents.push_back(v->superview());
    for (const View* parent : parents) {
        std::vector<const View*> wanted;
        for (View* v : views)
            if (v && v->superview() == parent) wanted.push_back(v);
        const auto& subs = parent->subviews();
        if (subs.size() < wanted.size() ||
            !std::equal(wanted.begin(), wanted.end(), subs.end() - long(wanted.size()),
                        [](const View* a, const ViewPtr& b) { return a == b.get(); }))
            inPlace = false;
    }
    if (inPlace) return;
    for (View* v : views)
        if (v) bringToFront(*v);
}

void sendToBack(View& view) {
    if (View* parent = view.superview()) parent->sendSubviewToBack(&view);
}

namespace {
// A null delegate leaves the animation's blocks as they are.
void attachDelegate(LayerAnimation& anim, const AnimationDelegateBlocks* delegate) {
    if (!delegate) return;
    anim.onStart = delegate->didStart;
    anim.onStop = delegate->didStop;
}
}  // namespace

void doPopInAnimationWithDelegate(View& view, const AnimationDelegateBlocks* delegate) {
    auto anim = KeyframeAnimation::withKeyPath("transform.scale");
    anim->duration = kAlertAnimationDuration;
    // The scale overshoots to 1.1 at 60% of the time, dips to 0.9 at 80% and settles at 1.
    anim->values = {0.6, 1.1, 0.9, 1.0};
    anim->keyTimes = {0.0, 0.6, 0.8, 1.0};
    attachDelegate(*anim, delegate);
    view.layer().addAnimation(anim, "transform.scale");
}

void doFadeInAnimation(View& view) { doFadeInAnimationWithDelegate(view, nullptr); }

void doFadeInAnimationWithDelegate(View& view, const AnimationDelegateBlocks* delegate) {
    auto anim = BasicAnimation::withKeyPath("opacity");
    anim->duration = kAlertAnimationDuration;
    anim->setFromValue(0.0);
    anim->setToValue(1.0);
    attachDelegate(*anim, delegate);
    view.layer().addAnimation(anim, "opacity");
}

// The image view is added and the result block called even for an empty view; only the drawing and
// the image are skipped then.
void drawInside(View& view, const DrawBlock& draw, const DrawResultBlock& result) {
    if (!draw) return;
    const Rect bounds = view.bounds();
    auto imageView = make<ImageView>(Rect(Point(0, 0), bounds.size));
    imageView->setUserInteractionEnabled(false);
    imageView->setBackgroundColor(Color::clear());
    imageView->setOpaque(false);
    // Pinned to the four edges: it follows the view's size, the picture does not.
    imageView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    view.addSubview(imageView);
    // Lays out first so the image view already spans the bounds before the picture is set.
    view.layoutIfNeeded();
    if (bounds.width() > 0 && bounds.height() > 0) {
        // Drawn at the main screen's scale into a non-opaque context, so areas the block leaves
        // untouched stay clear.
        ImageContext context(bounds.size, Screen::main().scale(), false);
        Canvas& canvas = context.canvas();
        // The block draws in the view's bounds coordinates.
        canvas.translate(-bounds.x(), -bounds.y());
        draw(canvas, bounds);
        imageView->setImage(context.image());
    }
    if (result) result(imageView.get());
}
