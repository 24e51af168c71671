#pragma once
// The settings slider: thumb and track cut from "settings_slider.png" (nine equal columns:
// filled head, filled body x2, thumb x3, empty body x2, empty head), with optional end icons.
// The platform's own track is hidden behind a clear image; a track view draws ours, and the
// thumb over it.
#include <memory>

#include "Common/UISliderTrackView.h"
#include "platform/ui/Slider.h"

class UICustomSlider : public Slider {
public:
    static constexpr const char* kSliderImage = "settings_slider.png";

    bool initWithFrame(const Rect& frame) override { return initWithFrame(frame, false); }
    virtual bool initWithFrame(const Rect& frame, bool hideIcons);
    void initImages();
    void initSubviews();
    // Redraws the track (on every value change).
    void updateSlideImages();

    // The platform's setters, followed by a redraw of the track.
    void setValue(float v) { setValue(v, false); }
    void setValue(float v, bool animated);
    void setMinimumValue(float v);
    void setMaximumValue(float v);
    // Where the value stands between minimum and maximum, 0..1 (0 when they are equal).
    float fraction() const;

    UISliderTrackView* trackView() const { return mTrackView.get(); }
    bool hidesIcons() const { return mHideIcons; }

    void layoutSubviews() override;
    void endTrackingWithTouch(Touch* touch, Event* event) override;
    // The end icons only: the track view draws the track and the thumb.
    void drawRect(Canvas& canvas, const Rect& rect) override;

private:
    std::shared_ptr<UISliderTrackView> mTrackView;
    bool mHideIcons = false;
};
