#pragma once
// The plumb bob's settings page: the unit of the LED screen (chosen on the option picker), the
// sensitivity (a reversed slider: right is the smallest, most sensitive angle), and a button that
// puts the default calibration back after a confirmation.
#include <memory>
#include <string>

#include "Common/CustomAlertView.h"
#include "Common/UICustomSlider.h"
#include "Common/SettingsRows.h"

class PlumbBobSettingsView : public SettingsRowsView, public CustomAlertViewDelegate {
public:
    static constexpr int kPickerTypePlumbBobUnit = 18;

    ~PlumbBobSettingsView() override;

    void onSensitivityFactorChanged(UICustomSlider& slider);
    void onResetCalibration();
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;
    // Writes the default calibration file and tells the plumb bob; false (and an alert) when
    // the file could not be written.
    bool resetCalibration();

    UICustomSlider* sensitivitySlider() const { return sliderAt(1, 0); }
    CustomAlertView* confirmation() const { return mAlert.lock().get(); }

    // The slider runs from 15° to 90°, reversed.
    static float sliderValueForSensitivity(float sensitivity);
    static float sensitivityForSliderValue(float value);
    // Localised unit names; a stored unit outside 0..3 reads as degrees.
    static std::string unitTitle(int unit);

protected:
    std::vector<SettingsSection> sections() override;

private:
    std::weak_ptr<CustomAlertView> mAlert;
};
