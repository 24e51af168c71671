/*
 * Registers the spirit level's settings page by name and gives the shared level settings view the
 * spirit-level keys and picker types it reads and writes.
 */
#include "tilt/SpiritLevel/SpiritLevelSettingsView.h"

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "tilt/SpiritLevel/SpiritLevelView.h"

namespace {
SettingsPageRegistrar gPage("SpiritLevelSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<SpiritLevelSettingsView>(frame);
});
}  // namespace

const LevelSettingsView::Keys& SpiritLevelSettingsView::keys() const {
    static const Keys k{kSettingSpiritLevelUnit, kSettingSpiritLevelSensitivityFactor, kSettingSpiritLevelFilteringFactor,
                        kSettingSpiritLevelSkin, kPickerTypeSpiritLevelUnit, kPickerTypeSpiritLevelSkin};
    return k;
}

void SpiritLevelSettingsView::resetCalibration() {
    // Writes 0 to every calibration key, then posts the settings-changed notification so that
    // listening views reload their settings.
    for (const char* key : SpiritLevelView::calibrationKeys()) gSettings.set(key, Value(0.0f));
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}
