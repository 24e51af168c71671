#include "platform/host/ScriptParser.h"

#include "platform/foundation/NumberFormat.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Numbers, each finite and within the bounds of its kind (so no command runs without end or
// hands absurd values on): S a duration, 0 to a year of clock time (a longer one would run for
// hours); X a coordinate in window points; F a pinch's scale factor; D mouse-wheel notches;
// L a sound level in dB; N any other number (sensor values, however large, and codes: each
// command checks its own range). W: one word; O: one word that may be left out (last only); R: the rest of the line
// (required, a surrounding pair of double quotes is removed so leading or trailing spaces can be
// given); Q: the rest of the line as written, quotes kept (tap-view tells "text" from a class
// name by them).
struct CommandSpec {
    const char* name;
    const char* args;
    const char* usage;
};

const CommandSpec kCommands[] = {
    {"wait", "S", "wait S"},
    {"tap", "XX", "tap X Y"},
    {"tap-view", "Q", "tap-view NAME"},
    {"drag", "XXXXS", "drag X1 Y1 X2 Y2 S"},
    {"pinch", "XXFS", "pinch X Y SCALE S"},
    {"wheel", "XXDO", "wheel X Y DY [ctrl]"},
    {"type", "R", "type TEXT"},
    {"key", "W", "key NAME"},
    {"orientation", "N", "orientation N"},
    {"accel", "NNN", "accel X Y Z"},
    {"magnet", "NNN", "magnet X Y Z"},
    {"heading", "NN", "heading MAGNETIC TRUE"},
    {"sensor", "R", "sensor NAME on|off"},
    {"torch", "W", "torch present|busy|absent"},
    {"pressure", "N", "pressure KPA"},
    {"location", "NNNNN", "location LAT LON ALT HACC VACC"},
    {"location-auth", "N", "location-auth N"},
    {"location-error", "N", "location-error CODE"},
    {"place", "R", "place TEXT"},
    {"mic", "L", "mic DB"},
    {"mic-wav", "R", "mic-wav FILE"},
    {"mic-absent", "", "mic-absent"},
    {"camera", "R", "camera FILE|testcard|none|denied"},
    {"pick-photo", "R", "pick-photo FILE|cancel"},
    {"interruption", "W", "interruption began|ended"},
    {"volume", "N", "volume V"},
    {"background", "", "background"},
    {"foreground", "", "foreground"},
    {"terminate", "", "terminate"},
    {"dump", "", "dump"},
    {"expect", "R", "expect TEXT"},
    {"screenshot", "R", "screenshot FILE.png"},
    {"log", "", "log"},
    {"record", "R", "record FILE.wav | record off"},
};

bool isNumberKind(char kind) { return kind != 'W' && kind != 'O'; }

// "" when `v` is within the bounds of its kind, else why not.
std::string outOfBounds(char kind, double v) {
    switch (kind) {
    case 'S':
        if (v < 0) return "the duration cannot be negative";
        if (v > kMaxScriptSeconds) return "the duration cannot be more than a year of clock time (31536000 s)";
        return "";
    case 'X':
        return std::fabs(v) <= kMaxScriptCoordinate ? "" : "a coordinate is -100000 to 100000 points";
    case 'F':
        return v > 0 && v <= kMaxScriptScale ? "" : "the scale is above 0 and at most 1000";
    case 'D':
        return std::fabs(v) <= kMaxScriptNotches ? "" : "the wheel turns -1000 to 1000 notches";
    case 'L':
        return std::fabs(v) <= kMaxScriptDecibels ? "" : "the level is -200 to 200 dB";
    default:
        return "";  // finite is enough: the instruments are made to show even huge readings
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        size_t b = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        if (i > b) out.push_back(s.substr(b, i - b));
    }
    return out;
}

// "61.5" whatever the user's locale (strtod would stop at the point under a decimal comma).
bool toNumber(const std::string& s, double* out) {
    const std::optional<double> v = NumberFormat::parse(s);
    if (!v) return false;
    *out = *v;
    return true;
}

}  // namespace

std::vector<std::string> scriptCommandNames() {
    std::vector<std::string> names;
    for (const auto& c : kCommands) names.emplace_back(c.name);
    return names;
}

ScriptParse parseScriptLine(const std::string& rawLine, ScriptCommand* out, std::string* error) {
    std::string line = trim(rawLine);
    if (line.empty() || line[0] == '#') return ScriptParse::Empty;

    size_t sp = 0;
    while (sp < line.size() && !isSpace(line[sp])) ++sp;
    std::string name = line.substr(0, sp);
    std::string rest = trim(line.substr(sp));

    const CommandSpec* spec = nullptr;
    for (const auto& c : kCommands)
        if (name == c.name) spec = &c;
    if (!spec) {
        *error = "unknown command \"" + name + "\"";
        return ScriptParse::Error;
    }
    ScriptCommand cmd;
    cmd.name = name;
    std::string args = spec->args;
    auto usage = [&](const std::string& why) {
        *error = why + " (usage: " + spec->usage + ")";
        return ScriptParse::Error;
    };
    if (args == "Q") {
        if (rest.empty() || rest == "\"\"") return usage(name + " needs an argument");
        cmd.text = rest;
    } else if (args == "R") {
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
        if (rest.empty()) return usage(name + " needs an argument");
        cmd.text = rest;
    } else {
        std::vector<std::string> w = words(rest);
        const size_t needed = args.size() - (!args.empty() && args.back() == 'O' ? 1 : 0);
        if (w.size() < needed || w.size() > args.size())
            return usage(name + " takes " + (needed == args.size() ? "" : std::to_string(needed) + " or ") +
                         std::to_string(args.size()) + " argument" + (args.size() == 1 ? "" : "s") + ", not " +
                         std::to_string(w.size()));
        for (size_t i = 0; i < w.size(); ++i) {
            if (!isNumberKind(args[i])) {
                cmd.text = w[i];
            } else {
                double v = 0;
                if (!toNumber(w[i], &v) || !std::isfinite(v)) return usage("\"" + w[i] + "\" is not a number");
                const std::string why = outOfBounds(args[i], v);
                if (!why.empty()) return usage("\"" + w[i] + "\": " + why);
                cmd.numbers.push_back(v);
            }
        }
    }
    *out = std::move(cmd);
    return ScriptParse::Command;
}
