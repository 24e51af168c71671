#pragma once
// The system log: one line per message to stderr and to Library/Logs/tallyrig.log when a
// home is set. Tests can capture the lines.
#include <functional>
#include <string>
#include <vector>

namespace Log {
void write(const std::string& line);
void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Lines written since the last clear (kept in memory for tests and the script driver).
const std::vector<std::string>& lines();
void clear();
void setQuiet(bool quiet);  // stop echoing to stderr (tests)
void setFile(const std::string& path);  // "" stops writing to a file
}

// The design's NSLog.
#define TR_LOG(...) ::Log::printf(__VA_ARGS__)
