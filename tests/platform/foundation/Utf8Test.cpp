// Decoding and letter case without the C library's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Utf8.h"
#include "tests/support/CommaLocale.h"

namespace {

// The process in the plain C locale for one test (no LANG: towlower folds nothing but ASCII there).
class CLocale {
public:
    CLocale() : mOld(std::setlocale(LC_ALL, nullptr) ? std::setlocale(LC_ALL, nullptr) : "C") { std::setlocale(LC_ALL, "C"); }
    ~CLocale() { std::setlocale(LC_ALL, mOld.c_str()); }

private:
    std::string mOld;
};

TEST(Utf8, FoldsCaseFromUnicodeWhateverTheLocale) {
    const struct {
        char32_t in, out;
    } cases[] = {
        {U'A', U'a'}, {U'z', U'z'}, {U'7', U'7'},
        {U'\u00C9', U'\u00E9'},   // É
        {U'\u00E9', U'\u00E9'},
        {U'\u0130', U'\u0130'},   // dotted capital I has no simple folding
        {U'I', U'i'},             // and no Turkish rule for a plain I
        {U'\u03A3', U'\u03C3'},   // Σ
        {U'\u03C2', U'\u03C3'},   // final ς folds to σ
        {U'\u0416', U'\u0436'},   // Ж
        {U'\u00DF', U'\u00DF'},   // ß folds to "ss" only in full folding
        {U'\U00010400', U'\U00010428'},  // Deseret, beyond the basic plane
        {0xDCC9, 0xDCC9},         // a broken byte stays itself
    };
    CLocale c;
    for (const auto& k : cases) EXPECT_EQ(utf8::foldCase(k.in), k.out) << std::hex << static_cast<unsigned>(k.in);
    CommaLocale comma;
    for (const auto& k : cases) EXPECT_EQ(utf8::foldCase(k.in), k.out) << std::hex << static_cast<unsigned>(k.in);
}

TEST(Utf8, DecodesEachByteOnceEvenWhenBroken) {
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3(\xE2\x82";
    std::vector<std::pair<char32_t, size_t>> got;
    for (size_t i = 0; i < s.size();) {
        size_t n = 0;
        const char32_t c = utf8::decodeAt(s, i, &n);
        got.emplace_back(c, n);
        i += n;
    }
    const std::vector<std::pair<char32_t, size_t>> want = {
        {U'a', 1}, {U'\u00E9', 2}, {U'\u20AC', 3}, {U'\U0001F600', 4},
        {0xDCC3, 1}, {U'(', 1},    // a lead byte before a non-continuation byte
        {0xDCE2, 1}, {0xDC82, 1},  // a sequence cut off at the end
    };
    EXPECT_EQ(got, want);
}

TEST(Utf8, EqualFoldedComparesWholeTexts) {
    CLocale c;
    EXPECT_TRUE(utf8::equalFolded("\xC3\x89t\xC3\xA9.mp3", "\xC3\xA9T\xC3\x89.MP3"));  // Été / éTÉ
    EXPECT_TRUE(utf8::equalFolded("", ""));
    EXPECT_FALSE(utf8::equalFolded("abc", "abcd"));
    EXPECT_FALSE(utf8::equalFolded("\xC3\xA9", "e"));
    EXPECT_FALSE(utf8::equalFolded("\xC3", "\xE3"));  // broken bytes match only themselves
    EXPECT_EQ(utf8::upperAscii('i'), 'I');  // not left alone as a Turkish locale would
    EXPECT_EQ(utf8::lowerAscii('I'), 'i');
    EXPECT_EQ(utf8::upperAscii('\xC3'), '\xC3');
    EXPECT_TRUE(utf8::isAsciiSpace('\t'));
    EXPECT_FALSE(utf8::isAsciiSpace('\xA0'));
}

}  // namespace
