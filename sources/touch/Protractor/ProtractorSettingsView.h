#pragma once
// The protractor's settings page: the units of the two readout rows (and the two scales of the
// face), and snapping (a switch and, while it is on, the unit to snap and its step). The lists
// open the shared option picker; the protractor re-reads everything when the picker closes.
#include <string>
#include <vector>

#include "Common/SettingsRows.h"

class ProtractorSettingsView : public SettingsRowsView {
public:
    // The name of a unit code as the rows show it; code 3 and unknown codes are blank.
    static std::string unitName(int code);
    // The picker type of the "Sensitivity" row for a unit to snap (3 degree, 5 radian,
    // 4 gradian, 6 any other).
    static int snapPickerType(int unitToSnap);
    // The "Sensitivity" row's detail: the label of the stored step of the unit to snap.
    static std::string snapTitle();

protected:
    std::vector<SettingsSection> sections() override;
};
