#pragma once
// The seventeen preset durations of the timers, 5 seconds to 24 hours: one table for the rows'
// preset list, the slot settings page and the option picker's duration list.
#include <optional>
#include <string>

namespace TimerPresets {
inline constexpr int kCount = 17;
// The preset's seconds; 0 outside 0..16.
double getIntervalFromIndex(int index);
// "5 seconds", "1 minute", ... "24 hours" (the unit word localised); none outside 0..16, so a
// list asking from 0 upwards ends at 17.
std::optional<std::string> getStringIntervalFromIndex(int index);
inline int getStringIntervalCount() { return kCount; }
inline bool isPresetIndex(int index) { return index >= 0 && index < kCount; }
}  // namespace TimerPresets
