#pragma once
// Numbers as text in the C locale whatever the user's locale ("3.5", never "3,5").
#include <optional>
#include <string>

namespace NumberFormat {
// Fixed decimals: decimal(3.14159, 2) is "3.14"; rounding as printf does.
std::string decimal(double v, int decimals);
// The shortest text that reads back as the same double: 0.1 gives "0.1", 2.0 gives "2".
std::string shortest(double v);
std::string integer(long long v);
// A whole string as a number ("  2.5 " is 2.5; "2.5x", "" and "nan" are nullopt).
std::optional<double> parse(const std::string& text);
// The number a text starts with, after blanks, the rest ignored (as strtod reads in the C
// locale: "9.3.1" is 9.3); *used gets the characters taken. nullopt when there is none.
std::optional<double> parseLeading(const std::string& text, size_t* used = nullptr);
} // namespace NumberFormat
