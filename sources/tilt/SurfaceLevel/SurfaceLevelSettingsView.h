#pragma once
// The surface level's settings page: the spirit level's twin on the surface level's keys; its
// sensitivity slider also rescales the stored position offsets.
#include "tilt/LevelFace/LevelSettingsView.h"

class SurfaceLevelSettingsView : public LevelSettingsView {
public:
    static constexpr int kPickerTypeSurfaceLevelUnit = 14;
    static constexpr int kPickerTypeSurfaceLevelSkin = 15;
    // Zero in the ten calibration values, the four short keys included.
    void resetCalibration() override;

protected:
    const Keys& keys() const override;
    void sensitivityChanged(float oldSensitivity, float newSensitivity) override;
};
