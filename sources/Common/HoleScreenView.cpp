/*
 * Builds recessed readout screens from a nine-patch hole frame that fills the bounds and a faint
 * strip over the upper half of the content area. After every added subview, didAddSubview restores
 * the stacking order by raising the strip and then the frame, so the caller's views end up beneath
 * both. The dotted kinds also keep a dot-pattern view, sized to the content area, at the very
 * back. The LED kind skips the hole screen's reordering, so its caller's views stay above the
 * frame. layoutSubviews refits each layer to the current bounds.
 */
#include "Common/HoleScreenView.h"

#include "Common/ExtentionClasses/ImageExtensions.h"

namespace {
// Mid grey at 10% opacity: a light tint over the glass that leaves the contents readable.
const Color kLightColor = Color::rgb255(128, 128, 128, 0.1);
}

ViewPtr makeDotPatternView(const Rect& frame) {
    auto dots = make<View>(frame);
    dots->setUserInteractionEnabled(false);
    // If the tile fails to load, the layer is still made and returned, only left transparent.
    if (ImagePtr tile = loadImageWithName("tile_dot.png"))
        dots->setBackgroundColor(Color::patternImage(tile));
    else
        dots->setBackgroundColor(Color::clear());
    return dots;
}

bool HoleScreenView::initWithFrame(const Rect& frame, const std::string& frameImage) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setClipsToBounds(true);

    const Size s = bounds().size;
    mFrameView = make<NinePatchImageView>(Rect(0, 0, s.width, s.height));
    mFrameView->setImageName(frameImage);
    mFrameView->setUserInteractionEnabled(false);
    addSubview(mFrameView);

    mLightEffectView = make<View>(lightStripRect());
    mLightEffectView->setUserInteractionEnabled(false);
    mLightEffectView->setBackgroundColor(kLightColor);
    addSubview(mLightEffectView);
    // While the frame is being added, didAddSubview leaves the order alone; when the strip is
    // added it lifts the strip and then the frame. This insert fixes the strip directly below the
    // frame.
    insertSubviewBelow(mLightEffectView, mFrameView.get());
    return true;
}

NinePatchSizes HoleScreenView::getContentSizes() const {
    return mFrameView ? mFrameView->contentSizes() : NinePatchSizes{0, 0, 0, 0};
}

Rect HoleScreenView::contentRect() const {
    const NinePatchSizes c = getContentSizes();
    // With a left inset of 20 and a top inset of 10 on a 100×60 view, the result is (10, 5, 80,
    // 50).
    const double dx = c[kNinePatchLeft] / 2, dy = c[kNinePatchTop] / 2;
    const Size s = bounds().size;
    return Rect(dx, dy, s.width - 2 * dx, s.height - 2 * dy);
}

Rect HoleScreenView::lightStripRect() const {
    Rect r = contentRect();
    // With the example above, the strip is (10, 5, 80, 25).
    r.size.height /= 2;
    return r;
}

void HoleScreenView::addSubviewBelowHoleFrame(const ViewPtr& view) {
    if (!view) return;
    insertSubviewBelow(view, mFrameView.get());
}

void HoleScreenView::turnOffLightEffect() {
    if (!mLightEffectView) return;
    mLightEffectView->removeFromSuperview();
    mLightEffectView.reset();
}

void HoleScreenView::didAddSubview(View* subview) {
    View::didAddSubview(subview);
    if (!mFrameView || subview == mFrameView.get()) return;
    // The strip is raised before the frame, so the frame ends up on top and the strip sits just
    // beneath it.
    if (mLightEffectView) bringSubviewToFront(mLightEffectView.get());
    bringSubviewToFront(mFrameView.get());
}

void HoleScreenView::layoutSubviews() {
    View::layoutSubviews();
    const Size s = bounds().size;
    if (mFrameView) mFrameView->setFrame(Rect(0, 0, s.width, s.height));
    if (mLightEffectView) mLightEffectView->setFrame(lightStripRect());
}

// ---------------------------------------------------------------------------------------------

bool DotHoleScreenView::initWithFrame(const Rect& frame) { return initWithFrame(frame, kDefaultFrameImage); }

bool DotHoleScreenView::initWithFrame(const Rect& frame, const std::string& frameImage) {
    // Whatever the frame, the dots lie behind the contents.
    if (!HoleScreenView::initWithFrame(frame, frameImage)) return false;
    mDotBackgroundView = makeDotPatternView(contentRect());
    addSubview(mDotBackgroundView);
    sendSubviewToBack(mDotBackgroundView.get());
    return true;
}

void DotHoleScreenView::didAddSubview(View* subview) {
    HoleScreenView::didAddSubview(subview);
    // The dots go to the back after the base has reordered, so each new view lies between the dots
    // and the strip.
    if (subview != mFrameView.get() && mDotBackgroundView) sendSubviewToBack(mDotBackgroundView.get());
}

void DotHoleScreenView::layoutSubviews() {
    HoleScreenView::layoutSubviews();
    if (mDotBackgroundView) mDotBackgroundView->setFrame(contentRect());
}

// ---------------------------------------------------------------------------------------------

bool LedScreenView::initWithFrame(const Rect& frame) {
    if (!HoleScreenView::initWithFrame(frame, kFrameImage)) return false;
    mDotView = makeDotPatternView(contentRect());
    addSubview(mDotView);
    sendSubviewToBack(mDotView.get());
    return true;
}

void LedScreenView::didAddSubview(View* subview) {
    // Deliberately not the hole screen's reaction: a readout added here stays above the frame.
    View::didAddSubview(subview);
    // Only the dots move. The new view stays where it was added, which for a plain add is above
    // the frame.
    if (subview != mFrameView.get() && mDotView) sendSubviewToBack(mDotView.get());
}

void LedScreenView::layoutSubviews() {
    HoleScreenView::layoutSubviews();
    if (mDotView) mDotView->setFrame(contentRect());
}
