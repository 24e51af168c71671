#pragma once
// The spirit level's settings page: unit, sensitivity, calibration reset and theme.
#include "tilt/LevelFace/LevelSettingsView.h"

class SpiritLevelSettingsView : public LevelSettingsView {
public:
    static constexpr int kPickerTypeSpiritLevelUnit = 16;
    static constexpr int kPickerTypeSpiritLevelSkin = 17;
    // Zero in each of the eight calibration keys, in slot order.
    void resetCalibration() override;

protected:
    const Keys& keys() const override;
};
