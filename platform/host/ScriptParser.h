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

// Parses one line. Empty for blank and comment lines; Error with a message in *error.
ScriptParse parseScriptLine(const std::string& line, ScriptCommand* out, std::string* error);

// The names of every command, for help and tests.
std::vector<std::string> scriptCommandNames();
