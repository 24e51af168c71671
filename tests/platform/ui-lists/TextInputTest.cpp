/*
 * Tests text entry. A TextField or TextView gains the keyboard by a tap or becomeFirstResponder;
 * the window's sendText and sendKey then deliver input only to the current first responder and
 * return false when there is none. FieldDelegate and ViewDelegate record their calls and can veto
 * edits or the end of editing. Other cases check invalid UTF-8 replacement on the keyboard and
 * pasteboard, keyboard-type filtering, control events, and the textedit helpers that measure
 * UTF-16 lengths and code points and fit replacements to a limit.
 */
#include <ostream>
#include <string>
#include <vector>
#include "ListsTestSupport.h"
#include "platform/foundation/Utf8.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

// Appends each call to calls in order, so tests compare the latest entries.
class FieldDelegate : public TextFieldDelegate {
public:
    size_t maxLength = 100;
    bool allowEnd = true;
    std::vector<std::string> calls;
    bool shouldChangeCharactersInRange(TextField& f, TextRange r, const std::string& s) override {
        calls.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
        // Allows an edit only if the resulting text stays within maxLength UTF-16 units: on "abc"
        // with a limit of 4, inserting "de" gives 3 − 0 + 2 = 5 and is refused, while "d" gives 4.
        return textedit::utf16Length(f.text()) - r.length + textedit::utf16Length(s) <= (long)maxLength;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldReturn(TextField& f) override {
        calls.push_back("return");
        // Resigning here ends editing, so didEnd is recorded right after "return".
        f.resignFirstResponder();
        return false;
    }
};

class TextInputTest : public UiFixture {};

TEST_F(TextInputTest, TypedTextReachesTheFieldThroughTheWindow) {
    auto f = make<TextField>(Rect(10, 10, 200, 31));
    window->addSubview(f);
    FieldDelegate d;
    f->setDelegate(&d);
    EXPECT_FALSE(window->sendText("x"));  // nobody has the keyboard yet
    tap(Point(50, 20));
    EXPECT_TRUE(f->isFirstResponder());
    EXPECT_TRUE(f->isEditing());
    EXPECT_TRUE(window->sendText("Hello"));
    EXPECT_TRUE(window->sendText(" there"));
    EXPECT_EQ(f->text(), "Hello there");
    EXPECT_TRUE(window->sendKey("Backspace"));
    EXPECT_EQ(f->text(), "Hello ther");
    // "Hello there" is 11 units long, so Backspace asks to replace range 10,1 with nothing.
    EXPECT_EQ(d.calls.back(), "change 10,1 ''");
    EXPECT_TRUE(window->sendKey("Return"));
    EXPECT_FALSE(f->isFirstResponder());
    ASSERT_GE(d.calls.size(), 2u);
    EXPECT_EQ(d.calls[d.calls.size() - 2], "return");
    EXPECT_EQ(d.calls.back(), "didEnd");
    EXPECT_FALSE(window->sendText("more"));
}

// Bytes that are not UTF-8, typed or pasted, reach a field (and whatever stores its text) as
// U+FFFD each; valid text, control characters included, as it is.
TEST_F(TextInputTest, TextFromTheKeyboardAndThePasteboardIsValidUtf8) {
    auto f = make<TextField>(Rect(10, 10, 200, 31));
    auto v = make<TextView>(Rect(10, 60, 200, 100));
    v->setEditable(true);
    window->addSubview(f);
    window->addSubview(v);
    // The UTF-8 encoding of U+FFFD.
    const std::string kReplacement = "\xEF\xBF\xBD";
    tap(Point(50, 20));
    ASSERT_TRUE(f->isFirstResponder());
    EXPECT_TRUE(window->sendText("Song \xff\xfe 4 \xC0\xAF\xED\xA0\x80 Caf\xC3\xA9"));
    // The expected counts of kReplacement show that every rejected byte becomes its own U+FFFD,
    // not one per run of bad bytes.
    EXPECT_EQ(f->text(), "Song " + kReplacement + kReplacement + " 4 " + kReplacement + kReplacement + kReplacement +
                             kReplacement + kReplacement + " Caf\xC3\xA9");
    EXPECT_TRUE(utf8::isValid(f->text()));
    ASSERT_TRUE(v->becomeFirstResponder());
    EXPECT_TRUE(window->sendText("\xE2\x82"));  // a character cut short
    // Both bytes of the cut-short character are replaced separately.
    EXPECT_EQ(v->text(), kReplacement + kReplacement);

    Pasteboard::setString("Song\x80 5");
    EXPECT_EQ(Pasteboard::string(), "Song" + kReplacement + " 5");
    Pasteboard::setString("x\tCaf\xC3\xA9");
    EXPECT_EQ(Pasteboard::string(), "x\tCaf\xC3\xA9");
    // Cleared so the pasteboard contents do not carry into other tests.
    Pasteboard::clear();
}

// A text too long for its field shows its end while typed, where the caret is; the start is
// what shows once editing ends.
TEST_F(TextInputTest, ALongTextShowsItsEndWhileEditing) {
    window->setBackgroundColor(Color::whiteColor());
    auto f = make<TextField>(Rect(10, 10, 120, 31));
    f->setBackgroundColor(Color::whiteColor());
    window->addSubview(f);
    // Sixty spaces push "MMMM" past the 120-point width, so only one end of the text can be seen
    // at a time.
    f->setText(std::string(60, ' ') + "MMMM");
    // Dark pixels (the text is black; the caret blue) within the field.
    auto inked = [&] {
        ImagePtr frame = window->render();
        const double s = frame->scale();
        int dark = 0;
        for (int y = int(10 * s); y < int(41 * s); ++y)
            for (int x = int(10 * s); x < int(130 * s); ++x) {
                const Image::Pixel p = frame->pixel(x, y);
                dark += p.r < 100 && p.g < 100 && p.b < 100;
            }
        return dark;
    };
    EXPECT_EQ(inked(), 0);  // the blanks at its start
    ASSERT_TRUE(f->becomeFirstResponder());
    EXPECT_GT(inked(), 0);  // "MMMM" at its end
}

TEST_F(TextInputTest, DelegateRefusalLeavesTheTextAlone) {
    auto f = make<TextField>(Rect(10, 10, 200, 31));
    window->addSubview(f);
    FieldDelegate d;
    // Keeps the field at four UTF-16 units; see shouldChangeCharactersInRange.
    d.maxLength = 4;
    f->setDelegate(&d);
    int changed = 0;
    f->addTarget(ControlEvent::EditingChanged, [&](Control*) { ++changed; });
    ASSERT_TRUE(f->becomeFirstResponder());
    window->sendText("abc");
    window->sendText("de");  // would make 5: refused as a whole
    EXPECT_EQ(f->text(), "abc");
    window->sendText("d");
    EXPECT_EQ(f->text(), "abcd");
    // Only the accepted "abc" and "d" fired EditingChanged; the refused "de" did not.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(d.calls.back(), "change 3,0 'd'");  // at the end of "abc"

    // Refusing to end keeps the keyboard.
    d.allowEnd = false;
    EXPECT_FALSE(f->resignFirstResponder());
    EXPECT_TRUE(f->isFirstResponder());
    d.allowEnd = true;
    EXPECT_TRUE(f->resignFirstResponder());
    EXPECT_EQ(d.calls.back(), "didEnd");
}

TEST_F(TextInputTest, KeyboardTypeFiltersWhatCouldNotBeTyped) {
    // Each keyboard type drops what it could not type: the number pad keeps only digits, the
    // decimal pad also keeps '.', and the phone pad keeps '+' and digits but drops the space and
    // parentheses.
    struct Case { KeyboardType type; std::string typed, expect; } cases[] = {
        {KeyboardType::NumberPad, "12a-3.4", "1234"},
        {KeyboardType::DecimalPad, "1.5x", "1.5"},
        {KeyboardType::PhonePad, "+41 (0)", "+410"},
        {KeyboardType::Default, "a b", "a b"},
    };
    for (const Case& c : cases) {
        auto f = make<TextField>(Rect(0, 0, 100, 30));
        window->addSubview(f);
        f->setKeyboardType(c.type);
        ASSERT_TRUE(f->becomeFirstResponder());
        window->sendText(c.typed);
        EXPECT_EQ(f->text(), c.expect) << c.typed;
        // Each case's field is resigned and removed, so the next case starts with no first
        // responder.
        f->resignFirstResponder();
        f->removeFromSuperview();
    }
}

TEST_F(TextInputTest, EditingEventsAndClearOnBegin) {
    auto f = make<TextField>(Rect(0, 0, 100, 30));
    window->addSubview(f);
    f->setText("old");
    f->setClearsOnBeginEditing(true);
    std::vector<std::string> ev;
    f->addTarget(ControlEvent::EditingDidBegin, [&](Control*) { ev.push_back("begin"); });
    f->addTarget(ControlEvent::EditingDidEnd, [&](Control*) { ev.push_back("end"); });
    f->addTarget(ControlEvent::EditingDidEndOnExit, [&](Control*) { ev.push_back("exit"); });
    ASSERT_TRUE(f->becomeFirstResponder());
    // clearsOnBeginEditing empties "old" as editing begins.
    EXPECT_EQ(f->text(), "");
    window->sendText("new");
    window->sendKey("Return");  // with an on-exit target, return ends editing
    EXPECT_EQ(ev, (std::vector<std::string>{"begin", "exit", "end"}));
    // debugText shows the text, and shows the placeholder once the text is empty.
    EXPECT_EQ(f->debugText(), "new");
    f->setText("");
    f->setPlaceholder("Name");
    EXPECT_EQ(f->debugText(), "Name");
    EXPECT_FALSE(f->canPerformAction("paste:"));
}

// What of a replacement fits a length limit, in whole characters (é is two bytes, 𝄞 four).
struct FitCase {
    // Used both to print a case and to name its instantiated test.
    const char* name;
    std::string text;
    // Location and length are in UTF-16 units: location 2 is the end of the four-byte character, a
    // surrogate pair. The limit counts code points, so "ab" plus that character is 3.
    TextRange range;
    std::string replacement;
    long limit;
    std::string fitting;
};
// gtest calls this overload to print a parameter, so failure messages show the case name instead
// of raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class TextEditFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(TextEditFitting, KeepsTheLongestWholePrefixThatFits) {
    const FitCase& c = GetParam();
    EXPECT_EQ(textedit::fittingReplacement(c.text, c.range, c.replacement, c.limit), c.fitting);
}

// The last argument names each test after FitCase::name, so every name must be unique and made of
// letters, digits or underscores. Worked cases: "ReplacingFreesItsRoom" gives 31 − 2 + 2 = 31,
// which keeps "xy"; "PasteCutToTheRoom" gives 3 + 28 = 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEditFitting,
    ::testing::Values(FitCase{"AllFits", "Abc", {3, 0}, "def", 31, "def"},
                      FitCase{"PasteCutToTheRoom", "Abc", {3, 0}, std::string(40, 'x'), 31, std::string(28, 'x')},
                      FitCase{"FullTakesNothing", std::string(31, 'n'), {31, 0}, "z", 31, ""},
                      FitCase{"ReplacingFreesItsRoom", std::string(31, 'n'), {0, 2}, "xyz", 31, "xy"},
                      FitCase{"TwoByteCharactersStayWhole", "", {0, 0}, "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
                      FitCase{"FourByteCharacterCountsAsOne", "ab", {2, 0}, "\xF0\x9D\x84\x9Ez", 3, "\xF0\x9D\x84\x9E"},
                      FitCase{"AfterAFourByteCharacter", "\xF0\x9D\x84\x9E", {2, 0}, "xyz", 3, "xy"},
                      FitCase{"DeletionAlwaysFits", std::string(40, 'n'), {0, 1}, "", 31, ""}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(TextEditTest, CharacterCountCountsCodePoints) {
    EXPECT_EQ(textedit::characterCount(""), 0);
    EXPECT_EQ(textedit::characterCount("abc"), 3);
    // Two two-byte é and one t give three code points.
    EXPECT_EQ(textedit::characterCount("\xC3\xA9t\xC3\xA9"), 3);
    EXPECT_EQ(textedit::characterCount("\xF0\x9D\x84\x9E"), 1);
}

TEST(TextEditTest, Utf16Ranges) {
    struct Case { std::string text; long len; TextRange last; } cases[] = {
        {"", 0, {0, 0}},
        {"abc", 3, {2, 1}},
        {"a\xC3\xA9", 2, {1, 1}},                 // é: one unit
        {"x\xF0\x9F\x98\x80", 3, {1, 2}},          // an emoji: a surrogate pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textedit::utf16Length(c.text), c.len) << c.text;
        TextRange r = textedit::lastCharacterRange(c.text);
        EXPECT_EQ(r.location, c.last.location) << c.text;
        EXPECT_EQ(r.length, c.last.length) << c.text;
        // Deleting the last character must leave exactly the bytes before its UTF-16 location,
        // converted through byteOffset.
        EXPECT_EQ(textedit::replace(c.text, r, ""), c.text.empty() ? "" : c.text.substr(0, textedit::byteOffset(c.text, r.location)));
    }
    EXPECT_EQ(textedit::replace("hello", {1, 3}, "EY"), "hEYo");
    // A range past the end is clamped to the end, so the replacement is appended.
    EXPECT_EQ(textedit::replace("hello", {10, 5}, "!"), "hello!");  // clamped
    EXPECT_EQ(textedit::replace("hello", {-3, 2}, ""), "hello");  // wholly before the text
}

// When endOnReturn is set, a "\n" insertion resigns the view and is refused, so Return ends
// editing without adding a newline. changes counts only edits that went through.
class ViewDelegate : public TextViewDelegate {
public:
    bool endOnReturn = true;
    int changes = 0;
    bool shouldChangeTextInRange(TextView& v, TextRange, const std::string& s) override {
        if (endOnReturn && s == "\n") {
            v.resignFirstResponder();
            return false;
        }
        return true;
    }
    void textViewDidChange(TextView&) override { ++changes; }
};

TEST_F(TextInputTest, TextViewTakesLinesUnlessTheDelegateEndsOnReturn) {
    auto tv = make<TextView>(Rect(0, 0, 200, 100));
    window->addSubview(tv);
    ViewDelegate d;
    tv->setDelegate(&d);
    tap(Point(50, 50));
    ASSERT_TRUE(tv->isFirstResponder());
    window->sendText("SOS");
    window->sendKey("Return");
    EXPECT_EQ(tv->text(), "SOS");
    EXPECT_FALSE(tv->isFirstResponder());
    // "SOS" arrived in one sendText and counts as one change; the refused Return adds none.
    EXPECT_EQ(d.changes, 1);

    d.endOnReturn = false;
    ASSERT_TRUE(tv->becomeFirstResponder());
    window->sendKey("Return");
    window->sendText("two");
    EXPECT_EQ(tv->text(), "SOS\ntwo");
    for (int i = 0; i < 20; ++i) window->sendKey("Return");
    // Twenty-one lines grow the content past the 100-point view, and the offset must sit at its
    // largest value to keep the caret visible.
    EXPECT_GT(tv->contentSize().height, 100);
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, tv->offsetRange().maxY());  // the caret stays in sight

    tv->resignFirstResponder();
    tv->setEditable(false);
    // A view that is not editable refuses to become first responder.
    EXPECT_FALSE(tv->becomeFirstResponder());
}

}  // namespace
