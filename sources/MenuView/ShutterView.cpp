/*
 * Builds the menu's iris: six blade images placed around the centre, with the face plate and a
 * hidden rim overlay over them, and animates the blades between their closed and open turns. The
 * blades are placed once in initSubviews and turned only by moveBlades, which openShutter and
 * closeShutter both call. The show and hide methods only toggle visibility. The end of each blade
 * animation goes to the superview when it is an AnimationStopDelegate.
 */
#include "MenuView/ShutterView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/InterfaceSounds.h"
#include "MenuView/MenuSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"

namespace {
std::shared_ptr<ImageView> imageViewNamed(const char* name) { return pictureViewNamed(name, "ShutterView"); }
}  // namespace

bool ShutterView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setClipsToBounds(true);
    initInfo();
    initSubviews();
    return true;
}

float ShutterView::bladeAngle(int blade, bool open) {
    // Blade i turns i times 60 degrees when closed and 60 degrees less when open: blade 2 is 2pi/3
    // closed and pi/3 open.
    const double t = blade * M_PI / 3;
    return static_cast<float>(open ? t - M_PI / 3 : t);
}

void ShutterView::initSubviews() {
    const Rect b = bounds();
    const double cx = b.midX(), cy = b.midY();
    for (int i = 0; i < kBladeCount; ++i) {
        auto blade = imageViewNamed("menu_shutter_iris.png");
        const Size s = blade->bounds().size;
        const double radius = s.height;
        const float t = static_cast<float>(i * M_PI / 3);
        // Each blade turns about its top-left corner, which stands on the circle of radius
        // `radius` about the centre.
        blade->layer().setAnchorPoint(Point(0, 0));
        // sin and cos measure t clockwise from straight up, so blade 0's corner lies directly
        // above the centre at (cx, cy - radius).
        blade->setFrame(Rect(cx + radius * std::sin(t), cy - radius * std::cos(t), s.width, s.height));
        // Each blade starts at its closed turn, the same angle as bladeAngle(i, false).
        blade->setLayerTransform(Transform3D::rotation(t, 0, 0, 1));
        addSubview(blade);
        mIrisViews[i] = blade;
    }
    mFacePlate = imageViewNamed("menu_background.png");
    mFacePlate->setCenter(Point(cx, cy));
    addSubview(mFacePlate);
    mFakeRimView = imageViewNamed("menu_fake_rim.png");
    mFakeRimView->setCenter(Point(cx, cy));
    addSubview(mFakeRimView);
    // The rim overlay starts hidden until showFakeRim is called.
    mFakeRimView->setHidden(true);
}

void ShutterView::moveBlades(bool open) {
    if (menuSoundEnabled()) playShutterMoveSound();
    View::beginAnimations(open ? "shutterDidOpen" : "shutterDidClose", nullptr);
    if (View* owner = superview()) {
        // With no superview, or one that is not an AnimationStopDelegate, the blades still animate
        // but no end handler is set.
        if (auto* receiver = dynamic_cast<AnimationStopDelegate*>(owner)) {
            ViewPtr keep = owner->sharedFromThis();
            View::setAnimationDelegate(keep);
            std::weak_ptr<View> weak = keep;
            View::setAnimationDidStopHandler([weak, receiver](const std::string& id, bool finished, void* ctx) {
                // The superview is held weakly, and the raw receiver is called only while that
                // weak reference still locks.
                if (auto alive = weak.lock()) receiver->animationStopped(id, finished, ctx);
            });
        }
    }
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(kDuration);
    for (int i = 0; i < kBladeCount; ++i) {
        if (!mIrisViews[i]) continue;
        // Any running animation on the blade is removed before its new turn is set.
        mIrisViews[i]->layer().removeAllAnimations();
        mIrisViews[i]->setLayerTransform(Transform3D::rotation(bladeAngle(i, open), 0, 0, 1));
    }
    View::commitAnimations();
}

void ShutterView::openShutter() { moveBlades(true); }
void ShutterView::closeShutter() { moveBlades(false); }

void ShutterView::showIrises() {
    for (auto& b : mIrisViews)
        if (b) b->setHidden(false);
}

void ShutterView::hideIrises() {
    for (auto& b : mIrisViews)
        if (b) b->setHidden(true);
}

void ShutterView::showFakeRim() {
    if (mFakeRimView) mFakeRimView->setHidden(false);
}

void ShutterView::hideFakeRim() {
    if (mFakeRimView) mFakeRimView->setHidden(true);
}
