#pragma once
// The settings switch: a strip image seen through a mask, sliding left or right. A user toggle
// sends value-changed (and a click) when its slide ends; setOn moves the strip silently.
#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"

class UICustomSwitch : public Control {
public:
    static constexpr const char* kStripImage = "settings_switch.png";
    static constexpr const char* kMaskImage = "settings_switch_mask.png";
    static constexpr double kToggleDuration = 0.2;

    // Only the origin is used: the switch takes the mask image's size.
    bool initWithFrame(const Rect& frame) override;
    void initInfo();
    void initImages() {}
    void initSubviews();

    bool isOn() const { return mIsOn; }
    void setOn(bool on);
    // The user toggle: animated, it reports when the strip stops.
    void setOn(bool on, bool animated);
    void touchUp();
    void transitionDidStop(bool finished);

    ImageView* switchView() const { return mSwitchView.get(); }
    // Where the strip's left edge goes for a state.
    double stripX(bool on) const;

private:
    bool mIsOn = false;
    std::shared_ptr<ImageView> mSwitchView;
};
