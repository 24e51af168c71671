#pragma once
// The beat volume slider: a slot between a small and a large loudspeaker with a round thumb.
// The metronome screen reads its slider and stores the volume.
#include <memory>

#include "Common/NinePatchImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"

class MetronomeVolumeControl : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void initSubviews();
    Slider* slider() const { return mVolumeSlider.get(); }
    // The thumb's horizontal centre in the superview's coordinates, a whole number.
    int getThumbMidX() const;

private:
    std::shared_ptr<NinePatchImageView> mTrackView;
    std::shared_ptr<Slider> mVolumeSlider;
    std::shared_ptr<ImageView> mMinView, mMaxView;
};
