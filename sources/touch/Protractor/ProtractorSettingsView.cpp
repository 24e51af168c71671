/*
 * Builds the protractor's settings page from two sections whose rows fetch their detail text from
 * the stored settings through lambdas. Every stored unit passes through protractorStoredUnit, so
 * an invalid value shows as its default. The snapping section gains the unit and sensitivity
 * pickers only while the switch is on, and the switch's callback rebuilds the rows so they appear
 * or vanish at once. The page registers itself by name during static initialisation.
 */
#include "touch/Protractor/ProtractorSettingsView.h"

#include "Common/AngleMath.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/Settings/PickerView.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "touch/Protractor/ProtractorMath.h"

namespace {
SettingsPageRegistrar gPage("ProtractorSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<ProtractorSettingsView>(frame);
});

std::string storedUnitName(const char* key) { return ProtractorSettingsView::unitName(protractorStoredUnit(key)); }
}  // namespace

std::string ProtractorSettingsView::unitName(int code) {
    switch (code) {
    case kAngleUnitDegree: return LocalizedString("Degree");
    case kAngleUnitRadian: return LocalizedString("Radian");
    case kAngleUnitGradian: return LocalizedString("Gradian");
    case kAngleUnitRevolution: return LocalizedString("Revolution");
    default: return "";
    }
}

int ProtractorSettingsView::snapPickerType(int unitToSnap) {
    switch (unitToSnap) {
    case kAngleUnitDegree: return PickerTypeProtractorDegreeSnap;
    case kAngleUnitRadian: return PickerTypeProtractorRadianSnap;
    case kAngleUnitGradian: return PickerTypeProtractorGradianSnap;
    // Anything other than 0, 1 or 2 opens the revolution list. Units read through
    // protractorStoredUnit are only ever 0, 1, 2 or 4.
    default: return PickerTypeProtractorRevolutionSnap;
    }
}

std::string ProtractorSettingsView::snapTitle() {
    static const char* const kLabels[3][3] = {{"1", "5", "10"}, {"0.01", "0.05", "0.1"}, {"1/36", "1/18", "1/12"}};
    const int unit = protractorStoredUnit(kSettingProtractorUnitToSnap);
    // Degree and gradian share the first table because their steps (1, 5, 10) match. The row comes
    // from protractorStoredSnapRow, which is always 0..2, so the index stays in range.
    const int table = unit == kAngleUnitRadian ? 1 : unit == kAngleUnitRevolution ? 2 : 0;
    return kLabels[table][protractorStoredSnapRow(unit)];
}

std::vector<SettingsSection> ProtractorSettingsView::sections() {
    SettingsSection units{LocalizedString("Unit Display"),
                          {SettingsRow::picker(LocalizedString("Primary Unit"), PickerTypeProtractorPrimaryUnit,
                                               LocalizedString("Primary Unit"),
                                               [] { return storedUnitName(kSettingProtractorPrimaryUnit); }),
                           SettingsRow::picker(LocalizedString("Secondary Unit"), PickerTypeProtractorSecondaryUnit,
                                               LocalizedString("Secondary Unit"),
                                               [] { return storedUnitName(kSettingProtractorSecondaryUnit); })}};
    SettingsSection snapping{LocalizedString("Snapping"),
                             {SettingsRow::toggle(LocalizedString("Enable"), kSettingProtractorSnapEnable,
                                                  [this](bool) { refreshData(); })}};
    if (gSettings[kSettingProtractorSnapEnable].boolValue()) {
        snapping.rows.push_back(SettingsRow::picker(LocalizedString("Unit to Snap"), PickerTypeProtractorUnitToSnap,
                                                    LocalizedString("Snap Unit"),
                                                    [] { return storedUnitName(kSettingProtractorUnitToSnap); }));
        // The sensitivity picker's type follows the unit to snap as stored when the sections are
        // built.
        snapping.rows.push_back(SettingsRow::picker(LocalizedString("Sensitivity"),
                                                    snapPickerType(protractorStoredUnit(kSettingProtractorUnitToSnap)),
                                                    LocalizedString("Snap Sensitivity"), [] { return snapTitle(); }));
    }
    return {units, snapping};
}
