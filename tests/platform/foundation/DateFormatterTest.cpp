/*
 * Checks that DateFormatter and NumberFormat give fixed texts whatever the process's time zone,
 * clock or locale. Each date test pins TZ through ZoneGuard, which restores the previous value
 * when it goes out of scope. The style test swaps the main RunLoop's clock for a ManualClock and
 * puts a SystemClock back at the end. The desktop-locale tests drive LC_ALL, LC_TIME and LANG
 * through testsupport::DesktopLocale. The number tests run under CommaLocale so that a
 * comma-decimal process locale, when one is installed, cannot leak into formatting or parsing.
 */
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/RunLoop.h"

#include "tests/support/CommaLocale.h"
#include "tests/support/DesktopLocale.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

// Sets TZ for one test (POSIX rules, so no time-zone database is needed).
class ZoneGuard {
public:
    // Records whether TZ existed and its value, so the destructor can restore it exactly. tzset
    // must follow setenv, or localtime keeps the rules it cached earlier.
    explicit ZoneGuard(const char* tz) {
        const char* old = std::getenv("TZ");
        mHad = old != nullptr;
        if (old) mOld = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (mHad)
            setenv("TZ", mOld.c_str(), 1);
        else
            unsetenv("TZ");
        // Without this tzset, later tests would keep this test's zone rules cached.
        tzset();
    }
private:
    // Tells an absent TZ apart from a set one, so the destructor unsets TZ instead of writing a
    // value back.
    bool mHad = false;
    std::string mOld;
};

// 2026-01-01 12:00:00 UTC, a Thursday.
constexpr double kNoon = 1767268800.0;

TEST(DateFormatter, PatternsTheApplicationUsesInLocalTime) {
    // POSIX rule: one hour east of UTC, and summer time (two hours) from the last Sunday of March
    // to the last Sunday of October at 03:00. kNoon therefore shows as 13:00.
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        double t;
        const char* pattern;
        const char* text;
    };
    // Worked cases: noon + 11:59:59 is 23:59:59 UTC, which is 00:59:59 local on the next day. 181
    // days on is 1 July, in summer time, so 14:00. At -0.5 s it is 23:59:59.5 UTC on the previous
    // day, so the fraction is floored, not cut toward zero. With "SS", 5.678 keeps only .67.
    const Case cases[] = {
        {kNoon + 0.123, "yyyy:MM:dd:HH:mm:ss.SSS", "2026:01:01:13:00:00.123"},
        {kNoon + 0.3, "yyyy:MM:dd:HH:mm:ss.SSS", "2026:01:01:13:00:00.300"},  // no binary rounding
        {kNoon + 0.9999, "yyyy:MM:dd:HH:mm:ss.SSS", "2026:01:01:13:00:00.999"},  // truncated
        {kNoon + 5.678, "yyyy-MM-dd HH:mm:ss.SS", "2026-01-01 13:00:05.67"},
        {kNoon + 11 * 3600 + 59 * 60 + 59, "HH:mm:ss", "00:59:59"},
        {kNoon + 181 * 86400, "HH:mm:ss", "14:00:00"},  // summer time
        {kNoon, "EEE, d MMM yy 'at' h:mm a Z", "Thu, 1 Jan 26 at 1:00 PM +0100"},
        {kNoon, "EEEE MMMM D '''quoted''' ZZZZZ", "Thursday January 1 'quoted' +01:00"},
        {-0.5, "yyyy-MM-dd HH:mm:ss.SSS", "1970-01-01 00:59:59.500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(DateFormatter(c.pattern).stringFromDate(c.t), c.text);
    }
    DateFormatter utc("HH:mm:ss");
    // UTC output ignores TZ, so noon shows 12:00:00 rather than 13:00:00.
    utc.setUTC(true);
    EXPECT_EQ(utc.stringFromDate(Value::date(kNoon)), "12:00:00");
}

TEST(DateFormatter, StylesAndTheClocksDate) {
    ZoneGuard zone("UTC0");
    // Starts the clock at 21:05 UTC on 1 January. stringFromNow reads the main RunLoop's clock, so
    // advance moves both formatters.
    auto clock = std::make_shared<ManualClock>(kNoon + 9 * 3600 + 5 * 60);
    RunLoop::main().setClock(clock);
    DateFormatter time;
    time.setTimeStyle(DateFormatter::Style::Short);
    DateFormatter date;
    date.setDateStyle(DateFormatter::Style::Full);
    EXPECT_EQ(time.stringFromNow(), "9:05 PM");
    EXPECT_EQ(date.stringFromNow(), "Thursday, January 1, 2026");
    // Three hours on is 00:05 on 2 January, so the time and the date change together.
    clock->advance(3 * 3600);
    EXPECT_EQ(time.stringFromNow(), "12:05 AM");
    EXPECT_EQ(date.stringFromNow(), "Friday, January 2, 2026");
    DateFormatter both;
    both.setDateStyle(DateFormatter::Style::Medium);
    both.setTimeStyle(DateFormatter::Style::Medium);
    EXPECT_EQ(both.stringFromDate(kNoon), "Jan 1, 2026, 12:00:00 PM");
    // Reached even when an EXPECT above fails, since EXPECT does not abort the test. Later tests
    // therefore see the real clock again.
    RunLoop::main().setClock(std::make_shared<SystemClock>());
}

// The photo's stamp writes its short time and full date as the desktop's locale does: LC_ALL over
// LC_TIME over LANG, an empty one counting as unset, with Qt's own data (no system locale is
// installed for these). The C and POSIX locales, and one Qt has no data for, keep the texts
// every other date has.
struct DesktopCase {
    const char* name;
    // std::nullopt leaves the variable unset. An empty string sets it empty, which the formatter
    // treats as unset.
    std::optional<std::string> lcAll, lcTime, lang;
    const char* time;
    const char* date;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the struct's
// bytes.
void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }

class DesktopDates : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopDates, FollowTheLocaleTheDesktopGives) {
    const DesktopCase& c = GetParam();
    ZoneGuard zone("UTC0");
    testsupport::DesktopLocale locale(c.lcAll, c.lcTime, c.lang);
    const DateFormatter::LocalTexts texts = DateFormatter::inDesktopLocale(kNoon);
    EXPECT_EQ(texts.shortTime, c.time);
    EXPECT_EQ(texts.fullDate, c.date);
}

const char* const kGermanDate = "Donnerstag, 1. Januar 2026";
const char* const kBritishDate = "Thursday, 1 January 2026";
const char* const kEnglishDate = "Thursday, January 1, 2026";

// The rows cover the order LC_ALL over LC_TIME over LANG, an empty LC_ALL falling through, a
// modifier suffix, and the C, POSIX and unknown locales giving the English texts.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopDates,
    ::testing::Values(DesktopCase{"german_lang", std::nullopt, std::nullopt, "de_DE.UTF-8", "12:00", kGermanDate},
                      DesktopCase{"british_lc_time_over_german_lang", std::nullopt, "en_GB.UTF-8", "de_DE.UTF-8", "12:00",
                                  kBritishDate},
                      DesktopCase{"german_lc_all_over_british_lc_time", "de_DE.UTF-8", "en_GB.UTF-8", "C", "12:00", kGermanDate},
                      DesktopCase{"empty_lc_all_counts_as_unset", "", "en_GB.UTF-8", std::nullopt, "12:00", kBritishDate},
                      DesktopCase{"german_with_a_modifier", std::nullopt, std::nullopt, "de_DE@euro", "12:00", kGermanDate},
                      DesktopCase{"american", std::nullopt, std::nullopt, "en_US.UTF-8", "12:00 PM", kEnglishDate},
                      DesktopCase{"c_over_german_lang", "C", std::nullopt, "de_DE.UTF-8", "12:00 PM", kEnglishDate},
                      DesktopCase{"c_utf8", "C.UTF-8", std::nullopt, std::nullopt, "12:00 PM", kEnglishDate},
                      DesktopCase{"posix_lc_time", std::nullopt, "POSIX", "de_DE.UTF-8", "12:00 PM", kEnglishDate},
                      DesktopCase{"nothing_set", std::nullopt, std::nullopt, std::nullopt, "12:00 PM", kEnglishDate},
                      DesktopCase{"unknown_locale", std::nullopt, std::nullopt, "xx_YY.UTF-8", "12:00 PM", kEnglishDate}),
    testsupport::nameFrom(&DesktopCase::name));

// Local time, as every other date: 20:05 UTC is 21:05 in Berlin, on the clock of a German desktop
// and of the C locale alike. A locale Qt knows nothing of is said in the log once, not each second.
TEST(DesktopDates, AreInLocalTimeAndAnUnknownLocaleIsLoggedOnce) {
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 20:05 UTC, which is 21:05 in this zone.
    const double evening = kNoon + 8 * 3600 + 5 * 60;
    testsupport::DesktopLocale locale("de_DE.UTF-8");
    EXPECT_EQ(DateFormatter::inDesktopLocale(evening).shortTime, "21:05");
    locale.set("C");
    EXPECT_EQ(DateFormatter::inDesktopLocale(evening).shortTime, "9:05 PM");
    // Cleared so the count below sees only what the unknown locale logs.
    Log::clear();
    locale.set("zz_QQ.UTF-8");
    // Three calls stand for repeated refreshes; the log must still name the locale only once.
    for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(DateFormatter::inDesktopLocale(evening).fullDate, kEnglishDate);
    const auto& lines = Log::lines();
    // On failure, the last log line is shown to explain the count.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("zz_QQ.UTF-8") != std::string::npos; }),
              1)
        << (lines.empty() ? "" : lines.back());
}

TEST(NumberFormat, CLocaleWhateverTheProcessLocale) {
    CommaLocale comma;
    EXPECT_EQ(NumberFormat::decimal(3.14159, 2), "3.14");
    // With zero decimals, -0.5 rounds to a signed zero, while shortest(-0.0) drops the sign.
    EXPECT_EQ(NumberFormat::decimal(-0.5, 0), "-0");
    EXPECT_EQ(NumberFormat::decimal(2, 3), "2.000");
    EXPECT_EQ(NumberFormat::shortest(0.1), "0.1");
    EXPECT_EQ(NumberFormat::shortest(2.0), "2");
    EXPECT_EQ(NumberFormat::shortest(-0.0), "0");
    EXPECT_EQ(NumberFormat::shortest(1e21), "1e+21");
    EXPECT_EQ(NumberFormat::integer(-42), "-42");
    EXPECT_EQ(NumberFormat::parse(" 2.5 "), 2.5);
    EXPECT_EQ(NumberFormat::parse("+1e3"), 1000.0);
    EXPECT_EQ(NumberFormat::parse("-.5"), -0.5);
    for (const char* bad : {"", " ", "2,5", "2.5x", "nan", "inf", "1e999", "--1", "+"})
        EXPECT_FALSE(NumberFormat::parse(bad)) << bad;
    // The test still passes without such a locale; the log line says the comma case went
    // unchecked.
    if (!comma.active()) GTEST_LOG_(INFO) << "no comma locale here; checked in the C locale only";
}

// Reading the number a text starts with, as sysfs files and version strings need, never "9,3".
TEST(NumberFormat, LeadingNumberIgnoresTheLocaleAndTheRest) {
    CommaLocale comma;
    size_t used = 0;
    // The second dot stops the number, so used is 3, the length of "9.3".
    EXPECT_EQ(NumberFormat::parseLeading("9.3.1", &used), 9.3);
    EXPECT_EQ(used, 3u);
    // Leading whitespace is skipped, and whatever follows the digits is ignored.
    EXPECT_EQ(NumberFormat::parseLeading("  0.000598\n"), 0.000598);
    EXPECT_EQ(NumberFormat::parseLeading("+2 Hz"), 2.0);
    EXPECT_EQ(NumberFormat::parseLeading("-1e-3,"), -0.001);
    EXPECT_EQ(NumberFormat::parseLeading("2,5"), 2.0);  // a comma ends the number, as in the C locale
    // Each fails because no valid finite number starts the text: leading spaces are skipped but
    // never enough, and overflow counts as failure.
    for (const char* bad : {"", "  ", "x1", ",5", "+-1", "nan", "inf", "1e999"})
        EXPECT_FALSE(NumberFormat::parseLeading(bad)) << bad;
}

} // namespace
