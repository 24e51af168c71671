/*
 * Registers the barometer's settings page under its name. Its single section holds a picker row
 * whose detail is the localized name of the stored unit, read through BarometerUnits whenever the
 * closure runs.
 */
#include "field/Barometer/BarometerSettingsView.h"

#include "app/SettingsPageRegistry.h"
#include "field/Barometer/BarometerUnits.h"
#include "platform/foundation/LocalizedStrings.h"

namespace {
SettingsPageRegistrar gPage("BarometerSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<BarometerSettingsView>(frame);
});
}  // namespace

std::vector<SettingsSection> BarometerSettingsView::sections() {
    SettingsSection unit;
    unit.header = LocalizedString("Unit Display");
    unit.rows.push_back(SettingsRow::picker(LocalizedString("Unit"), kPickerTypeUnit, LocalizedString("Unit"),
                                            [] { return LocalizedString(BarometerUnits::name(BarometerUnits::storedUnit())); }));
    return {unit};
}
