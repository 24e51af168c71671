/*
 * Declares the general page's three sections, each holding one toggle, and the handlers that write
 * each switch into the settings store. The two switches that have effects outside the store also
 * post a notification or apply the idle timer.
 */
#include "app/Settings/GeneralSettingsView.h"

#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "Common/UICustomSwitch.h"
#include "app/SettingsPageRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Application.h"

namespace {
// Registers this page's factory under its name during static initialisation.
SettingsPageRegistrar gGeneralPage("GeneralSettingsView",
                                   [](const Rect& frame) { return make<GeneralSettingsView>(frame); });
}  // namespace

std::vector<SettingsSection> GeneralSettingsView::sections() {
    // Each getter reads its key whenever the row asks, so the row reflects the store's current
    // state.
    auto on = [](const char* key) { return [key] { return gSettings[key].boolValue(); }; };
    // The row's callback ignores its bool and passes the handler the switch at row 0 of `section`.
    // That index must match the section's place in the list below, and nothing runs if no switch
    // is there.
    auto via = [this](void (GeneralSettingsView::*fn)(UICustomSwitch*), int section) {
        return [this, fn, section](bool) {
            if (UICustomSwitch* sw = switchAt(section, 0)) (this->*fn)(sw);
        };
    };
    return {
        {LocalizedString("Sound FX"), {SettingsRow::toggle(LocalizedString("Enable"), on(kGeneralSoundEnable), via(&GeneralSettingsView::toogleSound, 0))}},
        {LocalizedString("Help"), {SettingsRow::toggle(LocalizedString("Show Tooltip"), on(kGeneralShowHelp), via(&GeneralSettingsView::toogleHelp, 1))}},
        {LocalizedString("Auto-lock Screen"),
         {SettingsRow::toggle(LocalizedString("Disable"), on(kGeneralAutoLockScreenDisable), via(&GeneralSettingsView::toogleAutoLockScreen, 2))}},
    };
}

void GeneralSettingsView::toogleSound(UICustomSwitch* sw) { gSettings.set(kGeneralSoundEnable, sw->isOn()); }

void GeneralSettingsView::toogleHelp(UICustomSwitch* sw) {
    gSettings.set(kGeneralShowHelp, sw->isOn());
    // The notification lets observers elsewhere show or hide their tooltips in step with the
    // setting.
    NotificationCenter::defaultCenter().post(sw->isOn() ? kNotifyShowHelp : kNotifyHideHelp);
}

void GeneralSettingsView::toogleAutoLockScreen(UICustomSwitch* sw) {
    gSettings.set(kGeneralAutoLockScreenDisable, sw->isOn());
    // Applied at once: while the switch is on, the idle timer cannot lock the screen.
    Application::shared().setIdleTimerDisabled(sw->isOn());
}
