/*
 * Builds the crop editor and turns its scroll position into a cut of the photo. initWithFrame
 * takes the window, image-view size, zoom range and starting offset from PhotoStamp::cropLayout,
 * and CropView dims the bands above and below the square window. choose reads the cut on the main
 * thread, crops the full-resolution photo on a background worker, and on completion hands the
 * result to the DecibelCameraView superview and closes. close slides the editor down and removes
 * it when the slide ends; mClosing makes it run once and blocks a choose during the slide.
 */
#include "sound/Phonoshot/ImageEditorView.h"

#include <algorithm>
#include <cmath>

#include "Common/Globals.h"
#include "platform/foundation/BackgroundWork.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/graphics/Canvas.h"
#include "platform/services/ProgressHUD.h"
#include "sound/Phonoshot/DecibelCameraView.h"
#include "sound/Phonoshot/PhotoStamp.h"

bool CropView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    return true;
}

// The window is a square as wide as the view, floored to whole points, with equal bands b above
// and below; e.g. a 320×568 view gives w 320 and b 124, so the window spans y 124 to 444.
void CropView::drawRect(Canvas& canvas, const Rect& rect) {
    canvas.clearRect(rect);
    const double W = bounds().width(), H = bounds().height();
    const double w = std::floor(W);
    const double b = std::trunc((H - w) / 2);
    canvas.fillRect(Rect(0, 0, w, b), Color(0, 0, 0, 0.5));
    canvas.fillRect(Rect(0, H - b, w, b), Color(0, 0, 0, 0.5));
    canvas.setStrokeColor(Color::whiteColor());
    canvas.setLineWidth(1);
    // The half-point offsets keep the 1-point white border on whole points just inside the window.
    canvas.strokeRect(Rect(0.5, b + 0.5, w - 1, w - 1));
}

bool ImageEditorView::initWithFrame(const Rect& frame, ImagePtr image) {
    // A null image fails the init, so every later method can rely on mOriginalImage.
    if (!View::initWithFrame(frame) || !image) return false;
    setBackgroundColor(Color::black());
    // The photo moves under the finger here: no swipe of the photo mode behind.
    setHoldsTouches(true);
    mOriginalImage = std::move(image);
    const double W = bounds().width(), H = bounds().height();
    const Size px(mOriginalImage->pixelWidth(), mOriginalImage->pixelHeight());
    const PhotoStamp::CropLayout l = PhotoStamp::cropLayout(bounds().size, px);

    // The scroll view covers only the window, so pan and zoom limits refer to the square; clipping
    // is off so the photo still shows in the dimmed bands.
    mScrollView = make<ScrollView>(Rect(0, l.windowY, l.windowSide, l.windowSide));
    mScrollView->setBackgroundColor(Color::clear());
    mScrollView->setDelegate(this);
    // At zoom 1 the photo's shorter side fills the window; the maximum from cropLayout is where
    // one photo pixel meets one point, never below 1.
    mScrollView->setMinimumZoomScale(1.0);
    mScrollView->setMaximumZoomScale(l.maximumZoom);
    mScrollView->setClipsToBounds(false);
    mScrollView->setShowsHorizontalScrollIndicator(false);
    mScrollView->setShowsVerticalScrollIndicator(false);
    mImageView = make<ImageView>(Rect(Point(0, 0), l.imageView));
    mImageView->setImage(mOriginalImage);
    mImageView->setKeepsImageDetail(true);  // sharp up to one photo pixel a point
    mScrollView->addSubview(mImageView);
    mScrollView->setContentSize(l.imageView);
    addSubview(mScrollView);
    // Centred at the start: the content offset may lie outside the content by design.
    mScrollView->setContentOffset(l.startOffset);
    mScrollView->setZoomScale(1.0);

    mCropView = make<CropView>(bounds());
    addSubview(mCropView);

    const double bh = dimenInt("PHONOSHOT_SHARE_BUTTON_CANCEL_HEIGHT");
    const Font font = Font::system(std::max(1, dimenInt("PHONOSHOT_SHARE_BUTTON_CANCEL_FONT_SIZE")));
    // The handlers hold the editor weakly, so a tap after it is released does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    auto button = [&](const std::string& title, double x) {
        auto b = Button::buttonWithType(ButtonType::Custom);
        b->setFrame(Rect(x, 0, W / 4, bh));
        b->setTitle(title);
        b->setTitleColor(Color::whiteColor());
        b->titleLabel()->setFont(font);
        addSubview(b);
        return b;
    };
    mCancelButton = button(LocalizedString("Cancel"), 0);
    mChooseButton = button(LocalizedString("Choose"), W - W / 4);
    mCancelButton->addTarget(ControlEvent::TouchUpInside, [weak](Control* c) {
        if (auto v = std::static_pointer_cast<ImageEditorView>(weak.lock())) {
            // Cancel tells the camera view first, then closes with the tapped button, which close
            // disables.
            if (auto* cam = dynamic_cast<DecibelCameraView*>(v->superview())) cam->cropCancelled();
            v->close(dynamic_cast<Button*>(c));
        }
    });
    mChooseButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto v = std::static_pointer_cast<ImageEditorView>(weak.lock())) v->choose();
    });
    (void)H;
    return true;
}

Rect ImageEditorView::currentCropRect() const {
    const Size px(mOriginalImage->pixelWidth(), mOriginalImage->pixelHeight());
    return PhotoStamp::cropRect(mScrollView->contentOffset(), mScrollView->maximumZoomScale(), mScrollView->zoomScale(),
                                bounds().width(), px);
}

void ImageEditorView::choose() {
    // A disabled Choose or a close under way makes a repeat tap do nothing, so only one crop runs
    // at a time.
    if (!mChooseButton->isEnabled() || mClosing) return;
    mChooseButton->setEnabled(false);
    mHud = ProgressHUD::showHUDAddedTo(this, false);
    if (mHud) mHud->setLabelText(LocalizedString("Waiting..."));
    // Offset and zoom are read here, on the main thread, before the worker starts.
    const Rect cut = currentCropRect();
    ImagePtr photo = mOriginalImage;
    // The worker writes the cut into this shared slot and the completion reads it; photo and cut
    // are captured by value, so the worker touches no view.
    auto result = std::make_shared<ImagePtr>();
    std::weak_ptr<View> weak = weak_from_this();
    BackgroundWork::run(
        [photo, cut, result] {
            *result = photo->cropped(static_cast<int>(cut.x()), static_cast<int>(cut.y()), static_cast<int>(cut.width()),
                                     static_cast<int>(cut.height()));
        },
        [weak, result] {
            auto v = std::static_pointer_cast<ImageEditorView>(weak.lock());
            if (!v) return;
            // The completion acts only if the editor still exists; the camera view gets the cut
            // before the HUD hides and the editor closes without a button.
            if (auto* cam = dynamic_cast<DecibelCameraView*>(v->superview())) cam->imagePickedFromGallery(*result);
            if (v->mHud) v->mHud->hide(true);
            v->close(nullptr);
        });
}

void ImageEditorView::close(Button* button) {
    if (mClosing) return;
    mClosing = true;
    if (button) button->setEnabled(false);
    std::weak_ptr<View> weak = weak_from_this();
    View::beginAnimations("close");
    View::setAnimationDuration(0.3);
    View::setAnimationDidStopHandler([weak](const std::string& id, bool, void*) {
        auto v = weak.lock();
        if (v && id == "close") v->removeFromSuperview();
    });
    Rect f = frame();
    // Moving y down by the frame's own height slides the editor off the bottom over 0.3 s; only
    // the end of the "close" animation removes it.
    f.origin.y = f.height();
    setFrame(f);
    View::commitAnimations();
}
