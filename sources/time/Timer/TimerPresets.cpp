/*
 * Holds the preset durations as three parallel tables indexed 0 to 16: seconds, the number shown
 * and the unit word to translate. The label joins the number and the translated word through the
 * translated "%@ %@" format.
 */
#include "time/Timer/TimerPresets.h"

#include <string>

#include "platform/foundation/LocalizedStrings.h"

namespace {
// Each entry is the shown number times its unit: index 6 is 5 × 60 = 300, index 16 is 24 × 3600 =
// 86400.
constexpr double kSeconds[TimerPresets::kCount] = {5,    10,   15,   30,    45,    60,    300,   600,  900,
                                                   1800, 2700, 3600, 7200, 10800, 21600, 43200, 86400};
// The number is shown as written; the unit word is translated.
constexpr int kNumbers[TimerPresets::kCount] = {5, 10, 15, 30, 45, 1, 5, 10, 15, 30, 45, 1, 2, 3, 6, 12, 24};
constexpr const char* kUnitWords[TimerPresets::kCount] = {
    "seconds", "seconds", "seconds", "seconds", "seconds", "minute", "minutes", "minutes", "minutes",
    "minutes", "minutes", "hour",    "hours",   "hours",   "hours",  "hours",   "hours"};

// "%@ %@" filled in order, whatever the translation does with the order of words.
std::string fill(std::string format, const std::string& a, const std::string& b) {
    // Each "%@" is replaced in turn; a format with fewer markers simply leaves the rest of the
    // parts out.
    for (const std::string* part : {&a, &b}) {
        const size_t at = format.find("%@");
        if (at == std::string::npos) break;
        format.replace(at, 2, *part);
    }
    return format;
}
}  // namespace

namespace TimerPresets {

double getIntervalFromIndex(int index) { return isPresetIndex(index) ? kSeconds[index] : 0; }

std::optional<std::string> getStringIntervalFromIndex(int index) {
    if (!isPresetIndex(index)) return std::nullopt;
    // Index 11 fills "1" and the translated "hour".
    return fill(LocalizedString("%@ %@"), std::to_string(kNumbers[index]), LocalizedString(kUnitWords[index]));
}

}  // namespace TimerPresets
