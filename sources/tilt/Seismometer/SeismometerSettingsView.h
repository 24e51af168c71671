#pragma once
// The seismometer's settings page: graph scale, sampling rate (20 to 100 Hz), alarm level and
// sound, and the timeline switch. List rows open the shared option picker; the slider and the
// switch write their keys at once.
#include <memory>
#include <string>

#include "Common/UICustomSlider.h"
#include "Common/UICustomSwitch.h"
#include "Common/SettingsRows.h"

class SeismometerSettingsView : public SettingsRowsView {
public:
    static constexpr int PickerTypeSeismometerScaleType = 19;
    static constexpr int PickerTypeSeismometerAlarmLevel = 20;
    static constexpr int PickerTypeSeismometerAlarmSound = 21;
    static constexpr float kMinimumFrequency = 20;
    static constexpr float kMaximumFrequency = 100;

    void onFrequencyChanged(UICustomSlider& slider);
    void toogleTimeline(UICustomSwitch& toggle);

    // Row details, localised; values without a title read as the first option.
    static std::string scaleTitle(int scale);
    static std::string levelTitle(int level);
    // "alarm 3.mp3" reads "Alarm 3".
    static std::string soundTitle(const std::string& fileName) { return settingsSoundTitle(fileName); }

    UICustomSlider* frequencySlider() const { return sliderAt(1, 0); }
    UICustomSwitch* timelineSwitch() const { return switchAt(3, 0); }

protected:
    std::vector<SettingsSection> sections() override;
};
