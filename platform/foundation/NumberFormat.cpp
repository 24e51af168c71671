/*
 * Turns doubles into text and back with printf-style formatting and std::to_chars/from_chars.
 * parse takes only a whole trimmed string and parseLeading takes a prefix; neither returns an
 * infinity or NaN.
 */
#include "platform/foundation/NumberFormat.h"

#include "platform/foundation/Value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace NumberFormat {

std::string decimal(double v, int decimals) {
    // Precision is held to 0..17, so decimal(v, -2) prints no decimals.
    return stringWithFormat("%.*f", std::clamp(decimals, 0, 17), v);
}

std::string shortest(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Without this, to_chars would give "-0" for negative zero.
    if (v == 0) return "0";  // -0 too
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string integer(long long v) { return std::to_string(v); }

std::optional<double> parse(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::nullopt;
    size_t e = text.find_last_not_of(" \t\r\n");
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    if (*first == '+') ++first;  // from_chars takes no plus sign
    // This first-character test keeps out "inf" and "nan", which from_chars would read. "-inf"
    // gets past it and is turned away by the isfinite check below.
    if (first == last || !(std::isdigit((unsigned char)*first) || *first == '-' || *first == '.')) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> parseLeading(const std::string& text, size_t* used) {
    size_t b = text.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos) return std::nullopt;
    const char* first = text.data() + b;
    const char* last = text.data() + text.size();
    if (*first == '+' && first + 1 < last && *(first + 1) != '-') ++first;
    double v = 0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    // The count runs from the start of text, blanks included, so "  9.3.1" sets 5.
    if (used) *used = static_cast<size_t>(r.ptr - text.data());
    return v;
}

} // namespace NumberFormat
