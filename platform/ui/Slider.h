#pragma once
// A horizontal slider: a thumb dragged along a track between a minimum and a maximum, with
// optional track images (filled and empty side), thumb images per state and value images at
// the ends. Sends value-changed while dragging (continuous) or once at the end.
#include <map>
#include "platform/ui/Control.h"

class Slider : public Control {
public:
    bool initWithFrame(const Rect& frame) override;

    float value() const { return mValue; }
    // Clamped to [minimumValue, maximumValue]; sends no event.
    void setValue(float v) { setValue(v, false); }
    void setValue(float v, bool animated);
    float minimumValue() const { return mMin; }
    void setMinimumValue(float v);
    float maximumValue() const { return mMax; }
    void setMaximumValue(float v);
    bool isContinuous() const { return mContinuous; }
    void setContinuous(bool c) { mContinuous = c; }

    // Per state (a state not set falls back to Normal).
    void setThumbImage(ImagePtr img, unsigned state = ControlState::Normal);
    ImagePtr thumbImageForState(unsigned state) const;
    ImagePtr currentThumbImage() const { return thumbImageForState(state()); }
    void setMinimumTrackImage(ImagePtr img, unsigned state = ControlState::Normal);
    ImagePtr minimumTrackImageForState(unsigned state) const;
    void setMaximumTrackImage(ImagePtr img, unsigned state = ControlState::Normal);
    ImagePtr maximumTrackImageForState(unsigned state) const;
    ImagePtr minimumValueImage() const { return mMinValueImage; }
    void setMinimumValueImage(ImagePtr img);
    ImagePtr maximumValueImage() const { return mMaxValueImage; }
    void setMaximumValueImage(ImagePtr img);
    Color minimumTrackTintColor() const { return mMinTint; }
    void setMinimumTrackTintColor(const Color& c) { mMinTint = c; setNeedsDisplay(); }
    Color maximumTrackTintColor() const { return mMaxTint; }
    void setMaximumTrackTintColor(const Color& c) { mMaxTint = c; setNeedsDisplay(); }

    // Geometry (bounds coordinates). The track leaves room for the value images; the thumb's
    // left edge runs from the track's left end to its right end less the thumb width.
    virtual Rect minimumValueImageRectForBounds(const Rect& bounds) const;
    virtual Rect maximumValueImageRectForBounds(const Rect& bounds) const;
    virtual Rect trackRectForBounds(const Rect& bounds) const;
    virtual Rect thumbRectForBounds(const Rect& bounds, const Rect& trackRect, float value) const;
    // The value a thumb centred at x would give.
    float valueForThumbCenterX(double x) const;

    static constexpr double kThumbSize = 23;     // the drawn thumb when no image is set
    static constexpr double kTrackHeight = 9;    // the drawn track
    static constexpr double kTrackInset = 2;     // the track's distance from the ends
    static constexpr double kValueImageGap = 4;

    bool beginTrackingWithTouch(Touch* touch, Event* event) override;
    bool continueTrackingWithTouch(Touch* touch, Event* event) override;
    void endTrackingWithTouch(Touch* touch, Event* event) override;
    void cancelTrackingWithEvent(Event* event) override;

    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugImageName() const override;

private:
    Size thumbSize() const;
    float mValue = 0, mMin = 0, mMax = 1;
    bool mContinuous = true;
    std::map<unsigned, ImagePtr> mThumbs, mMinTracks, mMaxTracks;
    ImagePtr mMinValueImage, mMaxValueImage;
    Color mMinTint{0.0, 0.48, 1.0, 1}, mMaxTint{0.72, 0.72, 0.72, 1};
    double mGrabOffset = 0;     // finger x minus thumb centre when the drag began
    float mValueAtTouch = 0;
};
