/*
 * Draws one image into the bounds by content mode, and every drawing and sizing method asks
 * shownImage which one that is: an animation frame, the highlighted image or the plain image.
 * Frame animation runs on a repeating timer in common run loop mode. Each tick works out the frame
 * from elapsed clock time rather than by counting ticks, so a late tick skips frames instead of
 * stretching the cycle. startAnimating sets mFrameIndex to 0 with a live timer, and stopAnimating
 * sets it back to -1. drawingImage and minimumContentScale tell the compositor when the image can
 * stand in for drawing and how much resolution it needs.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Canvas.h"

ImageView::~ImageView() {
    // Invalidating stops the repeating timer from firing for a view that is being destroyed.
    if (mTimer) mTimer->invalidate();
}

bool ImageView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    // Image views let touches through to what is behind them.
    setUserInteractionEnabled(false);
    return true;
}

bool ImageView::initWithImage(ImagePtr image) {
    // The image is stored before initWithFrame so the frame can take its size; a null image gives
    // a zero-sized frame.
    mImage = std::move(image);
    return initWithFrame(Rect(Point(), mImage ? mImage->size() : Size()));
}

bool ImageView::initWithImageHighlighted(ImagePtr image, ImagePtr highlighted) {
    mHighlightedImage = std::move(highlighted);
    return initWithImage(std::move(image));
}

void ImageView::setImage(ImagePtr img) {
    // Pointer comparison: setting the same image object again does not redraw.
    if (img == mImage) return;
    mImage = std::move(img);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr img) {
    if (img == mHighlightedImage) return;
    mHighlightedImage = std::move(img);
    // A new highlighted image only needs a redraw while it is the one shown.
    if (mHighlighted) setNeedsDisplay();
}

void ImageView::setHighlighted(bool h) {
    if (h == mHighlighted) return;
    mHighlighted = h;
    setNeedsDisplay();
}

ImagePtr ImageView::shownImage() const {
    // A frame wins only while a timer runs and the index is in range; after stopAnimating the
    // index is -1 and this falls through. A null highlighted image falls back to the plain image.
    if (mTimer && mFrameIndex >= 0 && mFrameIndex < (long)mFrames.size()) return mFrames[mFrameIndex];
    if (mHighlighted && mHighlightedImage) return mHighlightedImage;
    return mImage;
}

void ImageView::setAnimationImages(std::vector<ImagePtr> images) {
    // Restarting resets the clock and starts the new list at frame 0; an empty new list stays
    // stopped because startAnimating returns early.
    bool was = isAnimating();
    if (was) stopAnimating();
    mFrames = std::move(images);
    if (was) startAnimating();
}

void ImageView::startAnimating() {
    if (mFrames.empty()) return;
    if (mTimer) mTimer->invalidate();
    mAnimStart = RunLoop::main().now();
    mFrameIndex = 0;
    // Example: a duration of 1 s over 10 frames gives a 0.1 s timer; a duration of 0 fires every
    // 1/30 s.
    double perFrame = mFrameDuration > 0 ? mFrameDuration / mFrames.size() : 1.0 / 30;
    // The timer holds only a weak reference, so it does not keep the view alive and does nothing
    // once the view is gone.
    std::weak_ptr<View> weak = sharedFromThis();
    mTimer = Timer::scheduled(perFrame, true, [weak](Timer&) {
        if (auto v = weak.lock()) static_cast<ImageView*>(v.get())->tick();
    }, RunLoopMode::Common);
    setNeedsDisplay();
}

void ImageView::stopAnimating() {
    if (!mTimer) return;
    mTimer->invalidate();
    mTimer.reset();
    mFrameIndex = -1;
    setNeedsDisplay();
}

void ImageView::tick() {
    if (mFrames.empty()) {
        stopAnimating();
        return;
    }
    double n = double(mFrames.size());
    // With no duration the cycle is 1/30 s a frame, e.g. 15 frames give 0.5 s, matching the timer
    // interval.
    double cycle = mFrameDuration > 0 ? mFrameDuration : n / 30;
    double elapsed = RunLoop::main().now() - mAnimStart;
    // Example: 2 repeats of a 1 s cycle stop at the first tick at or after 1.9999 s; the tolerance
    // catches a tick that lands a hair short of the end.
    if (mRepeatCount > 0 && elapsed >= cycle * mRepeatCount - 1e-4) {
        stopAnimating();
        return;
    }
    // Example: a cycle of 1 s with 10 frames at 2.35 s elapsed gives fmod 0.35, times 10 is 3.5,
    // so frame 3. The 1e-4 keeps a product like 2.9999 from dropping to the earlier frame, and the
    // clamp stops it reaching n.
    long idx = long(std::floor(std::fmod(elapsed, cycle) / cycle * n + 1e-4));
    idx = std::clamp(idx, 0L, long(mFrames.size()) - 1);
    if (idx != mFrameIndex) {
        mFrameIndex = idx;
        setNeedsDisplay();
    }
}

// The proposed size is ignored: the natural size of the shown image, or zero when there is none.
Size ImageView::sizeThatFits(Size) const {
    ImagePtr img = shownImage();
    return img ? img->size() : Size();
}

void ImageView::setKeepsImageDetail(bool keep) {
    if (keep == mKeepDetail) return;
    mKeepDetail = keep;
    setNeedsDisplay();
}

double ImageView::minimumContentScale() const {
    const ImagePtr img = shownImage();
    const Size b = bounds().size;
    // 0 means no minimum; a value is only given with keep-detail on, an image and non-empty
    // bounds.
    if (!mKeepDetail || !img || b.width <= 0 || b.height <= 0) return 0;
    // Example: a 2000x1000-pixel image in 500x500 bounds gives max(4, 2) = 4.
    return std::max(img->pixelWidth() / b.width, img->pixelHeight() / b.height);
}

void ImageView::drawRect(Canvas& c, const Rect&) {
    ImagePtr img = shownImage();
    if (!img) return;
    Rect b = bounds();
    Size s = img->size();
    Rect r = b;
    switch (contentMode()) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: r = b; break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A zero-sized image draws nothing in the aspect modes, which avoids dividing by zero.
        if (s.width <= 0 || s.height <= 0) return;
        double kx = b.width() / s.width, ky = b.height() / s.height;
        // Example: a 200x100 image in 100x100 bounds has kx 0.5 and ky 1. Fit takes 0.5 and draws
        // 100x50 at y 25; Fill takes 1 and draws 200x100 at x -50.
        double k = contentMode() == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
        double w = s.width * k, h = s.height * k;
        r = Rect(b.midX() - w / 2, b.midY() - h / 2, w, h);
        break;
    }
    default: {
        // The remaining modes draw at natural size, starting centred and then pinning the named
        // edges; Center and unlisted modes stay centred.
        double x = b.midX() - s.width / 2, y = b.midY() - s.height / 2;
        switch (contentMode()) {
        case ContentMode::Top: y = b.y(); break;
        case ContentMode::Bottom: y = b.maxY() - s.height; break;
        case ContentMode::Left: x = b.x(); break;
        case ContentMode::Right: x = b.maxX() - s.width; break;
        case ContentMode::TopLeft: x = b.x(); y = b.y(); break;
        case ContentMode::TopRight: x = b.maxX() - s.width; y = b.y(); break;
        case ContentMode::BottomLeft: x = b.x(); y = b.maxY() - s.height; break;
        case ContentMode::BottomRight: x = b.maxX() - s.width; y = b.maxY() - s.height; break;
        default: break;
        }
        r = Rect(x, y, s.width, s.height);
        break;
    }
    }
    c.drawImage(img, r);
}

ImagePtr ImageView::drawingImage(double scale) const {
    ImagePtr img = shownImage();
    // The image stands in for drawing only if it is not stretchable, its scale matches and its
    // size equals the bounds in points and in rounded pixels. Example: 50x20 bounds at scale 2
    // need a 50x20-point image of 100x40 pixels.
    if (!img || img->isStretchable() || std::fabs(img->scale() - scale) > 1e-9) return nullptr;
    const Rect b = bounds();
    const Size s = img->size();
    if (std::fabs(s.width - b.width()) > 1e-9 || std::fabs(s.height - b.height()) > 1e-9) return nullptr;
    if (img->pixelWidth() != std::lround(b.width() * scale) || img->pixelHeight() != std::lround(b.height() * scale))
        return nullptr;
    return img;
}

std::string ImageView::debugImageName() const {
    ImagePtr img = shownImage();
    // An empty name when nothing is shown.
    return img ? img->name() : "";
}

void ImageView::didMoveToWindow() {}
