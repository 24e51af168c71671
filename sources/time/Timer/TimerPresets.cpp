#include "time/Timer/TimerPresets.h"

#include "platform/foundation/LocalizedStrings.h"

namespace {
struct Preset {
    double seconds;
    const char* number;
    const char* unit;
};
constexpr Preset kPresets[TimerPresets::kCount] = {
    {5, "5", "seconds"},      {10, "10", "seconds"},    {15, "15", "seconds"},   {30, "30", "seconds"},
    {45, "45", "seconds"},    {60, "1", "minute"},      {300, "5", "minutes"},   {600, "10", "minutes"},
    {900, "15", "minutes"},   {1800, "30", "minutes"},  {2700, "45", "minutes"}, {3600, "1", "hour"},
    {7200, "2", "hours"},     {10800, "3", "hours"},    {21600, "6", "hours"},   {43200, "12", "hours"},
    {86400, "24", "hours"}};

// "%@ %@" filled in order, whatever the translation does with the order of words.
std::string fill(std::string format, const std::string& a, const std::string& b) {
    for (const std::string* part : {&a, &b}) {
        const size_t at = format.find("%@");
        if (at == std::string::npos) break;
        format.replace(at, 2, *part);
    }
    return format;
}
}  // namespace

namespace TimerPresets {

double getIntervalFromIndex(int index) { return isPresetIndex(index) ? kPresets[index].seconds : 0; }

std::optional<std::string> getStringIntervalFromIndex(int index) {
    if (!isPresetIndex(index)) return std::nullopt;
    const Preset& p = kPresets[index];
    return fill(LocalizedString("%@ %@"), p.number, LocalizedString(p.unit));
}

}  // namespace TimerPresets
