/*
 * Tests Value, the variant that holds property-list data, together with stringWithFormat. A table
 * covers the lenient numeric, boolean and string conversions on numbers, strings, null, dates and
 * arrays, including clamping on overflow. Further tests check that copies never share storage,
 * that equality treats numbers alike but keeps strings and dates apart, and that container
 * accessors tolerate missing keys and out-of-range indexes. Formatting is checked under a comma
 * locale and from several threads at once.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale.h>
#include <thread>

namespace {

// One input together with the expected result of each accessor, as a row of the conversion table.
struct Conversion {
    Value v;
    int i;
    long long ll;
    double d;
    bool b;
    const char* s;
};

TEST(Value, LenientConversionsOfNumbersAndStrings) {
    // Worked rows: "12.7" truncates to 12, and -3.9 truncates toward zero to -3. "  -0012abc"
    // skips leading spaces and ignores the trailing letters to give -12. "1e3" is 1 as an integer
    // but 1000 as a double. ".5" is false as a bool although its double is 0.5. "YES" and "true"
    // are true with a numeric value of 0. "99999999999" clamps to INT_MAX for int but stays exact
    // as a long long, while 1e30 clamps both. Null, date and array give zero, false and an empty
    // string.
    const Conversion cases[] = {
        {Value("12.7"), 12, 12, 12.7, true, "12.7"},
        {Value(3.9), 3, 3, 3.9, true, "3.9"},
        {Value(-3.9), -3, -3, -3.9, true, "-3.9"},
        {Value(2.0), 2, 2, 2.0, true, "2"},
        {Value(0.5), 0, 0, 0.5, true, "0.5"},
        {Value(42), 42, 42, 42.0, true, "42"},
        {Value(true), 1, 1, 1.0, true, "1"},
        {Value(false), 0, 0, 0.0, false, "0"},
        {Value("  -0012abc"), -12, -12, -12.0, true, "  -0012abc"},
        {Value("1e3"), 1, 1, 1000.0, true, "1e3"},
        {Value(".5"), 0, 0, 0.5, false, ".5"},
        {Value("abc"), 0, 0, 0.0, false, "abc"},
        {Value("YES"), 0, 0, 0.0, true, "YES"},
        {Value("true"), 0, 0, 0.0, true, "true"},
        {Value("no"), 0, 0, 0.0, false, "no"},
        {Value("000"), 0, 0, 0.0, false, "000"},
        {Value("99999999999"), 2147483647, 99999999999LL, 99999999999.0, true, "99999999999"},
        {Value(1e30), 2147483647, 9223372036854775807LL, 1e30, true, "1e+30"},
        {Value(), 0, 0, 0.0, false, ""},
        {Value::date(100), 0, 0, 0.0, false, ""},
        {Value::array(), 0, 0, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        // The description labels the failing row, since the loop itself gives no index.
        SCOPED_TRACE(c.v.description());
        EXPECT_EQ(c.v.intValue(), c.i);
        EXPECT_EQ(c.v.longLongValue(), c.ll);
        EXPECT_DOUBLE_EQ(c.v.doubleValue(), c.d);
        EXPECT_FLOAT_EQ(c.v.floatValue(), (float)c.d);
        EXPECT_EQ(c.v.boolValue(), c.b);
        EXPECT_EQ(c.v.stringValue(), c.s);
    }
    // NaN must convert to 0 rather than go through an undefined float-to-int cast.
    EXPECT_EQ(Value(std::nan("")).intValue(), 0);
}

TEST(Value, CopiesAreIndependent) {
    Value a = Value::dictionary();
    a.set("list", Value(Value::Array{1, 2, 3}));
    a.set("name", "x");
    // Each change below goes through b, a copy taken from b, or b's mutable dictionary, and a must
    // see none of them.
    Value b = a;
    b.set("name", "y");
    Value list = b["list"];
    list.append(4);
    b.set("list", list);
    // mutableDictionary edits b's own map in place; a still reads 1 at index 0, so the copy did
    // not share the nested array.
    b.mutableDictionary()["list"].at(0) = Value("changed");

    EXPECT_EQ(a["name"].stringValue(), "x");
    EXPECT_EQ(a["list"].count(), 3u);
    EXPECT_EQ(a["list"][0].intValue(), 1);
    EXPECT_EQ(b["list"].count(), 4u);
    EXPECT_EQ(b["list"][0].stringValue(), "changed");
    EXPECT_NE(a, b);
}

TEST(Value, EqualityAndAccessors) {
    // Numbers compare by value whatever their kind, and a bool compares as 0 or 1. A string "1"
    // and a date of 5 are never equal to a number.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value::date(5), Value(5.0));
    // Dictionary equality ignores key order and treats nullptr as the same null as Value(), while
    // 1 and 1.0 still match.
    EXPECT_EQ(Value({{"a", 1}, {"b", Value::Array{"x", Value()}}}),
              Value({{"b", Value::Array{"x", nullptr}}, {"a", 1.0}}));
    EXPECT_EQ(Value(Value::Bytes{1, 2}), Value(Value::Bytes{1, 2}));

    Value v;
    EXPECT_TRUE(v["missing"].isNull());
    EXPECT_TRUE(v[7].isNull());
    // Appending to a null first turns it into an array. Inserting at 99 past the end appends, and
    // removeAt(42) does nothing, so 3 elements drop to 2.
    v.append(1);  // a null turns into an array
    v.insert(0, "first");
    v.insert(99, "last");
    ASSERT_EQ(v.count(), 3u);
    EXPECT_EQ(v[0].stringValue(), "first");
    EXPECT_EQ(v[2].stringValue(), "last");
    v.removeAt(1);
    v.removeAt(42);
    EXPECT_EQ(v.count(), 2u);

    Value d{{"k", 1}};
    EXPECT_TRUE(d.hasKey("k"));
    d.remove("k");
    d.remove("none");
    EXPECT_FALSE(d.hasKey("k"));
    EXPECT_TRUE(d.isDictionary());
    // A null C string gives a Null value rather than an empty string.
    EXPECT_EQ(Value((const char*)nullptr).type(), Value::Type::Null);
}

TEST(StringWithFormat, UsesTheCLocaleWhateverTheProcessLocale) {
    // A comma locale is rarely installed; when it is, it must not leak into readouts.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    // A missing de_DE locale makes this a plain C-locale check; the old locale is restored only if
    // it was changed.
    bool comma = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // 72.25 is exact in binary, so the expected "72.2" rests on the tie being rounded to even and
    // not on a decimal comma.
    EXPECT_EQ(stringWithFormat("%.1f dB", 72.25), "72.2 dB");
    EXPECT_EQ(Value(1.5).stringValue(), "1.5");
    EXPECT_DOUBLE_EQ(Value("1.5").doubleValue(), 1.5);
    if (comma) setlocale(LC_NUMERIC, saved.c_str());

    // A 1000-character argument checks that long output comes back whole and not cut short.
    std::string longText(1000, 'x');
    EXPECT_EQ(stringWithFormat("%s-%d", longText.c_str(), 7), longText + "-7");

    std::string results[4];
    std::thread threads[4];
    // Four threads format at once, 200 times each; every slot must end up holding its own i.50.
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([i, &results] {
            for (int k = 0; k < 200; ++k) results[i] = stringWithFormat("%.2f", i + 0.5);
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], stringWithFormat("%d.50", i));
}

} // namespace
