#pragma once
// The sound-level meter's settings page: the update frequency (2 to 10 Hz, stored as seconds
// between polls) and the calibration (-10 to +10 dB), two sliders that write their keys at
// once. The graph takes a new frequency at once, the engine at its next start; the
// calibration when the engine is next made (leaving the meter and coming back).
#include <string>

#include "Common/SettingsRows.h"
#include "Common/UICustomSlider.h"

class DecibelSettingsView : public SettingsRowsView {
public:
    static constexpr float kMinimumFrequency = 2;
    static constexpr float kMaximumFrequency = 10;
    static constexpr float kCalibrationRange = 10;

    void onSensitivityFactorChanged(float hertz);
    void onCalibrationFactorChanged(float decibels);

    // "4 Hz" for 3.7, "-2.5 dB": the row labels, in the C locale.
    static std::string frequencyText(float hertz);
    static std::string calibrationText(float decibels);

    UICustomSlider* frequencySlider() const { return sliderAt(0, 0); }
    UICustomSlider* calibrationSlider() const { return sliderAt(1, 0); }

protected:
    std::vector<SettingsSection> sections() override;
};
