#pragma once
// Appending a code point as UTF-8; the readers of files use it to hand on valid text only.
// Decoding and case folding for comparisons that ignore letter case.
#include <cstddef>
#include <cstdint>
#include <string>

namespace utf8 {

// Surrogates and values past U+10FFFF become U+FFFD.
inline void append(std::string& s, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    if (c < 0x80) {
        s += (char)c;
    } else if (c < 0x800) {
        s += (char)(0xC0 | (c >> 6));
        s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += (char)(0xE0 | (c >> 12));
        s += (char)(0x80 | ((c >> 6) & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    } else {
        s += (char)(0xF0 | (c >> 18));
        s += (char)(0x80 | ((c >> 12) & 0x3F));
        s += (char)(0x80 | ((c >> 6) & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    }
}

// The code point starting at byte `i` (< s.size()) of `s`; *length gets the bytes it takes. A
// byte that starts no whole sequence reads alone as U+DC00 + the byte (a lone surrogate, so it
// never equals a real character) and takes 1.
char32_t decodeAt(const std::string& s, size_t i, size_t* length);

// The code point of the well-formed sequence starting at byte `i` (< s.size()) of `s`, with
// *length its bytes; kIllFormed and a length of 1 when none starts there (a stray or cut
// sequence, an overlong form, a surrogate, a value past U+10FFFF).
inline constexpr char32_t kIllFormed = 0xFFFFFFFF;
char32_t decodeWellFormed(const std::string& s, size_t i, size_t* length);
// Whether `s` is well-formed UTF-8 throughout.
bool isValid(const std::string& s);
// `s` with every byte that starts no well-formed sequence replaced by U+FFFD; valid text is
// returned as it is.
std::string makeValid(const std::string& s);

// Unicode simple case folding ('É' folds to 'é', 'A' to 'a'), from Unicode's tables:
// the same whatever the process locale, unlike towlower.
char32_t foldCase(char32_t c);

// ASCII letter case and blanks, whatever the locale (toupper may map 'i' to a dotted capital).
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether two texts are equal once case-folded, code point by code point.
bool equalFolded(const std::string& a, const std::string& b);

}  // namespace utf8
