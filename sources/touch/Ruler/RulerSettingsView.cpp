/*
 * Builds the ruler's settings rows from the stored settings each time sections() is called. There
 * is a Unit Display section with the two readout unit pickers, and a Snapping section whose switch
 * calls refreshData so the page rebuilds at once. While snapping is on, that section adds the
 * unit-to-snap row and a sensitivity row, whose picker type follows the stored unit to snap.
 * Detail texts are closures that read the settings when shown, and stored codes or rows out of
 * range read as unit 0 and row 0 here.
 */
#include "touch/Ruler/RulerSettingsView.h"

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsPageRegistry.h"
#include "app/Settings/PickerView.h"
#include "platform/foundation/LocalizedStrings.h"
#include "touch/Ruler/RulerUnits.h"

namespace {
// Registers this page under the name "RulerSettingsView" with a factory that builds it for a given
// frame.
SettingsPageRegistrar gPage("RulerSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<RulerSettingsView>(frame);
});

// Unit names are shown as stored, untranslated; a code the pickers never write reads as 0.
std::string unitName(const char* key) {
    // A stored 7 is out of range, so the name of unit 0 is shown; rulerUnitInfo on its own would
    // map 7 to the pixel unit instead.
    const int code = static_cast<int>(gSettings[key].intValue());
    return rulerUnitInfo(code >= 0 && code <= 3 ? code : 0).name;
}
}  // namespace

// Code 2 (pixel) and every code outside 0..3 both get the pixel snap picker.
int RulerSettingsView::snapPickerType(int unitToSnap) {
    switch (unitToSnap) {
    case 0: return PickerTypeRulerCentimeterSnap;
    case 1: return PickerTypeRulerInchSnap;
    case 3: return PickerTypeRulerPicaSnap;
    default: return PickerTypeRulerPixelSnap;
    }
}

std::string RulerSettingsView::snapTitle() {
    int unit = static_cast<int>(gSettings[kSettingRulerUnitToSnap].intValue());
    if (unit < 0 || unit > 3) unit = 0;
    const RulerUnitInfo& info = rulerUnitInfo(unit);
    // Each unit keeps its own step row under its snapKey, so switching the unit to snap shows that
    // unit's remembered step; a row outside 0..2 reads as row 0.
    int row = static_cast<int>(gSettings[info.snapKey].intValue());
    if (row < 0 || row > 2) row = 0;
    return info.snapTitles[row];
}

std::vector<SettingsSection> RulerSettingsView::sections() {
    SettingsSection units{LocalizedString("Unit Display"),
                          {SettingsRow::picker(LocalizedString("Primary Unit"), PickerTypeRulerPrimaryUnit,
                                               LocalizedString("Primary Unit"), [] { return unitName(kSettingRulerPrimaryUnit); }),
                           SettingsRow::picker(LocalizedString("Secondary Unit"), PickerTypeRulerSecondaryUnit,
                                               LocalizedString("Secondary Unit"), [] { return unitName(kSettingRulerSecondaryUnit); })}};
    SettingsSection snapping{LocalizedString("Snapping"),
                             {SettingsRow::toggle(LocalizedString("Enable"), kSettingRulerSnapEnable, [this](bool) { refreshData(); })}};
    // Read at build time; the toggle's refreshData call is what makes the two rows appear or
    // vanish right after the switch changes.
    if (gSettings[kSettingRulerSnapEnable].boolValue()) {
        snapping.rows.push_back(SettingsRow::picker(LocalizedString("Unit to Snap"), PickerTypeRulerUnitToSnap,
                                                    LocalizedString("Snap Unit"), [] { return unitName(kSettingRulerUnitToSnap); }));
        // The same clamp as in snapTitle, so the row's picker and its detail text always describe
        // the same unit.
        int unit = static_cast<int>(gSettings[kSettingRulerUnitToSnap].intValue());
        if (unit < 0 || unit > 3) unit = 0;
        snapping.rows.push_back(SettingsRow::picker(LocalizedString("Sensitivity"), snapPickerType(unit),
                                                    LocalizedString("Snap Sensitivity"), [] { return snapTitle(); }));
    }
    return {units, snapping};
}
