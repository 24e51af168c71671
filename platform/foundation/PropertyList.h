#pragma once
// Property-list files, XML and binary. Reads detect the format; writes are XML unless told
// otherwise and atomic. A missing, unreadable or malformed file reads as "no value" (nullopt)
// with a log line, never a crash.
//
// Binary files are read and written by our own checked code; XML goes through libplist in
// the C locale. Strings read are always valid UTF-8 (bad bytes become U+FFFD).
//
// Dates: a Value date counts seconds since 1970; files count since 2001 (converted here).
// Binary dates keep any double; XML dates are whole seconds within 1933-2069 (libplist).
// Integers are signed 64-bit. Reals stay reals, whole-numbered ones too. Nulls have no
// property-list form and are left out of arrays and dictionaries.
// UIDs (keyed archives) read as the dictionary {"CF$UID": n}, as the XML form shows them.
#include <cstddef>
#include <optional>
#include <string>
#include "platform/foundation/Value.h"

namespace PropertyList {

enum class Format { Xml, Binary };

// The list in the file; nothing (logged) when it is missing, not a regular file, larger than
// `maxBytes` or not a well-formed list.
inline constexpr size_t kDefaultMaxFileBytes = size_t(16) << 20;
std::optional<Value> read(const std::string& path, size_t maxBytes = kDefaultMaxFileBytes);
std::optional<Value> fromBytes(const std::string& bytes);
std::string toXml(const Value& v);       // "" when v cannot be written (null at the top)
std::string toBinary(const Value& v);    // "" likewise
bool write(const std::string& path, const Value& v, Format fmt = Format::Xml);

// Binary with every {"CF$UID": n} dictionary written as a UID (for keyed archives).
std::string toBinaryWithUIDs(const Value& v);
// The UID of a {"CF$UID": n} dictionary, or -1.
long long uidOf(const Value& v);
Value makeUID(unsigned long long n);

// Seconds between 1970-01-01 and 2001-01-01 (the property-list date origin).
constexpr double kSecondsFrom1970To2001 = 978307200.0;

} // namespace PropertyList
