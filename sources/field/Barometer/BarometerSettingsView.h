#pragma once
// The barometer's settings page: one row naming the pressure unit, which opens the option
// picker of the seven units.
#include "Common/SettingsRows.h"

class BarometerSettingsView : public SettingsRowsView {
public:
    static constexpr int kPickerTypeUnit = 32;

protected:
    std::vector<SettingsSection> sections() override;
};
