#pragma once
// Localised strings from the bundle's English string table, en.lproj/Localizable.strings, in
// the classic format: "key" = "value"; lines with /* */ and // comments and backslash escapes
// (\" \\ \n \t \r \0 \Uxxxx), UTF-8 or UTF-16 with a byte-order mark. A key that is missing
// (or a table that is missing or malformed, which is logged once) gives the key itself.
// Main thread only.
#include <map>
#include <optional>
#include <string>

namespace LocalizedStrings {
using Table = std::map<std::string, std::string>;

// Parses the text of a .strings file; nullopt (and `why` with the line) when malformed.
std::optional<Table> parse(const std::string& bytes, std::string* why = nullptr);

// The value of `key` in `table` (without ".strings") of the bundle; the key when missing.
std::string localizedString(const std::string& key, const std::string& table = "Localizable");

// Forgets loaded tables (after the bundle folder changes).
void reload();
} // namespace LocalizedStrings

// The design's NSLocalizedString(key, comment).
inline std::string LocalizedString(const std::string& key) { return LocalizedStrings::localizedString(key); }
