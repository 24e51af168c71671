#pragma once
// The compass's settings page: one row naming the heading type, which opens option picker 30.
// It reloads when the picker closes and when the compass posts the heading type on a return
// to the foreground (it may have forced magnetic north).
#include <string>

#include "Common/SettingsRows.h"

class CompassSettingsView : public SettingsRowsView {
public:
    static constexpr int kPickerType = 30;
    bool initWithFrame(const Rect& frame) override;
    // "True north" / "Magnetic north" of a stored type; values outside the list read as true north.
    static std::string typeTitle(int type);

protected:
    std::vector<SettingsSection> sections() override;
};
