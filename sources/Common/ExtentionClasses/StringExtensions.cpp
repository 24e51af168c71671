/*
 * Implements the text helpers over std::string: a digit-aware name comparison built on a
 * saturating integer parser, ASCII case-insensitive replacement, case-folded trimming of a leading
 * UTF-8 character, and thin wrappers that hand measuring and drawing to Font and Canvas.
 */
#include "Common/ExtentionClasses/StringExtensions.h"

#include <climits>
#include <cmath>

#include "platform/foundation/Utf8.h"
#include "platform/graphics/Canvas.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Strips digits from both ends only; digits in the middle stay, so "a1b2" gives "a1b".
std::string trimDigits(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && isDigit(s[begin])) ++begin;
    while (end > begin && isDigit(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

std::string removeAll(std::string s, const std::string& what) {
    // An empty pattern would match at every position without advancing, so the text comes back as
    // it is.
    if (what.empty()) return s;
    size_t at = 0;
    while ((at = s.find(what, at)) != std::string::npos) s.erase(at, what.size());
    return s;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Walks the text once: skips blanks, reads one sign, then collects digits up to the first
// non-digit; "  -42abc" gives -42 and "abc" gives 0.
long long lenientIntegerValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned long long value = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Checks before multiplying whether value * 10 + digit would pass ULLONG_MAX; once it
        // would, the remaining digits are dropped and the result pins to the signed limit.
        if (value > (ULLONG_MAX - digit) / 10) {
            saturated = true;
            break;
        }
        value = value * 10 + digit;
    }
    if (negative) {
        // A negative magnitude may reach LLONG_MAX + 1, which the unsigned subtraction from 0
        // turns into LLONG_MIN; anything larger pins there.
        if (saturated || value > static_cast<unsigned long long>(LLONG_MAX) + 1) return LLONG_MIN;
        return static_cast<long long>(0 - value);
    }
    if (saturated || value > static_cast<unsigned long long>(LLONG_MAX)) return LLONG_MAX;
    return static_cast<long long>(value);
}

// With equal stems, removing the stem leaves the digits: "Sound 4" and "Sound 10" both trim to
// "Sound ", leaving "4" and "10", so the result is -1 where a plain compare would give 1.
int compareByName(const std::string& a, const std::string& b) {
    const std::string sa = trimDigits(a), sb = trimDigits(b);
    if (sa == sb) {
        // Names of digits only have an empty stem: their whole text is the number.
        const long long na = lenientIntegerValue(removeAll(a, sa));
        const long long nb = lenientIntegerValue(removeAll(b, sb));
        return na < nb ? -1 : na > nb ? 1 : 0;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int lineCountForString(const std::string& text, double width, const Font& font) {
    if (text.empty()) return 0;
    // Counted from the wrapped lines themselves: dividing a rounded-up height by the line
    // height could add a line that is not there.
    return static_cast<int>(font.wrapLines(text, width, LineBreak::WordWrap).size());
}

Size sizeWithFont(const std::string& text, const Font& font) { return font.measure(text); }

Size sizeWithFont(const std::string& text, const Font& font, double width, LineBreak mode) {
    return font.measureLine(text, width);
}

Size drawAtPoint(Canvas& canvas, const std::string& text, Point point, const Font& font) {
    return canvas.drawText(text, point, font);
}

Size drawInRect(Canvas& canvas, const std::string& text, const Rect& rect, const Font& font, LineBreak mode,
                TextAlignment alignment) {
    return canvas.drawText(text, rect, font, mode, alignment);
}

// Builds a new string in one left-to-right pass; matches compare ASCII letters without case, never
// overlap, and the replacement is not searched again: replacing "aa" in "aAa" with "b" gives "ba".
void replaceString(std::string& text, const std::string& target, const std::string& replacement) {
    if (target.empty() || text.empty()) return;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool match = i + target.size() <= text.size();
        for (size_t k = 0; match && k < target.size(); ++k)
            match = lowerAscii(text[i + k]) == lowerAscii(target[k]);
        if (match) {
            out += replacement;
            i += target.size();
        } else {
            out += text[i++];
        }
    }
    text = std::move(out);
}

// Compares whole decoded code points after case folding, so a multi-byte letter is skipped by its
// encoded length; the first differing code point stops the scan and everything before it is erased
// at once.
void trimLeftCharacter(std::string& text, char32_t character) {
    const char32_t folded = utf8::foldCase(character);
    size_t start = 0;
    while (start < text.size()) {
        size_t length = 1;
        if (utf8::foldCase(utf8::decodeAt(text, start, &length)) != folded) break;
        start += length;
    }
    text.erase(0, start);
}
