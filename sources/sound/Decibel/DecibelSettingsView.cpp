/*
 * Registers the sound-level meter's settings page under its name and builds its two slider rows.
 * The frequency slider shows whole hertz but stores seconds between polls, and the calibration
 * slider shows and stores decibels with one decimal. Each change handler writes its settings key
 * first and then posts the matching notification, so listeners read the new value.
 */
#include "sound/Decibel/DecibelSettingsView.h"

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NumberFormat.h"
#include "sound/Decibel/DecibelCore.h"

namespace {
// The registrar is a file-level static object, so the page can be made by its name with only a
// frame.
SettingsPageRegistrar gPage("DecibelSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<DecibelSettingsView>(frame);
});
}  // namespace

std::string DecibelSettingsView::frequencyText(float hertz) { return NumberFormat::decimal(hertz, 0) + " Hz"; }

std::string DecibelSettingsView::calibrationText(float decibels) { return NumberFormat::decimal(decibels, 1) + " dB"; }

// Sliders read their values through lambdas rather than captured copies. Section order matters:
// frequencySlider() and calibrationSlider() find their rows at section 0 and section 1, row 0.
std::vector<SettingsSection> DecibelSettingsView::sections() {
    return {
        {LocalizedString("Update Frequency"),
         {SettingsRow::labelledSlider(kMinimumFrequency, kMaximumFrequency,
                                      // A broken stored interval shows as what the meter reads it as.
                                      [] { return static_cast<float>(1 / decibelPollInterval()); },
                                      [this](float v) { onSensitivityFactorChanged(v); }, frequencyText)},
         {}},
        {LocalizedString("Calibration"),
         {SettingsRow::labelledSlider(-kCalibrationRange, kCalibrationRange,
                                      [] { return static_cast<float>(decibelCalibration()); },
                                      [this](float v) { onCalibrationFactorChanged(v); }, calibrationText)},
         {}},
    };
}

void DecibelSettingsView::onSensitivityFactorChanged(float hertz) {
    // Stores the reciprocal of the shown frequency, for example 4 Hz becomes 0.25 s between polls,
    // and the meter reads it back as decibelPollInterval().
    gSettings.set(kSettingDecibelSensitivity, Value(1 / hertz));
    NotificationCenter::defaultCenter().post(kNotifyDecibelSensitivityChanged);
}

void DecibelSettingsView::onCalibrationFactorChanged(float decibels) {
    // The calibration is stored exactly as the slider gives it; its range is set by
    // kCalibrationRange in sections().
    gSettings.set(kSettingDecibelCalibration, Value(decibels));
    NotificationCenter::defaultCenter().post(kNotifyDecibelCalibrationChanged);
}
