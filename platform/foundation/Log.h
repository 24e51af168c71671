#pragma once
// The system log: one line per message to Library/Logs/tallyrig.log when a home is set, and
// warnings and errors also to stderr. Routine lines (info) stay off the terminal, so a normal
// start prints nothing there. Tests can capture the lines. A message is one line: its control
// characters are written out (escaped), whatever text it quotes.
#include <functional>
#include <string>
#include <vector>

namespace Log {
void write(const std::string& line);
void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A routine line (what was done, not what went wrong): to the log file only.
void info(const std::string& line);
void infof(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Lines written since the last clear (kept in memory for tests and the script driver).
const std::vector<std::string>& lines();
void clear();
void setQuiet(bool quiet);  // stop echoing warnings to stderr (tests)
// "" stops writing to a file. The log's folders below `root` (the home) are never taken
// through a link (Files::openLog).
void setFile(const std::string& path, const std::string& root = "");
// `text` fit for one line of a log or a terminal: control characters (C0, DEL and C1) written
// as \n, \r, \t, \e, \0 or \xHH (C1 as \u0080 ... \u009f), the line and paragraph
// separators as \u2028 and \u2029, and bytes that are not UTF-8 as \xHH; everything else as
// it is.
std::string escaped(const std::string& text);
// `text` escaped and in double quotes, for quoting a stored value in a formatted line: printf's
// %s would end the line at a NUL the value holds.
std::string quoted(const std::string& text);
}

// The design's NSLog.
#define TR_LOG(...) ::Log::printf(__VA_ARGS__)
