#pragma once
// The headless command language: one command a line, blank lines and lines starting with #
// ignored. Parsing only checks the command name and its arguments; ScriptDriver runs them.
#include <string>
#include <vector>

struct ScriptCommand {
    std::string name;              // "tap", "tap-view", ...
    std::vector<double> numbers;   // numeric arguments, in order
    std::string text;              // the text argument (tap-view, type, key, expect, files)
};

enum class ScriptParse { Empty, Command, Error };

// Bounds of the numbers a command takes (see parseScriptLine): a duration at most a year of
// clock time, as any longer would run for hours; touches, gestures and levels far beyond any
// sensible value, so that nothing absurd reaches them. Sensor values need only be finite.
inline constexpr double kMaxScriptSeconds = 365.0 * 24 * 3600;
inline constexpr double kMaxScriptCoordinate = 100000;  // window points, either way
inline constexpr double kMaxScriptScale = 1000;         // a pinch's factor
inline constexpr double kMaxScriptNotches = 1000;       // mouse-wheel notches, either way
inline constexpr double kMaxScriptDecibels = 200;       // a sound level, either way

// Parses one line. Empty for blank and comment lines; Error with a message in *error (also
// for a number that is not finite or out of its bounds).
ScriptParse parseScriptLine(const std::string& line, ScriptCommand* out, std::string* error);

// The names of every command, for help and tests.
std::vector<std::string> scriptCommandNames();
