/*
 * Turns seconds since 1970 into text. format splits the seconds into whole seconds and
 * microseconds, breaks them down with localtime_r or gmtime_r, then walks the pattern: quoted and
 * non-letter text is copied, and each run of one letter goes to field. The date and time styles
 * become a pattern through stylePattern, and a pattern set on the formatter takes their place.
 * inDesktopLocale instead has Qt write the time and date for the locale named in the environment,
 * and falls back to the fixed styles when that locale comes out as Qt's C language.
 */
#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Zero-pads the magnitude to `width` digits and puts the sign in front, so padded(-5, 3) gives
// "-005". Longer numbers are never cut: padded(2024, 2) gives "2024".
std::string padded(long long v, int width) {
    bool neg = v < 0;
    std::string digits = std::to_string(neg ? -v : v);
    if ((int)digits.size() < width) digits.insert(0, (size_t)width - digits.size(), '0');
    return neg ? "-" + digits : digits;
}

// Hours and minutes of a UTC offset given in seconds: 19800 gives "+0530", or "+05:30" with the
// colon. A zero offset gets '+'.
std::string offsetText(long gmtoff, bool colon) {
    char sign = gmtoff < 0 ? '-' : '+';
    long a = gmtoff < 0 ? -gmtoff : gmtoff;
    return std::string(1, sign) + padded(a / 3600, 2) + (colon ? ":" : "") + padded((a / 60) % 60, 2);
}

// One run of a pattern letter.
std::string field(char c, int n, const struct tm& t, long long micros) {
    switch (c) {
    case 'y': {
        long long y = t.tm_year + 1900LL;
        // yy keeps the last two digits even for negative years, since ((y % 100) + 100) % 100 maps
        // -5 to 95. Any other count pads the full year to n digits, so y gives "2024" and yyyyy
        // gives "02024".
        return n == 2 ? padded(((y % 100) + 100) % 100, 2) : padded(y, n);
    }
    case 'M':
    case 'L':
        // Four or more letters give the full month name, three its first three letters, and one or
        // two the month number 1 to 12.
        if (n >= 4) return kMonths[t.tm_mon];
        if (n == 3) return std::string(kMonths[t.tm_mon]).substr(0, 3);
        return padded(t.tm_mon + 1, n);
    case 'd': return padded(t.tm_mday, n);
    case 'D': return padded(t.tm_yday + 1, n);
    case 'E':
    case 'c':
    case 'e':
        if (n >= 4) return kDays[t.tm_wday];
        // With c or e, one or two letters give the weekday number with Sunday as 1. E below four
        // letters, and c or e with three, give the three-letter name.
        if ((c == 'c' || c == 'e') && n <= 2) return padded(t.tm_wday + 1, n);
        return std::string(kDays[t.tm_wday]).substr(0, 3);
    case 'a': return t.tm_hour < 12 ? "AM" : "PM";
    case 'H': return padded(t.tm_hour, n);
    // k counts 1 to 24 (midnight is 24), K counts 0 to 11, and h counts 1 to 12 (midnight and noon
    // are 12).
    case 'k': return padded(t.tm_hour == 0 ? 24 : t.tm_hour, n);
    case 'K': return padded(t.tm_hour % 12, n);
    case 'h': return padded(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, n);
    case 'm': return padded(t.tm_min, n);
    case 's': return padded(t.tm_sec, n);
    case 'S': {  // fractions of a second, truncated to n digits
        std::string us = padded(micros, 6);
        // Microseconds are padded to six digits and then cut, so 0.045 s gives "045000" and SS
        // gives "04". Past six letters, zeros are appended.
        if (n <= 6) return us.substr(0, (size_t)n);
        return us + std::string((size_t)n - 6, '0');
    }
    case 'Z':
        if (n == 5) return offsetText(t.tm_gmtoff, true);
        if (n == 4) return "GMT" + offsetText(t.tm_gmtoff, true);
        return offsetText(t.tm_gmtoff, false);
    case 'x':
    case 'X': return offsetText(t.tm_gmtoff, n >= 3);
    case 'z':
    case 'v':
    // The C library's zone abbreviation when tm_zone is set, else the offset as "+0100".
    case 'V': return t.tm_zone ? t.tm_zone : offsetText(t.tm_gmtoff, false);
    case 'G': return t.tm_year + 1900 > 0 ? "AD" : "BC";
    // An unknown letter is written as itself, repeated as often as it appeared.
    default: return std::string((size_t)n, c);
    }
}

// Long and Full dates join the time with a quoted " at ", and shorter ones with a comma, so a
// Medium date and Short time give "MMM d, y, h:mm a". The test date >= S::Long relies on the
// enum's declared order.
std::string stylePattern(DateFormatter::Style date, DateFormatter::Style time) {
    using S = DateFormatter::Style;
    std::string d, t;
    switch (date) {
    case S::None: break;
    case S::Short: d = "M/d/yy"; break;
    case S::Medium: d = "MMM d, y"; break;
    case S::Long: d = "MMMM d, y"; break;
    case S::Full: d = "EEEE, MMMM d, y"; break;
    }
    switch (time) {
    case S::None: break;
    case S::Short: t = "h:mm a"; break;
    case S::Medium: t = "h:mm:ss a"; break;
    case S::Long:
    case S::Full: t = "h:mm:ss a z"; break;
    }
    if (d.empty()) return t;
    if (t.empty()) return d;
    return d + (date >= S::Long ? " 'at' " : ", ") + t;
}

// The locale the desktop gives for times and dates, as POSIX orders the variables; empty ones
// count as unset.
std::string desktopTimeLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "C";
}

bool isCLocale(const std::string& name) {
    // "C", "POSIX" and any name starting "C." or "C@" count as the C locale. rfind(x, 0) == 0 is a
    // prefix test.
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

} // namespace

DateFormatter::LocalTexts DateFormatter::inDesktopLocale(double secondsSince1970) {
    const std::string name = desktopTimeLocale();
    // C-like names go straight to QLocale::c(). A name Qt has no data for also comes back with the
    // C language, and the next check catches both cases.
    const QLocale locale = isCLocale(name) ? QLocale::c() : QLocale(QString::fromLatin1(name.c_str()));
    if (locale.language() == QLocale::C) {
        if (!isCLocale(name)) {
            // The static name under its mutex logs once per distinct locale name across threads.
            // Switching back and forth between two names logs each switch.
            static std::mutex lock;
            static std::string told;
            std::lock_guard<std::mutex> hold(lock);
            if (told != name) {
                told = name;
                Log::info("DateFormatter: no date names for the locale " + Log::quoted(name) +
                          "; the photo's time and date are written as in the C locale");
            }
        }
        // format defaults to local time here, as the Qt branch below also uses local time.
        return {format(secondsSince1970, stylePattern(Style::None, Style::Short)),
                format(secondsSince1970, stylePattern(Style::Full, Style::None))};
    }
    // NaN or infinity becomes 1970. floor keeps times before 1970 in the right second: -0.5 gives
    // -1.
    if (!std::isfinite(secondsSince1970)) secondsSince1970 = 0;
    // Local time as every other date has it (TZ), not Qt's own idea of the zone.
    const time_t secs = (time_t)std::floor(secondsSince1970);
    struct tm t {};
    tzset();
    // When the conversion fails, both texts come back empty.
    if (!localtime_r(&secs, &t)) return {};
    const QDate date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    // tm_sec can reach 60 in a leap second, which QTime does not accept.
    const QTime time(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
    return {locale.toString(time, QLocale::ShortFormat).toStdString(),
            locale.toString(date, QLocale::LongFormat).toStdString()};
}

void DateFormatter::setDateStyle(Style s) {
    mDateStyle = s;
    // With the pattern empty, effectivePattern falls back to the two styles.
    mPattern.clear();
}

void DateFormatter::setTimeStyle(Style s) {
    mTimeStyle = s;
    mPattern.clear();
}

std::string DateFormatter::effectivePattern() const {
    return mPattern.empty() ? stylePattern(mDateStyle, mTimeStyle) : mPattern;
}

std::string DateFormatter::stringFromDate(double secondsSince1970) const {
    return format(secondsSince1970, effectivePattern(), mUTC);
}

std::string DateFormatter::stringFromNow() const { return stringFromDate(RunLoop::main().now()); }

std::string DateFormatter::format(double secondsSince1970, const std::string& pattern, bool utc) {
    if (!std::isfinite(secondsSince1970)) secondsSince1970 = 0;
    // Whole microseconds first, so 0.3 s does not print as "299" through binary rounding.
    double us = std::round(secondsSince1970 * 1e6);
    // floor rounds toward negative infinity, so the microseconds stay non-negative: -1.25 s gives
    // whole -2 and micros 750000.
    double whole = std::floor(us / 1e6);
    long long micros = (long long)(us - whole * 1e6);
    // These clamps only absorb rounding residue, keeping 'S' within six digits.
    if (micros < 0) micros = 0;
    if (micros > 999999) micros = 999999;
    time_t secs = (time_t)whole;
    struct tm t {};
    if (!utc) tzset();  // localtime_r alone does not notice a changed TZ
    if (utc ? !gmtime_r(&secs, &t) : !localtime_r(&secs, &t)) return {};

    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        // '' outside quotes gives one quote. Otherwise the text up to the closing quote is copied,
        // with '' inside giving a quote. An unclosed quote copies the rest of the pattern.
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            size_t j = i + 1;
            for (; j < pattern.size(); ++j) {
                if (pattern[j] != '\'') {
                    out += pattern[j];
                } else if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                    out += '\'';
                    ++j;
                } else {
                    break;
                }
            }
            // Skips the closing quote. At the end of the pattern j equals its size, so i passes
            // the end and the loop stops.
            i = j + 1;
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            size_t j = i;
            while (j < pattern.size() && pattern[j] == c) ++j;
            out += field(c, (int)(j - i), t, micros);
            i = j;
            continue;
        }
        // Digits, punctuation, spaces and any byte that is not an ASCII letter are copied as they
        // are.
        out += c;
        ++i;
    }
    return out;
}
