/*
 * Builds the plain-text e-mail report from one engine's stamps and one of its lists. The recorded
 * entries come newest first, between the start stamp and the pause stamp. Lap mode adds the
 * average, the fastest and slowest laps from the engine's rounded statistics, and their span.
 * Times go through CStopWatch::doubleToString with ":" separators.
 */
#include "time/StopWatch/StopWatchReport.h"

#include <cstdio>
#include <vector>

#include "Common/DataLogMailer.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/LocalizedStrings.h"
#include "time/StopWatch/CStopWatch.h"

namespace {
std::string twoDigits(size_t n) {
    char buf[32];
    // %.2zu pads to at least two digits: 3 gives 03, while 123 stays 123.
    std::snprintf(buf, sizeof buf, "%.2zu", n);
    return buf;
}

std::string timeText(double seconds) { return CStopWatch::doubleToString(seconds, ":"); }

// "Fastest Lap Time: 00:00:01.00 (Lap 01, 03)\n"
std::string extremeLine(const char* title, double value, const std::vector<int>& indices) {
    std::string line = LocalizedString(title) + ": " + timeText(value) + " (" + LocalizedString("Lap") + " ";
    for (size_t i = 0; i < indices.size(); ++i)
        line += twoDigits(static_cast<size_t>(indices[i]) + 1) + (i + 1 < indices.size() ? ", " : ")\n");
    return line;
}
}  // namespace

std::string stopWatchReportSubject() { return DataLogMailer::fill(LocalizedString("%@ data"), DataLogMailer::bundleName()); }

std::string stopWatchReportBody(const CStopWatch& engine, bool splitMode) {
    const DateFormatter dates("yyyy-MM-dd HH:mm:ss.SS");
    // A missing stamp prints as empty text after its title.
    auto stamp = [&](const std::optional<double>& d) { return d ? dates.stringFromDate(*d) : std::string(); };
    const std::vector<double>& list = splitMode ? engine.getSplitData() : engine.getLapData();
    const std::string name = LocalizedString(splitMode ? "Split" : "Lap");

    std::string body = LocalizedString("Start") + ": " + stamp(engine.startTime()) + "\n";
    // Counts down, so the newest entry comes first with its recorded number; the k >= 1 test stops
    // before the unsigned counter would wrap past zero.
    for (size_t k = list.size(); k >= 1; --k) body += name + " " + twoDigits(k) + "  -  " + timeText(list[k - 1]) + "\n";
    body += LocalizedString("Stop") + ": " + stamp(engine.pauseTime()) + "\n";
    // Split mode ends with a blank line and has no statistics.
    if (splitMode) return body + "\n";
    // Without laps there is nothing to compute statistics from.
    if (list.empty()) return body;

    body += "\n" + LocalizedString("Average Lap Time") + ": " + timeText(engine.lapAverage()) + "\n";
    double fastest = 0, slowest = 0;
    const std::vector<int> fast = engine.lapMinIndexWithValue(fastest);
    const std::vector<int> slow = engine.lapMaxIndexWithValue(slowest);
    body += extremeLine("Fastest Lap Time", fastest, fast);
    body += extremeLine("Slowest Lap Time", slowest, slow);
    // The span between the rounded values, as the two lines above show them.
    body += LocalizedString("Span Time") + ": " + timeText(slowest - fastest) + "\n";
    return body;
}
