#pragma once
// The general page: interface sound effects, help tooltips and the screen's auto-lock, one
// switch each. A switch writes its key into the settings store at once; the tooltip switch
// also tells the instruments to show or hide their tooltips, the auto-lock switch applies
// itself to the idle timer.
#include "Common/SettingsRows.h"

class UICustomSwitch;

class GeneralSettingsView : public SettingsRowsView {
public:
    void toogleSound(UICustomSwitch* sw);
    void toogleHelp(UICustomSwitch* sw);
    void toogleAutoLockScreen(UICustomSwitch* sw);

    UICustomSwitch* soundSwitch() const { return switchAt(0, 0); }
    UICustomSwitch* helpSwitch() const { return switchAt(1, 0); }
    UICustomSwitch* autoLockSwitch() const { return switchAt(2, 0); }

protected:
    std::vector<SettingsSection> sections() override;
};
