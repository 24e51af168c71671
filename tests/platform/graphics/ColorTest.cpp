/*
 * Checks Color::fromHex against a table of hex strings. Each case gives the text and alpha
 * argument, the expected channels as 0–255 integers and the expected alpha as a fraction.
 * Malformed texts must all give zero for every component. A naming lambda turns each text into the
 * test's name.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Color.h"
#include "tests/support/TestNames.h"

namespace {

struct HexCase {
    const char* text;
    double alphaArg;
    int r, g, b;
    double a;
};

class ColorFromHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(ColorFromHex, ParsesComponents) {
    const HexCase& c = GetParam();
    Color col = Color::fromHex(c.text, c.alphaArg);
    // Channels come back as fractions, so scaling by 255 must land within 1e-6 of the integer;
    // 0x99 expects col.r = 153/255 = 0.6.
    EXPECT_NEAR(col.r * 255, c.r, 1e-6) << c.text;
    EXPECT_NEAR(col.g * 255, c.g, 1e-6) << c.text;
    EXPECT_NEAR(col.b * 255, c.b, 1e-6) << c.text;
    EXPECT_NEAR(col.a, c.a, 1e-6) << c.text;
}

// "f80" doubles each digit (f→255, 8→0x88=136, 0→0). "ff000080" with alphaArg 1 gives alpha
// 128/255 ≈ 0.502, and surrounding spaces are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorFromHex,
    ::testing::Values(HexCase{"99c0ff", 1, 0x99, 0xc0, 0xff, 1}, HexCase{"#99C0FF", 1, 0x99, 0xc0, 0xff, 1},
                      HexCase{"0x000000", 1, 0, 0, 0, 1}, HexCase{"ffffff", 0.5, 255, 255, 255, 0.5},
                      HexCase{"6da0e2", 1, 109, 160, 226, 1}, HexCase{"ff000080", 1, 255, 0, 0, 128 / 255.0},
                      HexCase{"f80", 1, 255, 136, 0, 1}, HexCase{" 102030 ", 1, 0x10, 0x20, 0x30, 1},
                      // Malformed input gives clear.
                      HexCase{"", 1, 0, 0, 0, 0}, HexCase{"12345", 1, 0, 0, 0, 0},
                      HexCase{"zz0000", 1, 0, 0, 0, 0}, HexCase{"#", 1, 0, 0, 0, 0},
                      HexCase{"1234567890", 1, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<HexCase>& info) {
        const std::string text = info.param.text;
        // The empty text and "#" get fixed names because gtest rejects an empty parameter name;
        // every other text goes through testsupport::testName.
        return text.empty() ? std::string("NoText") : text == "#" ? std::string("HashOnly") : testsupport::testName(text);
    });

}  // namespace
