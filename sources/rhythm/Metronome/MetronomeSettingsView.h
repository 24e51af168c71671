#pragma once
// The metronome's settings page: the beat flash (on or off, and on every beat or on the first
// beat of the bar only) and the sounds of the first beat, the other beats and the subdivisions.
// The choices open the shared option picker; the switch tells the metronome at once.
#include <vector>

#include "Common/SettingsRows.h"

class MetronomeSettingsView : public SettingsRowsView {
protected:
    std::vector<SettingsSection> sections() override;
};
