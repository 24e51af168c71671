#pragma once
// The ruler's settings page: the units of the two readouts, and snapping (a switch and, while
// it is on, the unit to snap and its step). The lists open the shared option picker; the ruler
// re-reads everything when the picker closes.
#include <string>
#include <vector>

#include "Common/SettingsRows.h"

class RulerSettingsView : public SettingsRowsView {
public:
    // The picker type of the "Sensitivity" row for a unit to snap (10 cm, 11 inch, 12 pixel, 13 pica).
    static int snapPickerType(int unitToSnap);
    // The "Sensitivity" row's detail: the title of the chosen step of the unit to snap.
    static std::string snapTitle();

protected:
    std::vector<SettingsSection> sections() override;
};
