/*
 * Registers the altimeter's settings page under its name and builds its single section: one picker
 * row whose detail text comes from a closure, so it names whatever unit system is stored when the
 * row calls it.
 */
#include "field/Altimeter/AltimeterSettingsView.h"

#include "app/SettingsPageRegistry.h"
#include "field/Altimeter/AltimeterView.h"
#include "platform/foundation/LocalizedStrings.h"

namespace {
SettingsPageRegistrar gPage("AltimeterSettingsView", [](const Rect& frame) -> std::shared_ptr<View> {
    return make<AltimeterSettingsView>(frame);
});
}  // namespace

std::string AltimeterSettingsView::systemTitle(int system) { return LocalizedString(system == 1 ? "Foot" : "Meter"); }

std::vector<SettingsSection> AltimeterSettingsView::sections() {
    return {{LocalizedString("Unit Display"),
             {SettingsRow::picker(LocalizedString("Unit"), kPickerType, LocalizedString("Unit"),
                                  [] { return systemTitle(AltimeterView::measurementSystem()); })}}};
}
