/*
 * Builds the volume control from two loudspeaker pictures, a nine-patch slot and a slider, and
 * reports where the slider's thumb sits. The pictures sit at the two ends, centred vertically. The
 * slot fills the width between them and lies behind everything else. The slider covers the slot's
 * width and the control's full height, with transparent track images, so only its thumb shows over
 * the slot.
 */
#include "rhythm/Metronome/MetronomeVolumeControl.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "platform/ui/Window.h"

bool MetronomeVolumeControl::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    initSubviews();
    return true;
}

void MetronomeVolumeControl::initSubviews() {
    const double W = bounds().width(), H = bounds().height();
    // Falls back to 2 when the screen reports no scale, so the 2 / scale trim below never divides
    // by zero.
    const double scale = Screen::main().scale() > 0 ? Screen::main().scale() : 2;
    const ImagePtr minImg = loadImageWithName("metronome_volume_min.png");
    const ImagePtr maxImg = loadImageWithName("metronome_volume_max.png");
    const ImagePtr track = loadImageWithName("metronome_volume_slider.png");
    // A missing picture counts as zero size, so the slot then stretches into its place.
    const Size ms = minImg ? minImg->size() : Size(0, 0);
    const Size xs = maxImg ? maxImg->size() : Size(0, 0);
    // The slot picture carries its one-pixel marks.
    const double trackH = track ? track->size().height - 2 / scale : 0;

    // Rounding keeps the picture on whole points: with H 30 and a 21-point picture, (30 - 21) / 2
    // = 4.5 becomes 5.
    mMinView = make<ImageView>(Rect(0, std::round((H - ms.height) / 2), ms.width, ms.height));
    mMinView->setImage(minImg);
    addSubview(mMinView);
    mMaxView = make<ImageView>(Rect(W - xs.width, std::round((H - xs.height) / 2), xs.width, xs.height));
    mMaxView->setImage(maxImg);
    addSubview(mMaxView);

    // The slot takes what the pictures leave: with W 200 and pictures 20 and 30 wide, it starts at
    // x 20 and is 150 wide.
    const Rect trackFrame(ms.width, std::round((H - trackH) / 2), W - ms.width - xs.width, trackH);
    mTrackView = make<NinePatchImageView>(trackFrame);
    mTrackView->setImageName("metronome_volume_slider.png");
    mTrackView->setBackgroundColor(Color::clear());
    mTrackView->setOpaque(false);
    mTrackView->setUserInteractionEnabled(false);
    addSubview(mTrackView);
    // The slot was added after the pictures, so without this it would cover them.
    sendSubviewToBack(mTrackView.get());

    // The slider spans the control's height so the thumb is easy to catch.
    mVolumeSlider = make<Slider>(Rect(trackFrame.x(), 0, trackFrame.width(), H));
    mVolumeSlider->setBackgroundColor(Color::clear());
    mVolumeSlider->setOpaque(false);
    mVolumeSlider->setThumbImage(loadImageWithName("metronome_volume_nob.png"));
    // Clear track images hide the slider's own track drawing, leaving the nine-patch slot as the
    // only visible track.
    const ImagePtr clear = createImage(Size(10, 10), Color::clear());
    mVolumeSlider->setMinimumTrackImage(clear);
    mVolumeSlider->setMaximumTrackImage(clear);
    mVolumeSlider->setMinimumValue(0);
    mVolumeSlider->setMaximumValue(1);
    addSubview(mVolumeSlider);
}

int MetronomeVolumeControl::getThumbMidX() const {
    if (!mVolumeSlider) return 0;
    const Rect b = mVolumeSlider->bounds();
    const Rect thumb = mVolumeSlider->thumbRectForBounds(b, mVolumeSlider->trackRectForBounds(b), mVolumeSlider->value());
    const Point p(thumb.midX(), thumb.maxY());
    // With no superview, the point is converted into this control's coordinates instead.
    const Point inSuper = superview() ? mVolumeSlider->convertPoint(p, superview()) : mVolumeSlider->convertPoint(p, this);
    // The cast truncates toward zero rather than rounding.
    return static_cast<int>(inSuper.x);
}
