/*
 * Registers a builder for this settings page and lays out three sections: a unit picker, a
 * reversed sensitivity slider, and a reset button. Moving the slider stores the converted angle
 * and posts a settings-changed notification. The reset button opens a confirmation alert with this
 * view as its delegate, and mAlert holds it only weakly. Only the OK button of that same alert
 * writes the default calibration file and then posts the reset notification. The plumb bob view
 * reloads its calibration when it receives that notification.
 */
#include "tilt/PlumbBob/PlumbBobSettingsView.h"

#include <cerrno>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SaveFailures.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "tilt/PlumbBob/PlumbBobCalibration.h"
#include "tilt/PlumbBob/PlumbBobView.h"

namespace {
// The registrar is a static object, so the page's builder is registered once during static
// initialisation.
SettingsPageRegistrar gPage("PlumbBobSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<PlumbBobSettingsView>(frame);
});
}  // namespace

std::string PlumbBobSettingsView::unitTitle(int unit) {
    // The titles are localised once, on the first call, and the vector is kept for all later
    // calls.
    static const std::vector<std::string> titles = {LocalizedString("Degree"), LocalizedString("Radian"),
                                                    LocalizedString("Gradian"), LocalizedString("Slope")};
    return titles[(unit >= 0 && unit < 4) ? unit : 0];
}

// Both directions use the same formula, 105° − x, so each mapping is its own inverse. A
// sensitivity of 15° gives 90°, the slider's maximum, and 90° gives 15°, its minimum.
float PlumbBobSettingsView::sliderValueForSensitivity(float s) { return degreesToRadians(90) + degreesToRadians(15) - s; }
float PlumbBobSettingsView::sensitivityForSliderValue(float v) { return degreesToRadians(90) + degreesToRadians(15) - v; }

PlumbBobSettingsView::~PlumbBobSettingsView() {
    // The confirmation may outlive the page: it must not call back into it.
    if (auto alert = mAlert.lock()) alert->setDelegate(nullptr);
}

std::vector<SettingsSection> PlumbBobSettingsView::sections() {
    return {
        {LocalizedString("Unit Display"),
         {SettingsRow::picker(LocalizedString("Unit"), kPickerTypePlumbBobUnit, LocalizedString("Unit"),
                              [] { return unitTitle(plumbBobUnit(gSettings[kSettingPlumbBobUnit])); })}},
        {LocalizedString("Sensitivity"),
         {SettingsRow::slider(degreesToRadians(15), degreesToRadians(90),
                              [] { return sliderValueForSensitivity(gSettings[kSettingPlumbBobSensitivityFactor].floatValue()); },
                              [this](float) {
                                  // The value passed in is ignored and the slider at section 1,
                                  // row 0 is read instead. If that slider is absent, nothing is
                                  // stored.
                                  if (UICustomSlider* s = sensitivitySlider()) onSensitivityFactorChanged(*s);
                              })}},
        {LocalizedString("Calibration"), {SettingsRow::button(LocalizedString("Reset to Default"), [this] { onResetCalibration(); })}},
    };
}

void PlumbBobSettingsView::onSensitivityFactorChanged(UICustomSlider& slider) {
    // The stored value is the sensitivity angle in radians, not the slider position.
    gSettings.set(kSettingPlumbBobSensitivityFactor, Value(sensitivityForSliderValue(slider.value())));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

void PlumbBobSettingsView::onResetCalibration() {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    const std::string message = LocalizedString("This will reset calibration to its default values.") + "\n\n" +
                                LocalizedString("Do you want to continue?");
    // The alert can fail to be created; in that case the failure is only logged and no calibration
    // is touched.
    auto alert = CustomAlertView::alertWith(message, {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) {
        TR_LOG("Plumb bob settings: the confirmation could not be shown");
        return;
    }
    alert->setDelegate(this);
    // The page keeps only a weak reference, so it never extends the alert's lifetime.
    mAlert = alert;
    alert->show();
}

void PlumbBobSettingsView::alertView(CustomAlertView* alert, int buttonIndex) {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    // Only the confirmation answers here; the failure notice has no delegate.
    if (buttonIndex == 0 && alert == mAlert.lock().get()) resetCalibration();
}

bool PlumbBobSettingsView::resetCalibration() {
    const std::string path = calibrationFilePath();
    // errno is read straight after the failed save, before any other call can overwrite it.
    if (!saveCalibrationFile(path, PlumbBobCalibration::defaults())) {
        const std::string why = SaveFailures::reason(errno);
        // The old calibration stays; the user must not think it was reset: said at every try.
        SaveFailures::showAlert(plumbBobSaveFailedMessage(), why, nullptr);
        return false;
    }
    // The file holds what the instrument will hold: nothing of an earlier calibration waits.
    SaveFailures::report(path, SaveFailures::kCalibrationTitle, true, 0);
    // The plumb bob view observes this notification and reloads its calibration from the file just
    // written.
    NotificationCenter::defaultCenter().post(kNotifyResetPlumbBobCalibration);
    return true;
}
