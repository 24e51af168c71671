/*
 * Builds the settings slider on the platform slider. initWithFrame loads the thumb, hides the
 * platform track behind clear images, then adds a UISliderTrackView that draws the track and the
 * thumb. Value changes, range changes, the end of tracking and ValueChanged events all call
 * updateSlideImages, which asks the track view to redraw. While drawing, the track view reads
 * fraction() and the thumb rect back from this slider. layoutSubviews keeps the track view
 * vertically centred on the track rect.
 */
#include "Common/UICustomSlider.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "platform/graphics/Canvas.h"

bool UICustomSlider::initWithFrame(const Rect& frame, bool hideIcons) {
    if (!Slider::initWithFrame(frame)) return false;
    mHideIcons = hideIcons;
    initImages();
    initSubviews();
    // The target holds only a weak pointer, so it does not keep the slider alive; once the slider
    // is gone the handler does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    addTarget(ControlEvent::ValueChanged, [weak](Control*) {
        if (auto self = std::static_pointer_cast<UICustomSlider>(weak.lock())) self->updateSlideImages();
    });
    return true;
}

void UICustomSlider::initImages() {
    if (const ImagePtr image = loadImageWithName(kSliderImage)) {
        const Size s = image->size();
        // The thumb is the image's middle third: a 90-point-wide image gives x 30, width 30.
        setThumbImage(imageInRect(image, Rect(s.width / 3, 0, s.width / 3, s.height)), ControlState::Normal);
    }
    const ImagePtr clear = createImage(Size(10, 10), Color::clear());
    setMinimumTrackImage(clear, ControlState::Normal);
    setMaximumTrackImage(clear, ControlState::Normal);
    if (!mHideIcons) {
        setMinimumValueImage(loadImageWithName("settings_slider_min_sensitivity.png"));
        setMaximumValueImage(loadImageWithName("settings_slider_max_sensitivity.png"));
    }
}

void UICustomSlider::initSubviews() {
    const ImagePtr image = loadImageWithName(kSliderImage);
    const double imageHeight = image ? image->size().height : 0;
    const Rect b = bounds();
    const Rect track = trackRectForBounds(b);
    mTrackView = make<UISliderTrackView>(
        Rect(track.x(), std::round((b.height() - imageHeight) / 2), track.width(), imageHeight));
    addSubview(mTrackView);
}

void UICustomSlider::layoutSubviews() {
    Slider::layoutSubviews();
    // Layout can run before initSubviews has made the track view.
    if (!mTrackView) return;
    const Rect b = bounds();
    const Rect track = trackRectForBounds(b);
    const double h = mTrackView->bounds().height();
    mTrackView->setFrame(Rect(track.x(), std::round((b.height() - h) / 2), track.width(), h));
}

void UICustomSlider::updateSlideImages() {
    if (mTrackView) mTrackView->updateTrack();
}

void UICustomSlider::setValue(float v, bool animated) {
    Slider::setValue(v, animated);
    updateSlideImages();
}

void UICustomSlider::setMinimumValue(float v) {
    Slider::setMinimumValue(v);
    updateSlideImages();
}

void UICustomSlider::setMaximumValue(float v) {
    Slider::setMaximumValue(v);
    updateSlideImages();
}

float UICustomSlider::fraction() const {
    const double span = static_cast<double>(maximumValue()) - minimumValue();
    // Equal ends put the thumb at the minimum instead of dividing by zero.
    if (!(span > 0)) return 0.0f;
    const double f = (static_cast<double>(value()) - minimumValue()) / span;
    // With min 2, max 10 and value 6 this gives 0.5; a value past either end clamps to 0 or 1.
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

void UICustomSlider::endTrackingWithTouch(Touch* touch, Event* event) {
    Slider::endTrackingWithTouch(touch, event);
    updateSlideImages();
}

void UICustomSlider::drawRect(Canvas& canvas, const Rect& rect) {
    const Rect b = bounds();
    // Disabled icons draw at half alpha.
    if (!isEnabled()) canvas.setAlpha(0.5);
    if (ImagePtr img = minimumValueImage()) canvas.drawImage(img, minimumValueImageRectForBounds(b));
    if (ImagePtr img = maximumValueImage()) canvas.drawImage(img, maximumValueImageRectForBounds(b));
}
