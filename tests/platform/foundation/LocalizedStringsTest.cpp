/*
 * Checks the strings-table reader: parse turns text in the classic key = value; form into a table,
 * or fails with a reason that names the line. LocalizedString looks keys up in
 * en.lproj/Localizable.strings under the bundle path, which the fixture points at a temporary
 * folder. Each table written goes through reload, so the next lookup sees the new file. TearDown
 * restores the earlier bundle path and reloads, so later tests see their own table.
 */
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

class LocalizedStringsTest : public ::testing::Test {
protected:
    // Quiet and cleared first, so Log::lines() afterwards holds only this test's lines; en.lproj
    // exists but holds no table, which is the "no table at all" state.
    void SetUp() override {
        Log::setQuiet(true);
        Log::clear();
        mOldBundle = Paths::bundle();
        Paths::setBundle(dir.path());
        Files::makeDirectories(dir.file("en.lproj"));
        LocalizedStrings::reload();
    }
    void TearDown() override {
        Paths::setBundle(mOldBundle);
        LocalizedStrings::reload();
        Log::setQuiet(false);
    }
    // Reloads right after writing, so the lookups that follow read this file.
    void writeTable(const std::string& bytes) {
        testsupport::writeFile(dir.file("en.lproj/Localizable.strings"), bytes);
        LocalizedStrings::reload();
    }
    TempDir dir;
    std::string mOldBundle;
};

TEST_F(LocalizedStringsTest, ParsesTheClassicFormat) {
    const char* text = R"(/* Header of the decibel log */
"Date,Time,Average,Peak" = "Datum,Zeit,Mittel,Spitze";
// a line comment
"Camera"="Kamera" ;
"quote \"inner\" and \\ backslash" = "tab\there\nnew line";
"unicode" = "\U00e9\u2713 \UD834\UDD1E";
"created with %@" = "erstellt mit %@";
bareKey = bare.value;
"same";
"octal" = "\101";
)";
    std::string why;
    auto t = LocalizedStrings::parse(text, &why);
    ASSERT_TRUE(t) << why;
    // Bare words on both sides, a lone key standing for itself, and the octal and \U escapes (a
    // surrogate pair among them) all end as plain UTF-8 entries; the size check also shows the
    // comments add no entries.
    const std::pair<const char*, const char*> expect[] = {
        {"Date,Time,Average,Peak", "Datum,Zeit,Mittel,Spitze"},
        {"Camera", "Kamera"},
        {"quote \"inner\" and \\ backslash", "tab\there\nnew line"},
        {"unicode", "é✓ 𝄞"},
        {"created with %@", "erstellt mit %@"},
        {"bareKey", "bare.value"},
        {"same", "same"},
        {"octal", "A"},
    };
    EXPECT_EQ(t->size(), std::size(expect));
    for (const auto& [k, v] : expect) EXPECT_EQ((*t)[k], v) << k;
}

TEST_F(LocalizedStringsTest, MalformedTablesAreRejectedWithTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"a\" = \"b\"\n\"c\" = \"d\";", "line 2"},  // missing ';'
        {"\"a\" \"b\";", "expected '='"},
        {"\"a\" = \"b;", "unterminated string"},
        {"/* open", "unterminated comment"},
        {"\"a\" = ;", "unexpected character"},
        {"\"a\" =", "unexpected end"},
    };
    for (const auto& [text, part] : cases) {
        SCOPED_TRACE(text);
        std::string why;
        EXPECT_FALSE(LocalizedStrings::parse(text, &why));
        EXPECT_NE(why.find(part), std::string::npos) << why;
    }
}

TEST_F(LocalizedStringsTest, LooksUpTheBundleTableInUtf8OrUtf16) {
    writeTable("\"Cancel\" = \"Abbrechen\";\n");
    EXPECT_EQ(LocalizedString("Cancel"), "Abbrechen");
    EXPECT_EQ(LocalizedString("Not there"), "Not there");  // a missing key gives the key

    // UTF-16 little-endian with its mark, as such tables are often saved.
    std::u16string text = u"\"Close\" = \"Schlie\u00dfen\";";
    // Byte-order mark FF FE, then each UTF-16 unit low byte first; every unit here is in the BMP,
    // so no surrogate pairs arise.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += (char)(c & 0xFF);
        bytes += (char)(c >> 8);
    }
    writeTable(bytes);
    EXPECT_EQ(LocalizedString("Close"), "Schließen");
}

TEST_F(LocalizedStringsTest, MissingOrBrokenTableGivesTheKeysAndOneLogLine) {
    EXPECT_EQ(LocalizedString("OK"), "OK");  // no table at all: silent
    EXPECT_TRUE(Log::lines().empty());
    // No closing ';', so the table fails to parse and every key falls back to itself; two lookups
    // still leave only one log line.
    writeTable("\"OK\" = \"Gut\"");
    EXPECT_EQ(LocalizedString("OK"), "OK");
    EXPECT_EQ(LocalizedString("Cancel"), "Cancel");
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_NE(Log::lines()[0].find("Localizable.strings"), std::string::npos);
}

} // namespace
