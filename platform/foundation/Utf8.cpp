/*
 * Decodes UTF-8 in two ways. decodeAt tolerates broken bytes by reading each alone as a lone
 * surrogate, so a comparison keeps going. decodeWellFormed rejects anything not strictly
 * well-formed. isValid and makeValid walk a string with the strict decoder; equalFolded uses the
 * tolerant one after case folding.
 */
#include "platform/foundation/Utf8.h"

#include <QChar>

namespace utf8 {

char32_t decodeAt(const std::string& s, size_t i, size_t* length) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    *length = 1;
    if (c < 0x80) return c;
    const char32_t broken = 0xDC00 + c;
    const size_t extra = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A lead byte whose continuation would run past the end reads alone, as do a stray
    // continuation byte and 0xF8 and up: 0xC3 as the last byte gives 0xDC00 + 0xC3 with length 1.
    // Overlong forms and surrogates are not checked here.
    if (extra == 0 || i + extra >= s.size()) return broken;
    // Keeps the payload bits of the lead byte: 0x1F for a two-byte lead, 0x0F for three, 0x07 for
    // four.
    char32_t cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return broken;
        cp = (cp << 6) | (cc & 0x3F);
    }
    *length = extra + 1;
    return cp;
}

char32_t decodeWellFormed(const std::string& s, size_t i, size_t* length) {
    *length = 1;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return b;
    const size_t len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return kIllFormed;
    char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) return kIllFormed;
        c = (c << 6) | (cb & 0x3F);
    }
    // The smallest code point each length may carry; anything below is overlong: C0 80 decodes to
    // 0, under 0x80, and is refused.
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return kIllFormed;
    *length = len;
    return c;
}

bool isValid(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        if (decodeWellFormed(s, i, &len) == kIllFormed) return false;
        i += len;
    }
    return true;
}

std::string makeValid(const std::string& s) {
    if (isValid(s)) return s;
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        const char32_t c = decodeWellFormed(s, i, &len);
        // A bad spot advances one byte, so E2 82 followed by 'x' gives two U+FFFD, then 'x'.
        if (c == kIllFormed)
            append(out, 0xFFFD);
        else
            out.append(s, i, len);
        i += len;
    }
    return out;
}

char32_t foldCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    if (c > 0x10FFFF) return c;
    return QChar::toCaseFolded(c);
}

bool equalFolded(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        size_t la = 1, lb = 1;
        if (foldCase(decodeAt(a, i, &la)) != foldCase(decodeAt(b, j, &lb))) return false;
        i += la;
        j += lb;
    }
    // Both texts must run out together: "ab" against "abc" stops with j short and is unequal.
    return i == a.size() && j == b.size();
}

}  // namespace utf8
