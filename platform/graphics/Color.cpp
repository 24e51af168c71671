/*
 * Turns a hex colour string into a Color. It trims blanks, strips a leading "#" or "0x", and maps
 * each digit through hexDigit. The digit count then picks the form: short RGB or RGBA, or full RGB
 * or RGBA.
 */
#include "platform/graphics/Color.h"

#include <cctype>

namespace {
// Gives -1 for any character that is not a hex digit, which makes fromHex return clear.
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}
}  // namespace

Color Color::fromHex(const std::string& hexIn, double alpha) {
    std::string hex = hexIn;
    // Tolerate surrounding blanks and the usual prefixes.
    while (!hex.empty() && std::isspace(static_cast<unsigned char>(hex.back()))) hex.pop_back();
    size_t start = 0;
    while (start < hex.size() && std::isspace(static_cast<unsigned char>(hex[start]))) ++start;
    hex = hex.substr(start);
    if (!hex.empty() && hex[0] == '#') hex = hex.substr(1);
    else if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex = hex.substr(2);

    // Only the first eight digits are checked; longer strings still reach the default case.
    int v[8];
    for (size_t i = 0; i < hex.size() && i < 8; ++i) {
        v[i] = hexDigit(hex[i]);
        if (v[i] < 0) return clear();
    }
    auto byte = [&](int i) { return (v[2 * i] * 16 + v[2 * i + 1]) / 255.0; };
    // Multiplying by 17 spreads one digit over 0..255, so 'c' (12) gives 204/255 = 0.8.
    auto nibble = [&](int i) { return v[i] * 17 / 255.0; };
    switch (hex.size()) {
        case 3: return {nibble(0), nibble(1), nibble(2), alpha};
        // An alpha digit in the string scales the alpha argument rather than replacing it.
        case 4: return {nibble(0), nibble(1), nibble(2), nibble(3) * alpha};
        case 6: return {byte(0), byte(1), byte(2), alpha};
        case 8: return {byte(0), byte(1), byte(2), byte(3) * alpha};
        default: return clear();
    }
}
