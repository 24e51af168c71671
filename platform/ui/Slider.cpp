/*
 * A horizontal slider control that keeps a float value within its minimum and maximum, places a
 * thumb along a track laid out between optional value images, and draws track and thumb from
 * per-state images or plain shapes. The same layout methods serve drawing, hit-testing and turning
 * a finger position back into a value, so these stay in step. A touch must begin near the thumb;
 * moves then set the value from the finger minus the grab offset. ValueChanged goes out on each
 * change when continuous, otherwise once at end or cancel if the value differs from where the
 * touch began.
 */
#include "platform/ui/Slider.h"

#include <cmath>
#include "platform/graphics/Canvas.h"

namespace {
// Tries the exact state first, then the Highlighted, Disabled and Selected entries whose bit is in
// `state`, in that order, and finally Normal, which may be null. For example, Highlighted|Selected
// with only a Selected image yields the Selected image.
ImagePtr lookupImage(const std::map<unsigned, ImagePtr>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end() && it->second) return it->second;
    for (unsigned s : {ControlState::Highlighted, ControlState::Disabled, ControlState::Selected}) {
        if (!(state & s)) continue;
        it = m.find(s);
        if (it != m.end() && it->second) return it->second;
    }
    it = m.find(ControlState::Normal);
    return it == m.end() ? nullptr : it->second;
}
}  // namespace

bool Slider::initWithFrame(const Rect& frame) {
    if (!Control::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    return true;
}

void Slider::setValue(float v, bool animated) {
    if (std::isnan(v)) return;
    float lo = std::min(mMin, mMax), hi = std::max(mMin, mMax);
    v = std::clamp(v, lo, hi);
    if (v == mValue) return;
    mValue = v;
    setNeedsDisplay();
}

// A minimum above the maximum pulls the maximum along and re-clamps the value: with range 0 to 1
// and value 0.5, setting the minimum to 2 gives a range of 2 to 2 and a value of 2.
void Slider::setMinimumValue(float v) {
    if (std::isnan(v)) return;
    mMin = v;
    if (mMax < mMin) mMax = mMin;
    setValue(mValue);
    setNeedsDisplay();
}

void Slider::setMaximumValue(float v) {
    if (std::isnan(v)) return;
    mMax = v;
    if (mMin > mMax) mMin = mMax;
    setValue(mValue);
    setNeedsDisplay();
}

void Slider::setThumbImage(ImagePtr img, unsigned state) { mThumbs[state] = img; setNeedsDisplay(); }
ImagePtr Slider::thumbImageForState(unsigned state) const { return lookupImage(mThumbs, state); }
void Slider::setMinimumTrackImage(ImagePtr img, unsigned state) { mMinTracks[state] = img; setNeedsDisplay(); }
ImagePtr Slider::minimumTrackImageForState(unsigned state) const { return lookupImage(mMinTracks, state); }
void Slider::setMaximumTrackImage(ImagePtr img, unsigned state) { mMaxTracks[state] = img; setNeedsDisplay(); }
ImagePtr Slider::maximumTrackImageForState(unsigned state) const { return lookupImage(mMaxTracks, state); }
void Slider::setMinimumValueImage(ImagePtr img) { mMinValueImage = img; setNeedsDisplay(); }
void Slider::setMaximumValueImage(ImagePtr img) { mMaxValueImage = img; setNeedsDisplay(); }

Size Slider::thumbSize() const {
    ImagePtr t = currentThumbImage();
    return t ? t->size() : Size(kThumbSize, kThumbSize);
}

// Without an image this is an empty rect at the left edge's middle, so the track can still read
// its edges.
Rect Slider::minimumValueImageRectForBounds(const Rect& b) const {
    if (!mMinValueImage) return Rect(b.x(), b.midY(), 0, 0);
    Size s = mMinValueImage->size();
    return Rect(b.x(), std::round(b.midY() - s.height / 2), s.width, s.height);
}

Rect Slider::maximumValueImageRectForBounds(const Rect& b) const {
    if (!mMaxValueImage) return Rect(b.maxX(), b.midY(), 0, 0);
    Size s = mMaxValueImage->size();
    return Rect(b.maxX() - s.width, std::round(b.midY() - s.height / 2), s.width, s.height);
}

// The track spans the bounds less kTrackInset at each end, or starts and stops kValueImageGap from
// the value images. Its height comes from the minimum-track image for the current state when there
// is one, and its width is never negative.
Rect Slider::trackRectForBounds(const Rect& b) const {
    double left = b.x() + kTrackInset, right = b.maxX() - kTrackInset;
    if (mMinValueImage) left = minimumValueImageRectForBounds(b).maxX() + kValueImageGap;
    if (mMaxValueImage) right = maximumValueImageRectForBounds(b).minX() - kValueImageGap;
    double h = kTrackHeight;
    if (ImagePtr t = minimumTrackImageForState(state())) h = t->size().height;
    return Rect(left, std::round(b.midY() - h / 2), std::max(0.0, right - left), h);
}

// With a 100-point track starting at x 2, an inset of 2 and a 28-point thumb, x0 is 0 and travel
// is 76, so the middle value puts the thumb at x 38. An empty range leaves it at the start.
Rect Slider::thumbRectForBounds(const Rect& b, const Rect& track, float value) const {
    Size s = thumbSize();
    double span = mMax - mMin;
    double f = span > 0 ? std::clamp((value - mMin) / span, 0.0, 1.0) : 0.0;
    // The thumb overhangs the track ends by the track inset, as the platform's does.
    double x0 = track.minX() - kTrackInset, travel = track.width() + 2 * kTrackInset - s.width;
    return Rect(std::round(x0 + f * std::max(0.0, travel)), std::round(b.midY() - s.height / 2), s.width, s.height);
}

// This inverts thumbRectForBounds for a thumb centre: in the example above x0 is 14, so a centre
// of 52 gives (52 - 14) / 76 = 0.5 of the range. With no room to travel it returns the minimum.
float Slider::valueForThumbCenterX(double x) const {
    Rect b = bounds();
    Rect track = trackRectForBounds(b);
    Size s = thumbSize();
    double x0 = track.minX() - kTrackInset + s.width / 2;
    double travel = track.width() + 2 * kTrackInset - s.width;
    if (travel <= 0) return mMin;
    double f = std::clamp((x - x0) / travel, 0.0, 1.0);
    return float(mMin + f * (double(mMax) - mMin));
}

// The grab offset keeps the thumb from jumping so that its centre lies under the finger.
bool Slider::beginTrackingWithTouch(Touch* touch, Event*) {
    Rect b = bounds();
    Rect thumb = thumbRectForBounds(b, trackRectForBounds(b), mValue);
    Point p = touch->locationInView(this);
    // A finger is wider than the thumb: take touches near it too.
    Rect grab(thumb.x() - 10, b.y(), thumb.width() + 20, b.height());
    if (!grab.contains(p) && !thumb.contains(p)) return false;
    mGrabOffset = p.x - thumb.midX();
    mValueAtTouch = mValue;
    setHighlighted(true);
    return true;
}

bool Slider::continueTrackingWithTouch(Touch* touch, Event*) {
    Point p = touch->locationInView(this);
    float v = valueForThumbCenterX(p.x - mGrabOffset);
    if (v != mValue) {
        setValue(v);
        if (mContinuous) sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    return true;
}

// The touch may be null; only a real one applies a last position.
void Slider::endTrackingWithTouch(Touch* touch, Event* event) {
    if (touch) {
        Point p = touch->locationInView(this);
        float v = valueForThumbCenterX(p.x - mGrabOffset);
        if (v != mValue) {
            setValue(v);
            if (mContinuous) sendActionsForControlEvents(ControlEvent::ValueChanged);
        }
    }
    setHighlighted(false);
    if (!mContinuous && mValue != mValueAtTouch) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

// The value the drag reached is kept, not set back.
void Slider::cancelTrackingWithEvent(Event*) {
    setHighlighted(false);
    if (!mContinuous && mValue != mValueAtTouch) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

// Width is taken as offered; height is at least kThumbSize.
Size Slider::sizeThatFits(Size size) const {
    return Size(size.width, std::max(thumbSize().height, kThumbSize));
}

void Slider::drawRect(Canvas& c, const Rect&) {
    Rect b = bounds();
    unsigned st = state();
    if (!isEnabled()) c.setAlpha(0.5);
    if (mMinValueImage) c.drawImage(mMinValueImage, minimumValueImageRectForBounds(b));
    if (mMaxValueImage) c.drawImage(mMaxValueImage, maximumValueImageRectForBounds(b));
    Rect track = trackRectForBounds(b);
    Rect thumb = thumbRectForBounds(b, track, mValue);
    // The track divides at the thumb's centre, held within the track.
    double split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    Rect minPart(track.x(), track.y(), split - track.x(), track.height());
    Rect maxPart(split, track.y(), track.maxX() - split, track.height());
    ImagePtr minImg = minimumTrackImageForState(st), maxImg = maximumTrackImageForState(st);
    c.setAntialias(true);
    if (minImg || maxImg) {
        // Each side is the whole track image clipped at the thumb, so the caps stay round.
        if (minImg) {
            c.save();
            c.clipToRect(minPart);
            c.drawImage(minImg, track);
            c.restore();
        }
        if (maxImg) {
            c.save();
            c.clipToRect(maxPart);
            c.drawImage(maxImg, track);
            c.restore();
        }
    } else {
        // The default track is a 2-point rounded line drawn twice, clipped to each side, in the
        // minimum tint left of the thumb and the maximum tint right of it.
        Rect line(track.x(), track.midY() - 1, track.width(), 2);
        c.save();
        c.clipToRect(Rect(minPart.x(), line.y(), minPart.width(), line.height()));
        c.setFillColor(mMinTint);
        c.fillPath(Path::roundedRect(line, 1));
        c.restore();
        c.save();
        c.clipToRect(Rect(maxPart.x(), line.y(), maxPart.width(), line.height()));
        c.setFillColor(mMaxTint);
        c.fillPath(Path::roundedRect(line, 1));
        c.restore();
    }
    if (ImagePtr t = thumbImageForState(st)) {
        c.drawImage(t, thumb);
    } else {
        // The default thumb is a shadowed white circle, slightly grey while highlighted, with a
        // faint outline.
        c.setShadow(Point(0, 1), 2, Color(0, 0, 0, 0.3));
        c.setFillColor(isHighlighted() ? Color::white(0.92) : Color::whiteColor());
        c.fillEllipse(thumb.insetBy(0.5, 0.5));
        c.clearShadow();
        c.setStrokeColor(Color(0, 0, 0, 0.15));
        c.setLineWidth(0.5);
        c.strokeEllipse(thumb.insetBy(0.5, 0.5));
    }
}

std::string Slider::debugImageName() const {
    // The current thumb image's name, or an empty string when there is none.
    ImagePtr t = currentThumbImage();
    return t ? t->name() : "";
}
