#pragma once
// The stopwatch's settings page: one switch, whether the stopwatch screen takes up its saved
// session when it is next created. A screen that exists is left alone: the setting is read
// at creation only. The split/lap mode lives on the screen itself.
#include <vector>

#include "Common/SettingsRows.h"

class UICustomSwitch;

class StopWatchSettingsView : public SettingsRowsView {
public:
    UICustomSwitch* retainSwitch() const { return switchAt(0, 0); }

protected:
    std::vector<SettingsSection> sections() override;
};
