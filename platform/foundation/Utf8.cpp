#include "platform/foundation/Utf8.h"

#include <QChar>

namespace utf8 {

char32_t decodeAt(const std::string& s, size_t i, size_t* length) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    *length = 1;
    if (c < 0x80) return c;
    const char32_t broken = 0xDC00 + c;
    const size_t extra = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) return broken;
    char32_t cp = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return broken;
        cp = (cp << 6) | (cc & 0x3F);
    }
    *length = extra + 1;
    return cp;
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
    return i == a.size() && j == b.size();
}

}  // namespace utf8
