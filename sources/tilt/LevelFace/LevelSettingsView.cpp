/*
 * Backs the settings page both levels share. The rows' getters read gSettings through the keys
 * each level supplies. A slider move stores the angle and its low-pass factor, runs the level's
 * hook, then posts the settings notification. The reset button opens a confirmation whose OK
 * button calls the level's resetCalibration.
 */
#include "tilt/LevelFace/LevelSettingsView.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"

namespace {
std::string format2(const std::string& a, const std::string& b) { return a + "\n\n" + b; }
}  // namespace

// ---- Page ----

std::string LevelSettingsView::unitTitle(int unit) {
    // Built once, on the first call; the stored unit value is the index, so 0 gives the degree
    // title and 3 the slope title.
    static const std::vector<std::string> titles = {LocalizedString("Degree"), LocalizedString("Radian"),
                                                    LocalizedString("Gradian"), LocalizedString("Slope")};
    return titles[(unit >= 0 && unit < 4) ? unit : 0];
}

std::string LevelSettingsView::skinTitle(int skin) {
    static const std::vector<std::string> titles = {LocalizedString("Bubble"), LocalizedString("Galaxy")};
    return titles[(skin >= 0 && skin < 2) ? skin : 0];
}

// The slider runs from 3° to 90° but sensitivity runs the other way: 93° − s maps 90° to 3° and 3°
// to 90°, and the same formula undoes itself, so both directions read alike.
float LevelSettingsView::sliderValueForSensitivity(float s) {
    return degreesToRadians(90) + degreesToRadians(3) - s;
}

float LevelSettingsView::sensitivityForSliderValue(float value) {
    return degreesToRadians(90) + degreesToRadians(3) - value;
}

float LevelSettingsView::filteringFactorForSensitivity(float s) {
    // Scales the angle by 87°, then maps it onto 0.01 + 0.29 × ratio: 87° gives 0.30, 3° gives
    // about 0.02, and the slider's 90° end gives about 0.31.
    const float ratio = s / (degreesToRadians(90) - degreesToRadians(3));
    return static_cast<float>(static_cast<double>(ratio) * 0.29 + 0.01);
}

LevelSettingsView::~LevelSettingsView() {
    // The confirmation may outlive the page: it must not call back into it.
    if (auto alert = mAlert.lock()) alert->setDelegate(nullptr);
}

std::vector<SettingsSection> LevelSettingsView::sections() {
    SettingsRow unit = SettingsRow::picker(LocalizedString("Unit"), keys().unitPicker, LocalizedString("Unit"),
                                           [this] { return unitTitle(gSettings[keys().unit].intValue()); });
    SettingsRow skin = SettingsRow::picker(LocalizedString("Background"), keys().skinPicker, LocalizedString("Theme"),
                                           [this] { return skinTitle(gSettings[keys().skin].intValue()); });
    SettingsRow sensitivity = SettingsRow::slider(
        degreesToRadians(3), degreesToRadians(90), [this] { return sliderValueForSensitivity(gSettings[keys().sensitivity].floatValue()); },
        [this](float) {
            // The value passed in goes unused; the slider is found as section 1, row 0, so the
            // sensitivity section must stay second in the list below.
            if (UICustomSlider* s = sensitivitySlider()) onSensitivityFactorChanged(*s);
        });
    return {
        {LocalizedString("Unit Display"), {unit}},
        {LocalizedString("Sensitivity"), {sensitivity}},
        {LocalizedString("Calibration"), {SettingsRow::button(LocalizedString("Reset to Default"), [this] { onResetCalibration(); })}},
        {LocalizedString("Theme"), {skin}},
    };
}

void LevelSettingsView::onSensitivityFactorChanged(UICustomSlider& slider) {
    // Read before the writes so the level's hook gets both angles; the hook runs once both keys
    // are stored and before listeners are told.
    const float oldSensitivity = gSettings[keys().sensitivity].floatValue();
    const float s = sensitivityForSliderValue(slider.value());
    gSettings.set(keys().sensitivity, Value(s));
    gSettings.set(keys().filteringFactor, Value(filteringFactorForSensitivity(s)));
    sensitivityChanged(oldSensitivity, s);
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void LevelSettingsView::onResetCalibration() {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    const std::string message =
        format2(LocalizedString("This will reset calibration to its default values."), LocalizedString("Do you want to continue?"));
    // OK is button 0 and Cancel button 1, which alertView relies on; when no alert can be made,
    // nothing is reset.
    auto alert = CustomAlertView::alertWith(message, {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) {
        TR_LOG("Level settings: the confirmation could not be shown");
        return;
    }
    alert->setDelegate(this);
    // Held weakly so the page does not keep the alert alive; the destructor clears the delegate
    // only if the alert still exists.
    mAlert = alert;
    alert->show();
}

void LevelSettingsView::alertView(CustomAlertView*, int buttonIndex) {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    if (buttonIndex == 0) resetCalibration();
}
