/*
 * Tests Font metrics, measuring, wrapping and truncation, and checks them against real drawing.
 * Text is rendered into an ImageContext, and inkBounds reads the drawn pixels back into a box in
 * points. That box is compared with the sizes from measure, advance, ascender and capHeight.
 * Further tests cover arc text, shadows, registering font files, fallback for unknown names,
 * sharing of resolved faces, and agreement of wrapLines with a greedy reference wrapper.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cmath>

#include "tests/support/TestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"

namespace {

// The bounding box of the pixels with any alpha, in points (scale given); empty when blank.
Rect inkBounds(const Image& img) {
    // The minimums start past the far edge and the maximums at -1, so the first inked pixel sets
    // all four; x1 still at -1 means no pixel had alpha.
    int x0 = img.pixelWidth(), y0 = img.pixelHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x)
            if (img.pixel(x, y).a > 0) {
                x0 = std::min(x0, x); y0 = std::min(y0, y);
                x1 = std::max(x1, x); y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    double s = img.scale();
    // The +1 makes the box cover the last inked pixel, and dividing by the scale gives points: at
    // scale 2, pixels 20..29 give x 10 and width 5.
    return {x0 / s, y0 / s, (x1 + 1 - x0) / s, (y1 + 1 - y0) / s};
}

TEST(Font, MetricsAreConsistent) {
    Font f = Font::system(20);
    EXPECT_DOUBLE_EQ(f.pointSize(), 20);
    EXPECT_GT(f.ascender(), 10);
    EXPECT_LT(f.ascender(), 25);
    EXPECT_LT(f.descender(), 0);
    EXPECT_GT(f.capHeight(), 8);
    EXPECT_LT(f.capHeight(), f.ascender());
    // The descender is negative, so it adds to the height: ascender 19, descender -5 and leading 0
    // would give 24.
    EXPECT_NEAR(f.lineHeight(), f.ascender() - f.descender() + f.leading(), 1e-9);
    // Metrics scale with the size.
    Font big = f.withSize(40);
    EXPECT_NEAR(big.ascender(), 2 * f.ascender(), 0.6);
    EXPECT_NEAR(big.advance("Hello"), 2 * f.advance("Hello"), 1.0);
    EXPECT_TRUE(Font::boldSystem(20).isBold());
    EXPECT_TRUE(Font::italicSystem(20).isItalic());
    EXPECT_GT(Font::boldSystem(20).advance("Wide words"), f.advance("Wide words"));
    // Fonts compare by value: a separately built system font of the same size is equal, and the
    // bold one is not.
    EXPECT_EQ(Font::system(20), f);
    EXPECT_NE(Font::boldSystem(20), f);
}

TEST(Font, SingleLineMeasureIsRoundedUpAdvance) {
    Font f = Font::system(17);
    Size s = f.measure("Tallyrig 123");
    // measure rounds up to whole points, so an advance of 101.3 gives a width of 102; the height
    // is one rounded-up lineHeight.
    EXPECT_EQ(s.width, std::ceil(f.advance("Tallyrig 123")));
    EXPECT_EQ(s.height, std::ceil(f.lineHeight()));
    EXPECT_EQ(f.measure(""), Size(0, std::ceil(f.lineHeight())));
    // measureLine clamps the width to its limit of 30 but keeps a single line's height.
    Size limited = f.measureLine("Tallyrig 123", 30);
    EXPECT_EQ(limited.width, 30);
    EXPECT_EQ(limited.height, s.height);
}

TEST(Font, DrawnInkMatchesTheMeasuredLine) {
    for (double scale : {1.0, 2.0}) {
        Font f = Font::system(24);
        const std::string text = "Measure Hx";
        Size m = f.measure(text);
        // Ten points of margin on every side leave room for glyphs that overhang the measured box.
        ImageContext ctx(Size(m.width + 20, m.height + 20), scale);
        ctx.canvas().setFillColor(Color::black());
        Size drawn = ctx.canvas().drawText(text, Point(10, 10), f);
        // Drawing at a point returns exactly the size that measure reports.
        EXPECT_EQ(drawn, m);
        Rect ink = inkBounds(*ctx.image());
        ASSERT_FALSE(ink.isEmpty());
        // The ink sits inside the measured box (a point of slack for side bearings) ...
        EXPECT_GE(ink.minX(), 10 - 1) << scale;
        EXPECT_LE(ink.maxX(), 10 + m.width + 1) << scale;
        EXPECT_GE(ink.minY(), 10) << scale;
        EXPECT_LE(ink.maxY(), 10 + m.height) << scale;
        // ... and fills most of it: "M" starts near the left, "x" ends near the right, the
        // capitals reach the cap height above the baseline.
        EXPECT_GT(ink.width(), m.width - 4) << scale;
        // Text drawn at y 10 has its baseline at 10 + ascender; "Measure Hx" has no descenders, so
        // the ink should end near the baseline.
        double baseline = 10 + f.ascender();
        EXPECT_NEAR(ink.minY(), baseline - f.capHeight(), 1.5) << scale;
        EXPECT_NEAR(ink.maxY(), baseline, 1.5) << scale;
    }
}

TEST(Font, WrappedTextMeasureMatchesDrawing) {
    Font f = Font::system(16);
    const std::string text = "the quick brown fox jumps over the lazy dog again";
    const double width = 90;
    std::vector<std::string> lines = f.wrapLines(text, width);
    // A width of 90 must split the sentence into at least three lines, so the multi-line height is
    // really exercised.
    ASSERT_GE(lines.size(), 3u);
    for (const auto& l : lines) {
        std::string t = l;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        EXPECT_LE(f.advance(t), width + 1e-6) << l;
    }
    Size m = f.measure(text, width);
    // Wrapped height is the rounded-up total of all lines, e.g. 4 lines × 18.75 = 75.
    EXPECT_EQ(m.height, std::ceil(lines.size() * f.lineHeight()));
    EXPECT_LE(m.width, width);
    ImageContext ctx(Size(width, 400), 2);
    ctx.canvas().setFillColor(Color::black());
    Size drawn = ctx.canvas().drawText(text, Rect(0, 0, width, 400), f);
    EXPECT_EQ(drawn, m);
    Rect ink = inkBounds(*ctx.image());
    EXPECT_LE(ink.maxY(), m.height);
    // The lowest ink must fall in the last line's band, which proves every wrapped line was drawn.
    EXPECT_GT(ink.maxY(), m.height - f.lineHeight());
    EXPECT_LE(ink.maxX(), m.width + 1);
}

TEST(Font, WrapBreaksLongWordsAndKeepsNewlines) {
    Font f = Font::system(14);
    // A run of 30 letters cannot fit 40 points and must be broken mid-word; the newline still puts
    // "b" on its own final line.
    auto lines = f.wrapLines("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nb", 40);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "b");
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_LE(f.advance(lines[i]), 40 + 1e-6);
    // Two newlines in a row keep an empty line between them.
    EXPECT_EQ(f.wrapLines("one\n\ntwo", 1000), (std::vector<std::string>{"one", "", "two"}));
    EXPECT_EQ(f.wrapLines("one two", 0).size(), 1u);  // no width: no wrapping
}

TEST(Font, TruncationKeepsWithinWidthWithEllipsis) {
    Font f = Font::system(14);
    const std::string text = "A rather long line of text for a narrow label";
    std::string t = f.truncate(text, 80, LineBreak::TruncateTail);
    EXPECT_LE(f.advance(t), 80 + 1e-6);
    // The three-byte ellipsis must be the very last thing in the string.
    EXPECT_EQ(t.rfind("\xE2\x80\xA6"), t.size() - 3);  // ends in an ellipsis
    EXPECT_EQ(t.substr(0, 2), "A ");
    std::string h = f.truncate(text, 80, LineBreak::TruncateHead);
    EXPECT_EQ(h.substr(0, 3), "\xE2\x80\xA6");
    EXPECT_EQ(f.truncate("short", 80), "short");
    // Limited lines: the last kept line carries the truncated rest.
    auto lines = f.wrapLines(text, 80, LineBreak::TruncateTail, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("\xE2\x80\xA6"), lines[1].size() - 3);
    EXPECT_LE(f.advance(lines[1]), 80 + 1e-6);
}

TEST(Font, DrawInRectAlignsLines) {
    Font f = Font::system(18);
    for (TextAlignment a : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
        ImageContext ctx(Size(200, 40), 1);
        ctx.canvas().setFillColor(Color::black());
        Size s = ctx.canvas().drawText("Il", Rect(0, 0, 200, 40), f, LineBreak::WordWrap, a);
        Rect ink = inkBounds(*ctx.image());
        // Centre alignment with an advance of 10 puts the ink at (200-10)/2 = 95; a tolerance of 3
        // allows for glyph side bearings.
        double expectLeft = a == TextAlignment::Left ? 0 : a == TextAlignment::Center ? (200 - f.advance("Il")) / 2
                                                                                       : 200 - f.advance("Il");
        EXPECT_NEAR(ink.minX(), expectLeft, 3) << int(a);
        // The returned width is the text's own rounded-up advance, not the rect's width.
        EXPECT_EQ(s.width, std::ceil(f.advance("Il")));
    }
}

TEST(Font, DrawInShortRectDrawsOnlyTheLinesThatFit) {
    Font f = Font::system(16);
    ImageContext ctx(Size(60, 200), 1);
    ctx.canvas().setFillColor(Color::black());
    // The rect is two lines plus one point tall, so the third line does not fit and is not drawn.
    Size s = ctx.canvas().drawText("one two three four five six seven", Rect(0, 0, 60, f.lineHeight() * 2 + 1), f,
                                   LineBreak::TruncateTail, TextAlignment::Left);
    EXPECT_EQ(s.height, std::ceil(2 * f.lineHeight()));
    EXPECT_LE(inkBounds(*ctx.image()).maxY(), 2 * f.lineHeight() + 1);
}

TEST(Font, GlyphAdvancesSumToTheLine) {
    Font f = Font::system(20);
    // The last character is two bytes but yields one glyph, whose text keeps both bytes together.
    auto g = f.glyphs("ABC\xC2\xB0");
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[3].text, "\xC2\xB0");
    double sum = 0;
    for (auto& x : g) sum += x.advance;
    EXPECT_NEAR(sum, f.advance("ABC\xC2\xB0"), 1.0);
}

TEST(Font, TextOnArcPlacesGlyphsAroundTheCentre) {
    Font f = Font::system(14);
    const std::string text = "MMM";
    const double r = 30, span = Canvas::textArcSpan(text, f, r);
    // Each glyph takes 2·atan(advance/2/r) of the circle: an advance of 12 at r 30 gives about
    // 0.395 rad, so three glyphs span about 1.18 rad.
    EXPECT_NEAR(span, 3 * 2 * std::atan(f.advance("M") / 2 / r), 1e-5);
    ASSERT_LT(span, M_PI / 2);
    // Each glyph's baseline runs along the tangent at its start, so its far end stands up to
    // `out` points off the circle and the text leans back by up to half a glyph's angle.
    const double out = r / std::cos(std::atan(f.advance("M") / r)) - r;
    const double lean = r * std::sin(std::atan(f.advance("M") / 2 / r)) + 1;
    // Centred on the top, clockwise: above the centre, tops outward.
    ImageContext top(Size(100, 100), 2);
    top.canvas().setFillColor(Color::black());
    // From -π to 0 clockwise with centre alignment, the text is centred at -π/2, which is straight
    // up since y grows downward.
    top.canvas().drawTextOnArc(text, f, Point(50, 50), r, -M_PI, 0, true, TextAlignment::Center);
    Rect ink = inkBounds(*top.image());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.midX(), 50, lean);
    EXPECT_GT(ink.minY(), 50 - r - out - f.ascender() - 1);
    EXPECT_LT(ink.minY(), 50 - r - f.capHeight() + 1.5);
    // The glyph ends at ±span/2 sit lowest, at 50 - r·cos(span/2); the bottom of the ink must lie
    // near there.
    EXPECT_LT(ink.maxY(), 50 - r * std::cos(span / 2) + 1);
    EXPECT_GT(ink.maxY(), 50 - r * std::cos(span / 2) - out - 2);
    // The same text started by hand at the computed angle draws the same pixels.
    ImageContext byHand(Size(100, 100), 2);
    byHand.canvas().setFillColor(Color::black());
    // Starting half the span before -π/2, with the default arguments, must match the centred call
    // pixel for pixel.
    byHand.canvas().drawTextOnArc(text, f, Point(50, 50), r, -M_PI / 2 - span / 2);
    EXPECT_EQ(byHand.image()->rgba(), top.image()->rgba());
    // Anticlockwise, ending at straight down: left of the bottom, upright, inside the circle.
    ImageContext bottom(Size(100, 100), 2);
    bottom.canvas().setFillColor(Color::black());
    // Anticlockwise from π to π/2 with right alignment makes the text end at π/2, straight down.
    bottom.canvas().drawTextOnArc(text, f, Point(50, 50), r, M_PI, M_PI / 2, false, TextAlignment::Right);
    Rect low = inkBounds(*bottom.image());
    ASSERT_FALSE(low.isEmpty());
    // (the last glyph's tops lean past the end angle by its turn)
    EXPECT_LT(low.maxX(), 50 + f.ascender() * std::sin(span / 3) + 1);
    EXPECT_GT(low.maxX(), 50 - 2);
    EXPECT_GT(low.minX(), 50 - r - 1);
    EXPECT_LT(low.maxY(), 50 + r + out + 1);
    EXPECT_GT(low.maxY(), 50 + r - 1.5);
    EXPECT_GT(low.minY(), 50 - f.ascender());
    // Nothing to draw for a zero radius.
    ImageContext none(Size(10, 10), 1);
    // With a zero radius nothing is drawn, and the canvas stays blank.
    none.canvas().drawTextOnArc(text, f, Point(5, 5), 0, 0);
    EXPECT_TRUE(inkBounds(*none.image()).isEmpty());
}

TEST(Font, RegisteringAFontFileResolvesItsFamily) {
    // Quiet logging keeps the rejected file's message out of the test output.
    Log::setQuiet(true);
    const std::string dseg = "/usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf";
    if (!QFileInfo::exists(QString::fromStdString(dseg))) GTEST_SKIP() << "no DSEG font installed";
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("Seg.ttf"), testsupport::readFile(dseg));
    // An unreadable file in the same folder must not stop the good file from registering.
    testsupport::writeFile(dir.file("broken.ttf"), "not a font");
    // The returned family names start with the valid copied font.
    auto families = Font::registerFontsIn(dir.path());
    ASSERT_FALSE(families.empty());
    EXPECT_EQ(families[0], "DSEG7 Classic");
    EXPECT_TRUE(Font::resolvesToFamily("DSEG7 Classic"));
    Font seg("DSEG7 Classic", 20);
    // DSEG digits are 0.816 em wide.
    EXPECT_NEAR(seg.advance("8"), 0.816 * 20, 0.3);
    EXPECT_FALSE(Font::resolvesToFamily("No Such Family Anywhere"));
    // The face is also found by its PostScript name.
    EXPECT_TRUE(Font::resolvesToFace("DSEG7Classic-Regular"));
    EXPECT_NEAR(Font("DSEG7Classic-Regular", 20).advance("8"), 0.816 * 20, 0.3);
    // Registering a missing file or folder returns an empty list rather than failing.
    EXPECT_TRUE(Font::registerFontFile(dir.file("missing.ttf")).empty());
    EXPECT_TRUE(Font::registerFontsIn(dir.file("nofolder")).empty());
}

}  // namespace

namespace {

TEST(Font, UnknownNamesFallBackToTheSystemFontWithOneLogLine) {
    Log::setQuiet(true);
    Log::clear();
    // A name of its own each run: the line is said once a process for each name.
    static int run = 0;
    // Repeated runs in one process would otherwise hit the already-logged name and see no line.
    const std::string name = "No Such Face " + std::to_string(++run) + "-Bold";
    // Two sizes of the same unknown name must log only once between them.
    Font a(name, 15), b(name, 30);
    // The requested name is kept as the family name, while the metrics come from the system font.
    EXPECT_EQ(a.familyName(), name);
    EXPECT_NEAR(a.advance("Hello"), Font::system(15).advance("Hello"), 0.01);
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_FALSE(Font::resolvesToFace(name));
}

TEST(Font, StyleWordsOfAFamilyNameSelectTheFace) {
    if (!Font::resolvesToFamily("DejaVu Sans")) GTEST_SKIP() << "no DejaVu Sans";
    Font plain("DejaVu Sans", 20), bold("DejaVuSans-Bold", 20), italic("DejaVuSans-Oblique", 20);
    // The name without its space resolves to the same face as the family name.
    EXPECT_NEAR(Font("DejaVuSans", 20).advance("Wide words"), plain.advance("Wide words"), 0.01);
    EXPECT_GT(bold.advance("Wide words"), plain.advance("Wide words") + 0.5);
    // Naming the oblique face does not set the italic flag.
    EXPECT_FALSE(italic.isItalic());  // asked for by name, not by flag ...
    // ... yet drawn slanted: the top of an "l" lies right of its foot.
    ImageContext ctx(Size(20, 30), 2);
    ctx.canvas().setFillColor(Color::black());
    ctx.canvas().drawText("l", Point(5, 2), italic);
    ImagePtr img = ctx.image();
    auto meanX = [&](int row) {
        double sum = 0, n = 0;
        for (int x = 0; x < img->pixelWidth(); ++x)
            if (img->pixel(x, row).a > 128) { sum += x; ++n; }
        return n ? sum / n : -1;
    };
    // Rows are in pixels at scale 2: two points below the cap top, and one point above the
    // baseline. With ascender 19 and capHeight 15 that gives rows 16 and 40.
    int top = int((2 + italic.ascender() - italic.capHeight() + 2) * 2), foot = int((2 + italic.ascender() - 1) * 2);
    // meanX returns -1 for a row with no pixel above alpha 128, so both rows must contain part of
    // the stroke.
    ASSERT_GT(meanX(top), 0);
    ASSERT_GT(meanX(foot), 0);
    EXPECT_GT(meanX(top), meanX(foot) + 1);
}

TEST(Font, SameFontsShareTheirResolvedFace) {
    Font a("DejaVu Sans", 13), b("DejaVu Sans", 13);
    // Equal family and size share one resolved impl object, while another size resolves its own.
    EXPECT_EQ(&a.impl(), &b.impl());
    EXPECT_EQ(a, b);
    EXPECT_NE(&a.impl(), &a.withSize(14).impl());
}

}  // namespace

namespace {

TEST(Font, TextShadowIsTheWholeTextMovedByTheOffset) {
    Font f = Font::italicSystem(20);
    auto inkOf = [](const Image& img, bool red) {
        // The large start values and -1 act as sentinels; a blank image gives a rect with negative
        // size.
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        for (int y = 0; y < img.pixelHeight(); ++y)
            for (int x = 0; x < img.pixelWidth(); ++x) {
                Image::Pixel p = img.pixel(x, y);
                // Only strongly red pixels count for the shadow, so the black text on top is left
                // out.
                bool hit = red ? (p.a > 0 && p.r > 128) : (p.a > 0);
                if (hit) { x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y); }
            }
        return Rect(x0, y0, x1 + 1 - x0, y1 + 1 - y0);
    };
    ImageContext plain(Size(200, 40), 2);
    plain.canvas().setFillColor(Color::black());
    plain.canvas().drawText("Wavy fly", Point(10, 5), f);
    ImageContext shadowed(Size(200, 40), 2);
    shadowed.canvas().setFillColor(Color::black());
    // At scale 2, the offset of (30, 3) points moves the shadow by 60 and 6 pixels; a blur of 0
    // keeps its edges sharp.
    shadowed.canvas().setShadow(Point(30, 3), 0, Color::red());
    shadowed.canvas().drawText("Wavy fly", Point(10, 5), f);
    Rect text = inkOf(*plain.image(), false);
    Rect shadow = inkOf(*shadowed.image(), true);
    ASSERT_FALSE(text.isEmpty());
    // The shadow's right part is not covered by the text: compare its right and bottom edges.
    EXPECT_EQ(shadow.maxX(), text.maxX() + 60);
    EXPECT_EQ(shadow.maxY(), text.maxY() + 6);
}

}  // namespace

namespace {

// Greedy word wrapping measured whole at every step: what wrapLines must agree with for
// texts whose words fit the width.
std::vector<std::string> referenceWrap(const Font& f, const std::string& text, double width) {
    std::vector<std::string> words, out;
    size_t i = 0;
    // Splits on each single space, so two spaces in a row would give an empty word.
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        words.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    std::string line;
    for (const auto& word : words) {
        std::string candidate = line.empty() ? word : line + " " + word;
        // The whole candidate line is measured each time, not summed word by word.
        if (f.advance(candidate) <= width + 1e-6) line = candidate;
        else {
            // A first word wider than the width would push an empty line here, which is why the
            // test only uses words that fit.
            out.push_back(line);
            line = word;
        }
    }
    out.push_back(line);
    return out;
}

TEST(Font, WrappingAgreesWithWholeLineMeasuring) {
    const std::string texts[] = {
        "Hold the device flat on the surface and tap the readout to change the unit of the angle.",
        "AV AV To To Wa Wa LT LT AVAVAV Yo Yo We We Ta Ta",
        "iiiiiiii WWWWW iiiiiiii WWWWW iiiiiiii WWWWW iiii WW i W",
    };
    for (double size : {11.0, 17.0})
        for (double width : {60.0, 97.5, 150.0, 233.0})
            for (const auto& text : texts) {
                // At size 17, widths 60 and 97.5 are skipped (102 > 97.5); at size 11, only width
                // 60 is skipped (66 > 60).
                if (size * 6 > width) continue;  // every word must fit the line
                Font f = Font::system(size);
                std::vector<std::string> got = f.wrapLines(text, width);
                for (auto& l : got)
                    while (!l.empty() && l.back() == ' ') l.pop_back();
                EXPECT_EQ(got, referenceWrap(f, text, width)) << size << " " << width << " " << text;
            }
}

}  // namespace
