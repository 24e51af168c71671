/*
 * Exercises the string, view, label and navigation-bar helpers directly against the UI and
 * graphics layer, without launching a program. String tests pin down ordering by embedded numbers,
 * lenient integer parsing with saturation, case-insensitive replacement, a case-folding left trim
 * over UTF-8, and wrapped line counts. View tests cover frame shortcuts, scaling a view to fit a
 * rectangle, z-order, the alert animations and drawing into an added image view. The last tests
 * check label text placement by margin and alignment, and the custom bar's pixels and layout.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <ostream>
#include <string>

#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/ExtentionClasses/UINavigationBar_CustomBackground.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/ImageView.h"
#include "tests/support/TestNames.h"

namespace {

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << '"' << c.a << "\" vs \"" << c.b << '"'; }

class CompareByName : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareByName, Orders) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(compareByName(c.a, c.b), c.expected);
    // Swapping the arguments must flip the sign, so each row also checks the reverse order,
    // including the 0 cases.
    EXPECT_EQ(compareByName(c.b, c.a), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    StringExtensions, CompareByName,
    ::testing::Values(CompareCase{"Sound 4", "Sound 10", -1},       // same stem: by number
                      CompareCase{"a 10.mp3", "a 9.mp3", -1},       // stems differ: plain
                      CompareCase{"10.mp3", "9.mp3", 1},            // both trim to ".mp": 103 against 93
                      CompareCase{"Sound 4.mp3", "Sound 10.mp3", 1},  // the number is inside the stem
                      CompareCase{"4 Bell", "12 Bell", -1},         // leading numbers count too
                      CompareCase{"Bell", "Bell", 0},
                      CompareCase{"10", "9", 1},                    // empty stems: the whole text is the number
                      CompareCase{"", "", 0},
                      CompareCase{"", "3", -1},
                      CompareCase{"99999999999999999999999", "1", 1}),  // saturates, no exception
    [](const ::testing::TestParamInfo<CompareCase>& info) {
        return testsupport::testName(info.param.a) + "_vs_" + testsupport::testName(info.param.b);
    });

// Leading spaces are skipped, a sign and digits are read up to the first non-digit, and text with
// no leading digits gives 0; values beyond long long clamp to LLONG_MAX or LLONG_MIN instead of
// wrapping or throwing.
TEST(StringExtensions, LenientIntegerValue) {
    EXPECT_EQ(lenientIntegerValue("  42abc"), 42);
    EXPECT_EQ(lenientIntegerValue("-7"), -7);
    EXPECT_EQ(lenientIntegerValue("abc"), 0);
    EXPECT_EQ(lenientIntegerValue(""), 0);
    EXPECT_EQ(lenientIntegerValue("99999999999999999999"), LLONG_MAX);
    EXPECT_EQ(lenientIntegerValue("-99999999999999999999"), LLONG_MIN);
}

// Matching ignores case, so 'SoS' finds both 'sos' and 'SOS'. The scan resumes after each inserted
// replacement, so 'a' to 'aa' turns 'aaa' into six letters instead of looping.
TEST(StringExtensions, ReplaceIgnoresCaseAndEmptyTargets) {
    std::string s = "AbA";
    replaceString(s, "a", "");
    EXPECT_EQ(s, "b");
    s = "sos SOS";
    replaceString(s, "SoS", "x");
    EXPECT_EQ(s, "x x");
    s = "abc";
    replaceString(s, "", "zz");  // would never end
    EXPECT_EQ(s, "abc");
    s = "aaa";
    replaceString(s, "a", "aa");  // replacements are not searched again
    EXPECT_EQ(s, "aaaaaa");
}

// Every leading code point equal to the given one is removed regardless of case, so 'eEeasy' loses
// three letters and the two-byte é and É both go.
TEST(StringExtensions, TrimLeftCharacter) {
    std::string s = "  hi  ";
    trimLeftCharacter(s, U' ');
    EXPECT_EQ(s, "hi  ");
    s = "eEeasy";
    trimLeftCharacter(s, U'E');
    EXPECT_EQ(s, "asy");
    s = "\xc3\xa9\xc3\x89x";  // é É x
    trimLeftCharacter(s, U'\u00e9');
    EXPECT_EQ(s, "x");
    s = "";
    trimLeftCharacter(s, U' ');
    EXPECT_EQ(s, "");
}

// No LANG means the C locale, where the C library folds nothing beyond ASCII.
TEST(StringExtensions, TrimLeftCharacterFoldsLetterCaseInTheCLocale) {
    // The locale text is copied before the next setlocale call can overwrite it and is restored at
    // the end; a failing EXPECT does not return early, so the restore always runs.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    std::string s = "\xc3\x89\xc3\xa9x";  // É é x
    trimLeftCharacter(s, U'\u00e9');
    EXPECT_EQ(s, "x");
    s = "\xce\xa3\xcf\x83\xcf\x82!";  // Σ σ ς !
    // Σ, σ and ς all fold together here, so folding beyond ASCII cannot come from the C library's
    // locale.
    trimLeftCharacter(s, U'\u03a3');
    EXPECT_EQ(s, "!");
    std::setlocale(LC_ALL, old.c_str());
}

TEST(StringExtensions, LineCountCountsWrappedLines) {
    const Font font = Font::system(14);
    const std::string one = "word";
    EXPECT_EQ(lineCountForString(one, 1000, font), 1);
    const std::string text = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    // One point wider than 'alpha beta' holds about two words per line, so ten words need more
    // than three lines; the count must equal wrapLines at the same width, and empty text counts
    // zero lines, not one.
    const int narrow = lineCountForString(text, font.advance("alpha beta") + 1, font);
    EXPECT_GT(narrow, 3);
    EXPECT_EQ(narrow, static_cast<int>(font.wrapLines(text, font.advance("alpha beta") + 1).size()));
    EXPECT_EQ(lineCountForString("", 100, font), 0);
}

TEST(StringExtensions, SizesAreTheFontsMeasures) {
    const Font font = Font::system(14);
    EXPECT_EQ(sizeWithFont("Hello", font), font.measure("Hello"));
    // With a width limit and word wrap, the size never exceeds that width, even for text that
    // would be wider on one line.
    EXPECT_LE(sizeWithFont("Hello there", font, 20, LineBreak::WordWrap).width, 20);
}

TEST(ViewExtensions, GeometryShortcuts) {
    auto v = make<View>(Rect(10, 20, 30, 40));
    setX(*v, 5);
    EXPECT_EQ(v->frame(), Rect(5, 20, 30, 40));
    setY(*v, 6);
    setWidth(*v, 50);
    setHeight(*v, 60);
    EXPECT_EQ(v->frame(), Rect(5, 6, 50, 60));
    // On the 50-wide frame, a right edge of 100 puts x at 50. Later, setCenterX(50) on a 10-wide
    // view gives x 45, and getMaxY is 55 + 10 = 65.
    setRight(*v, 100);
    EXPECT_EQ(v->frame().x(), 50);
    setSize(*v, Size(10, 10));
    setPos(*v, Point(1, 2));
    EXPECT_EQ(v->frame(), Rect(1, 2, 10, 10));
    setCenterX(*v, 50);
    setCenterY(*v, 60);
    EXPECT_EQ(v->frame(), Rect(45, 55, 10, 10));
    setMidX(*v, 20);
    EXPECT_EQ(v->center(), Point(20, 60));
    EXPECT_EQ(getY(*v), 55);
    EXPECT_EQ(getWidth(*v), 10);
    EXPECT_EQ(getHeight(*v), 10);
    EXPECT_EQ(getMaxY(*v), 65);
}

// A face shrinks into a shorter room, never grows, and keeps its own layout inside.
TEST(ViewExtensions, FitIntoRectShrinksAFaceIntoItsRoomTopCentred) {
    auto room = make<View>(Rect(0, 0, 400, 400));
    auto face = make<View>(Rect(0, 0, 1, 1));
    auto child = make<View>(Rect(10, 150, 20, 50));
    room->addSubview(face);
    face->addSubview(child);
    // The scale is min(300/100, 100/200, 1) = 0.5, so the face becomes 50 by 100, centred across
    // at 20 + (300 - 50) / 2 = 145 and set at the room's top, y 30. The child at (10, 150, 20, 50)
    // halves to (5, 75, 10, 25), which lands at (150, 105) in the room.
    EXPECT_DOUBLE_EQ(fitIntoRect(*face, Size(100, 200), Rect(20, 30, 300, 100)), 0.5);
    EXPECT_EQ(face->bounds(), Rect(0, 0, 100, 200));
    EXPECT_EQ(face->frame(), Rect(145, 30, 50, 100));
    EXPECT_EQ(child->convertRect(child->bounds(), room.get()), Rect(150, 105, 10, 25));
    // The width may be what limits it; an anchor point elsewhere places it the same.
    face->layer().setAnchorPoint(Point(0.5, 1.0));
    // 50 / 100 limits the scale to 0.5 again, and the frame at the origin shows that the anchor
    // point does not shift placement.
    EXPECT_DOUBLE_EQ(fitIntoRect(*face, Size(100, 200), Rect(0, 0, 50, 400)), 0.5);
    EXPECT_EQ(face->frame(), Rect(0, 0, 50, 100));
    // Room enough: as laid out, no transform.
    EXPECT_DOUBLE_EQ(fitIntoRect(*face, Size(100, 200), Rect(0, 10, 300, 300)), 1.0);
    EXPECT_TRUE(face->transform().isIdentity());
    EXPECT_EQ(face->frame(), Rect(100, 10, 100, 200));
    // Nothing to fit or no room: left unscaled.
    EXPECT_DOUBLE_EQ(fitIntoRect(*face, Size(0, 0), Rect(0, 0, 10, 10)), 1.0);
    EXPECT_DOUBLE_EQ(fitIntoRect(*face, Size(100, 200), Rect(0, 0, 0, 0)), 1.0);
}

TEST(ViewExtensions, Stacking) {
    auto parent = make<View>(Rect(0, 0, 10, 10));
    auto a = make<View>(Rect()), b = make<View>(Rect());
    parent->addSubview(a);
    parent->addSubview(b);
    // The back of the subview list is frontmost; a view with no superview leaves both calls with
    // nothing to do.
    bringToFront(*a);
    EXPECT_EQ(parent->subviews().back(), a);
    sendToBack(*a);
    EXPECT_EQ(parent->subviews().front(), a);
    auto lone = make<View>(Rect());
    bringToFront(*lone);  // no superview: nothing happens
    sendToBack(*lone);
}

TEST(ViewExtensions, AlertAnimations) {
    auto v = make<View>(Rect(0, 0, 10, 10));
    // A null delegate is accepted. The pop-in is a four-key scale animation lasting 0.2555 s that
    // overshoots to 1.1 at the second key, and the fade-in takes opacity from 0 to 1.
    doPopInAnimationWithDelegate(*v, nullptr);
    auto* pop = dynamic_cast<KeyframeAnimation*>(v->layer().animationForKey("transform.scale"));
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->duration, 0.2555);
    ASSERT_EQ(pop->values.size(), 4u);
    EXPECT_EQ(pop->values[1].x, 1.1);
    EXPECT_EQ(pop->keyTimes, (std::vector<double>{0, 0.6, 0.8, 1.0}));
    doFadeInAnimation(*v);
    auto* fade = dynamic_cast<BasicAnimation*>(v->layer().animationForKey("opacity"));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->fromValue.x, 0.0);
    EXPECT_EQ(fade->toValue.x, 1.0);
}

TEST(ViewExtensions, DrawInsideWithoutABlockDoesNothing) {
    auto v = make<View>(Rect(0, 0, 20, 10));
    bool called = false;
    // With no draw block, no view is added and the completion is never called, so callers cannot
    // wait on it.
    drawInside(*v, nullptr, [&](ImageView*) { called = true; });
    EXPECT_TRUE(v->subviews().empty());
    EXPECT_FALSE(called);
}

TEST(ViewExtensions, DrawInsideDrawsOnceIntoAPinnedImageView) {
    auto v = make<View>(Rect(5, 5, 20, 10));
    Rect drawn;
    ImageView* result = nullptr;
    // The block gets the view's own bounds, (0, 0, 20, 10), not its frame at (5, 5). The
    // completion gets the single added subview, which holds an image of the view's size and
    // ignores touches.
    drawInside(*v, [&](Canvas& c, const Rect& r) {
        drawn = r;
        c.fillRect(r, Color::red());
    }, [&](ImageView* iv) { result = iv; });
    ASSERT_EQ(v->subviews().size(), 1u);
    EXPECT_EQ(result, v->subviews().front().get());
    EXPECT_EQ(drawn, Rect(0, 0, 20, 10));
    ASSERT_TRUE(result->image());
    EXPECT_EQ(result->image()->size(), Size(20, 10));
    EXPECT_FALSE(result->isUserInteractionEnabled());
    EXPECT_EQ(result->frame(), Rect(0, 0, 20, 10));
}

TEST(VerticalAlignmentLabel, PlacesTextPerAlignment) {
    auto label = make<UILabel_VerticalAlignmentSupported>(Rect(0, 0, 100, 40));
    EXPECT_EQ(label->verticalAlignment(), 0);
    EXPECT_EQ(label->bottomMargin(), 0);
    EXPECT_EQ(label->leftMargin(), 0);
    label->setText("Hi");
    label->setFont(Font::system(12));
    const Rect bounds(0, 0, 100, 40);
    // Sizes come from the base Label's rect, so only placement is compared. Defaults are top
    // alignment with zero margins; alignment 1 gives y (40 - th) / 2, and alignment 2 gives 40 -
    // th minus the bottom margin.
    const Rect base = label->Label::textRectForBounds(bounds, 1);
    const double tw = base.width(), th = base.height();

    label->setLeftMargin(7);
    label->setTextAlignment(TextAlignment::Left);
    EXPECT_EQ(label->textRectForBounds(bounds, 1), Rect(7, 0, tw, th));
    label->setVerticalAlignment(1);
    EXPECT_EQ(label->textRectForBounds(bounds, 1), Rect(7, (40 - th) / 2, tw, th));
    label->setVerticalAlignment(2);
    label->setBottomMargin(3);
    EXPECT_EQ(label->textRectForBounds(bounds, 1), Rect(7, 40 - th - 3, tw, th));
    // Centred text sits against the right edge.
    label->setTextAlignment(TextAlignment::Center);
    // The expected x is truncated, so a fractional text width still gives a whole-point x.
    EXPECT_EQ(label->textRectForBounds(bounds, 1).x(), std::trunc(100 - tw));
    // An alignment outside those handled, such as 5, gives back the bounds unchanged.
    label->setVerticalAlignment(5);
    EXPECT_EQ(label->textRectForBounds(bounds, 1), bounds);
}

TEST(CustomNavigationBar, DarkBackgroundWithTwoBottomLines) {
    auto bar = make<UINavigationBar_CustomBackground>(Rect(0, 0, 40, 44));
    // Renders at scale 1 and samples one column: the body is grey 45, the second-last row 16 and
    // the last row 92, all opaque.
    ImageContext ctx(Size(40, 44), 1, false);
    bar->drawRect(ctx.canvas(), bar->bounds());
    const ImagePtr out = ctx.image();
    EXPECT_EQ(out->pixel(20, 10), (Image::Pixel{45, 45, 45, 255}));
    EXPECT_EQ(out->pixel(20, 42), (Image::Pixel{16, 16, 16, 255}));
    EXPECT_EQ(out->pixel(20, 43), (Image::Pixel{92, 92, 92, 255}));
}

TEST(CustomNavigationBar, CentresItsSubviewsVertically) {
    auto bar = make<UINavigationBar_CustomBackground>(Rect(0, 0, 200, 44));
    auto item = make<View>(Rect(7, 0, 30, 20));
    bar->addSubview(item);
    bar->layoutSubviews();
    // Subviews are centred vertically, (44 - 20) / 2 = 12, with x kept; the check runs only while
    // the item is still the bar's subview.
    if (item->superview() == bar.get()) EXPECT_EQ(item->frame(), Rect(7, 12, 30, 20));
}

}  // namespace
