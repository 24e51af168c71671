/*
 * Checks parseScriptLine, which sorts one script line into Empty, Command or Error and fills a
 * ScriptCommand's name, numbers and text, or an error message. Accepted lines are table-driven
 * through GoodLines. Rejected lines go through BadLines, which takes a message fragment and has
 * two instantiations sharing one test: argument and usage errors, and numeric bounds. Further
 * tests accept each bound exactly at its edge, look for every command name in scriptCommandNames,
 * and read numbers the same under a comma locale. Each test makes its own ScriptCommand and error
 * string, so nothing carries over between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/ScriptParser.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TestNames.h"

namespace {

// Blank lines, whitespace-only lines and lines whose first non-blank character is '#' all give
// Empty, so a commented-out "# tap 1 2" is never read as a tap.
TEST(ScriptParser, SkipsBlankAndCommentLines) {
    ScriptCommand c;
    std::string err;
    EXPECT_EQ(parseScriptLine("", &c, &err), ScriptParse::Empty);
    EXPECT_EQ(parseScriptLine("   \t", &c, &err), ScriptParse::Empty);
    EXPECT_EQ(parseScriptLine("# tap 1 2", &c, &err), ScriptParse::Empty);
    EXPECT_EQ(parseScriptLine("  # indented comment", &c, &err), ScriptParse::Empty);
}

// An accepted line and the fields it must give. Quotes stay in the text for tap-view ("\"Done
// it\"") but are stripped for type (" padded "), and wheel can carry a word after its three
// numbers.
struct GoodCase {
    const char* line;
    const char* name;
    std::vector<double> numbers;
    const char* text;
};

// Gives gtest the line itself to print for a failing case, instead of the struct's bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.line; }

class GoodLines : public ::testing::TestWithParam<GoodCase> {};

// ASSERT ends the case on a failed parse, so the field checks never read a command that was not
// filled; err is streamed to show why it failed.
TEST_P(GoodLines, ParseIntoNameNumbersAndText) {
    ScriptCommand c;
    std::string err;
    ASSERT_EQ(parseScriptLine(GetParam().line, &c, &err), ScriptParse::Command) << err;
    EXPECT_EQ(c.name, GetParam().name);
    EXPECT_EQ(c.numbers, GetParam().numbers);
    EXPECT_EQ(c.text, GetParam().text);
}

// The two wheel rows show that the trailing word is optional: three numbers alone leave text
// empty, and a fourth token "ctrl" becomes the text.
INSTANTIATE_TEST_SUITE_P(
    Commands, GoodLines,
    ::testing::Values(GoodCase{"wait 2.5", "wait", {2.5}, ""},
                      GoodCase{"  tap   10 -20.5  ", "tap", {10, -20.5}, ""},
                      GoodCase{"drag 1 2 3 4 0.5", "drag", {1, 2, 3, 4, 0.5}, ""},
                      GoodCase{"pinch 160 240 3.125 0.5", "pinch", {160, 240, 3.125, 0.5}, ""},
                      GoodCase{"wheel 160 240 -3", "wheel", {160, 240, -3}, ""},
                      GoodCase{"wheel 160 240 2.5 ctrl", "wheel", {160, 240, 2.5}, "ctrl"},
                      GoodCase{"tap-view Button", "tap-view", {}, "Button"},
                      GoodCase{"tap-view #7282", "tap-view", {}, "#7282"},
                      GoodCase{"tap-view \"Done it\"", "tap-view", {}, "\"Done it\""},
                      GoodCase{"type hello world", "type", {}, "hello world"},
                      GoodCase{"type \" padded \"", "type", {}, " padded "},
                      GoodCase{"key Return", "key", {}, "Return"},
                      GoodCase{"accel 0 -1 0", "accel", {0, -1, 0}, ""},
                      GoodCase{"location 48.1 11.5 520 5 10", "location", {48.1, 11.5, 520, 5, 10}, ""},
                      GoodCase{"expect 12.5°", "expect", {}, "12.5°"},
                      GoodCase{"screenshot out/a b.png", "screenshot", {}, "out/a b.png"},
                      GoodCase{"dump", "dump", {}, ""},
                      GoodCase{"terminate", "terminate", {}, ""}),
    testsupport::nameFrom(&GoodCase::line));

// messagePart is a fragment searched for in err, not the whole message, so the wording around it
// may change without failing the case.
struct BadCase {
    const char* line;
    const char* messagePart;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.line; }

class BadLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLines, AreErrorsWithAReason) {
    ScriptCommand c;
    std::string err;
    ASSERT_EQ(parseScriptLine(GetParam().line, &c, &err), ScriptParse::Error);
    EXPECT_NE(err.find(GetParam().messagePart), std::string::npos) << err;
}

// "Tap 1 2" is refused where "tap 1 2" parses, so names are matched with case. Count errors name
// the count given: "tap 1 2 3" says not 3.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadLines,
    ::testing::Values(BadCase{"frob 1", "unknown command \"frob\""},
                      BadCase{"Tap 1 2", "unknown command \"Tap\""},
                      BadCase{"tap 1", "takes 2 arguments, not 1"},
                      BadCase{"tap 1 2 3", "takes 2 arguments, not 3"},
                      BadCase{"wait soon", "\"soon\" is not a number"},
                      BadCase{"wait nan", "is not a number"},
                      BadCase{"dump everything", "takes 0 arguments"},
                      BadCase{"tap-view", "needs an argument"},
                      BadCase{"expect \"\"", "needs an argument"},
                      BadCase{"key", "usage: key NAME"},
                      BadCase{"wheel 1 2", "takes 3 or 4 arguments, not 2"},
                      BadCase{"wheel 1 2 3 ctrl 4", "takes 3 or 4 arguments, not 5"},
                      BadCase{"pinch 1 2 3", "usage: pinch X Y SCALE S"}),
    testsupport::nameFrom(&BadCase::line));

// Numbers that are not finite or beyond what a command can mean never reach the program: a
// gesture of 1e19 seconds would never end, a level of 1e300 dB is no sound at all.
INSTANTIATE_TEST_SUITE_P(
    Bounds, BadLines,
    ::testing::Values(BadCase{"drag 10 100 20 100 1e19", "more than a year of clock time"},
                      BadCase{"pinch 187 300 2 31536001", "more than a year of clock time"},
                      BadCase{"drag 10 100 20 100 -1", "cannot be negative"},
                      BadCase{"wait 1e308", "more than a year of clock time"},
                      BadCase{"wait inf", "\"inf\" is not a number"},
                      BadCase{"tap 1e300 5", "a coordinate is -100000 to 100000"},
                      BadCase{"tap 5 -infinity", "is not a number"},
                      BadCase{"drag 0 0 0 200001 1", "a coordinate is"},
                      BadCase{"pinch 187 300 0 1", "the scale is above 0"},
                      BadCase{"pinch 187 300 1e9 1", "at most 1000"},
                      BadCase{"wheel 160 240 1e9", "-1000 to 1000 notches"},
                      BadCase{"wheel 160 240 -1e308 ctrl", "-1000 to 1000 notches"},
                      BadCase{"mic 1e300", "the level is -200 to 200 dB"},
                      BadCase{"mic -inf", "is not a number"},
                      BadCase{"volume nan", "is not a number"},
                      BadCase{"accel inf 0 0", "is not a number"},
                      BadCase{"location 48 11 -inf 5 10", "is not a number"}),
    testsupport::nameFrom(&BadCase::line));

// Each limit refused in Bounds is accepted exactly at its edge. A year is 31536000 s, so wait
// 31536000 passes while pinch with 31536001 fails. Scale runs from 0.001 to 1000 and wheel from
// -1000 to 1000 notches. Large finite values for magnet and location still parse.
TEST(ScriptParser, TheBoundsThemselvesAreAllowed) {
    ScriptCommand c;
    std::string err;
    for (const char* line : {"wait 31536000", "drag 0 0 -100000 100000 31536000", "pinch 1 2 1000 0", "pinch 1 2 0.001 1",
                             "wheel 1 2 -1000", "wheel 1 2 1000 ctrl", "mic -200", "mic 200", "magnet 1e39 0 0",
                             "location 45 6 3e9 700000000 5"})
        EXPECT_EQ(parseScriptLine(line, &c, &err), ScriptParse::Command) << line << ": " << err;
}

// Checks inclusion only: adding a command keeps this passing, but dropping any listed one fails
// it.
TEST(ScriptParser, KnowsEveryCommandOfTheLanguage) {
    std::vector<std::string> names = scriptCommandNames();
    for (const char* n : {"wait", "tap", "tap-view", "drag", "pinch", "wheel", "type", "key", "orientation", "accel", "magnet",
                          "heading", "sensor", "pressure", "location", "mic", "mic-wav", "mic-absent", "interruption", "volume", "background",
                          "foreground", "terminate", "dump", "expect", "screenshot", "log", "record"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

// A script reads the same for a German user: numbers have a point, whatever the locale.
TEST(ScriptParser, NumbersReadTheSameInACommaLocale) {
    // CommaLocale sets a comma as the decimal mark for this scope. The location line must still
    // read 48.1375 in full, not stop at the point.
    CommaLocale comma;
    ScriptCommand c;
    std::string err;
    ASSERT_EQ(parseScriptLine("location 48.1375 11.575 519.5 5 10", &c, &err), ScriptParse::Command) << err;
    EXPECT_EQ(c.numbers, (std::vector<double>{48.1375, 11.575, 519.5, 5, 10}));
    // A comma is never taken as a decimal mark, whatever the locale, so "2,5" is not a number.
    EXPECT_EQ(parseScriptLine("wait 2,5", &c, &err), ScriptParse::Error);
    // Where no comma locale is installed the test still passes, having checked only the C locale,
    // and it logs that it did so.
    if (!comma.active()) GTEST_LOG_(INFO) << "no comma locale here; checked in the C locale only";
}

}  // namespace
