#pragma once
// The altimeter's settings page: one row naming the unit system, which opens option picker 31.
#include <string>

#include "Common/SettingsRows.h"

class AltimeterSettingsView : public SettingsRowsView {
public:
    static constexpr int kPickerType = 31;
    // "Meter" / "Foot" of a stored system; values outside the list read as metres.
    static std::string systemTitle(int system);

protected:
    std::vector<SettingsSection> sections() override;
};
