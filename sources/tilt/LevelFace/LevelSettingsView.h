#pragma once
// The settings page both levels share: unit, sensitivity slider (which also sets the low-pass
// factor), calibration reset after a confirmation, and theme. The two pages differ in their
// keys, their picker types and what a reset and a sensitivity change write.
#include <memory>
#include <string>
#include <vector>

#include "Common/CustomAlertView.h"
#include "Common/UICustomSlider.h"
#include "Common/SettingsRows.h"

class LevelSettingsView : public SettingsRowsView, public CustomAlertViewDelegate {
public:
    ~LevelSettingsView() override;

    void onSensitivityFactorChanged(UICustomSlider& slider);
    void onResetCalibration();
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;
    virtual void resetCalibration() = 0;

    UICustomSlider* sensitivitySlider() const { return sliderAt(1, 0); }
    CustomAlertView* confirmation() const { return mAlert.lock().get(); }

    // Slider value of a sensitivity angle and back (the slider runs from 90° to 3°).
    static float sliderValueForSensitivity(float sensitivity);
    static float sensitivityForSliderValue(float value);
    // The low-pass factor that goes with a sensitivity angle.
    static float filteringFactorForSensitivity(float sensitivity);
    // Option titles, localised; values without a title read as the first option.
    static std::string unitTitle(int unit);
    static std::string skinTitle(int skin);

protected:
    struct Keys {
        const char* unit;
        const char* sensitivity;
        const char* filteringFactor;
        const char* skin;
        int unitPicker;
        int skinPicker;
    };
    virtual const Keys& keys() const = 0;
    // After the two keys are written, before the notification (the surface level rescales).
    virtual void sensitivityChanged(float oldSensitivity, float newSensitivity) {}
    std::vector<SettingsSection> sections() override;

    std::weak_ptr<CustomAlertView> mAlert;
};
