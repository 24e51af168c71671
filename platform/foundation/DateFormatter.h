#pragma once
// Dates as text, with the Unicode date patterns ("yyyy:MM:dd:HH:mm:ss.SSS", "HH:mm:ss",
// "yyyy-MM-dd HH:mm:ss.SS") or date and time styles, in the local time zone (the TZ
// environment) unless told to use UTC. Dates are seconds since 1970, as the Clock gives them.
// Names of months and days and the styles are English (United States); digits are ASCII
// (the photo's stamp alone follows the desktop's locale: inDesktopLocale).
//
// Pattern letters: y yy yyyy, M MM MMM MMMM, d dd, D, E EEE EEEE, a, H HH, h hh, K k,
// m mm, s ss, S... (fractions, truncated), Z (+0100), ZZZZZ (+01:00), z (the zone's short
// name). Text in single quotes is literal ('' is a quote); other non-letters are literal.
#include <string>
#include "platform/foundation/Value.h"

class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    DateFormatter() = default;
    explicit DateFormatter(std::string pattern) : mPattern(std::move(pattern)) {}

    // A pattern replaces the styles; setting a style clears the pattern.
    void setDateFormat(const std::string& pattern) { mPattern = pattern; }
    const std::string& dateFormat() const { return mPattern; }
    void setDateStyle(Style s);
    void setTimeStyle(Style s);
    void setUTC(bool utc) { mUTC = utc; }

    std::string stringFromDate(double secondsSince1970) const;
    std::string stringFromDate(const Value& date) const { return stringFromDate(date.dateValue()); }
    // The current date of the main run loop's clock.
    std::string stringFromNow() const;

    // One-off formatting with a pattern.
    static std::string format(double secondsSince1970, const std::string& pattern, bool utc = false);

    // The short time and the full date in local time as the desktop's locale writes them, for the
    // photo's stamp alone: the locale is LC_ALL, else LC_TIME, else LANG (read at each call, in
    // the order Qt reads them), with Qt's own locale data, so no system locale need be installed.
    // The C or POSIX locale, or one Qt has no data for (logged once), gives the short time and full
    // date styles above. Every other date keeps its fixed format.
    struct LocalTexts {
        std::string shortTime, fullDate;
    };
    static LocalTexts inDesktopLocale(double secondsSince1970);

private:
    std::string mPattern;
    Style mDateStyle = Style::None;
    Style mTimeStyle = Style::None;
    bool mUTC = false;
    std::string effectivePattern() const;
};
