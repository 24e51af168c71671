/*
 * Builds the metronome settings page as two sections of rows for the shared rows view. Row details
 * are closures that read the settings store each time a row is shown, so a choice made in the
 * picker appears without rebuilding. Turning the flash switch rebuilds the rows, which adds or
 * drops the flash-type row, and tells a running metronome through a notification.
 */
#include "rhythm/Metronome/MetronomeSettingsView.h"

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/Settings/PickerView.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
// Registered by name at static initialisation, so the settings screens can create this page from
// its name alone.
SettingsPageRegistrar gPage("MetronomeSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<MetronomeSettingsView>(frame);
});

// The stored sound name, turned into its display title by the shared settings helper.
std::string soundDetail(const char* key) { return settingsSoundTitle(gSettings[key].stringValue()); }
}  // namespace

std::vector<SettingsSection> MetronomeSettingsView::sections() {
    SettingsSection flashing;
    flashing.header = LocalizedString("Flashing");
    flashing.rows = {SettingsRow::toggle(LocalizedString("Enable"), kSettingMetronomeFlashEnable, [this](bool) {
                                 // The "Flash on" row shows only while the flash is on; the metronome
                                 // makes or drops its flash view at once. The file is written when
                                 // the settings screen closes.
                                 refreshData();
                                 // The metronome listens for this notification and creates or
                                 // removes its flash view at once.
                                 NotificationCenter::defaultCenter().post(kNotifyUpdateFlashState);
                             })};
    // Read when sections() runs, which is why the toggle's handler calls refreshData(): it
    // rebuilds the rows after every change.
    if (gSettings[kSettingMetronomeFlashEnable].boolValue())
        flashing.rows.push_back(SettingsRow::picker(LocalizedString("Flash on"), PickerTypeMetronomeFlashType, LocalizedString("Flash Type"), [] {
            // A flash type of 1 means the first beat only; any other value is shown as every beat.
            return LocalizedString(gSettings[kSettingMetronomeFlashType].intValue() == 1 ? "First Beat" : "Every Beat");
        }));
    SettingsSection sound;
    sound.header = LocalizedString("Metronome Sound");
    sound.rows = {SettingsRow::picker(LocalizedString("First Beat"), PickerTypeMetronomeSoundFirstBeat, LocalizedString("First Beat"),
                                               [] { return soundDetail(kSettingMetronomeSoundFirstBeat); }),
                           SettingsRow::picker(LocalizedString("Main Beat"), PickerTypeMetronomeSoundMainBeat, LocalizedString("Main Beat"),
                                               [] { return soundDetail(kSettingMetronomeSoundMainBeat); }),
                           SettingsRow::picker(LocalizedString("Subdivision"), PickerTypeMetronomeSoundSubBeat, LocalizedString("Subdivision"),
                                               [] { return soundDetail(kSettingMetronomeSoundSubBeat); })};
    return {flashing, sound};
}
