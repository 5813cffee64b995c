// Number, date and time conventions: the user's locale (LC_NUMERIC and
// LC_TIME), each value overridden by win.ini [Intl] when that key is there.
//
// The list view shows dates as three two-digit fields in the user's order
// with one separator character, and times as hours (0-23) and minutes; the
// thousands separator groups sizes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class DateOrder : std::uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };

struct IntlSettings {
    std::string thousands = ",";   // one character (UTF-8), may be empty: no grouping
    std::string decimal = ".";
    std::string dateSeparator = "/";   // one character
    DateOrder dateOrder = DateOrder::MonthDayYear;
    std::string timeSeparator = ":";   // one character
    bool hours24 = true;               // iTime 1
    bool hourLeadingZero = true;       // iTLZero 1
    std::string am = "AM";             // s1159
    std::string pm = "PM";             // s2359
};

// The settings in use, read on first use.
const IntlSettings& Intl();
// Reads them again (at start-up, and when win.ini has changed).
void ReloadIntl();

// What the locale alone gives, from its formats: `dateFormat` and
// `timeFormat` are strftime formats as nl_langinfo(D_FMT/T_FMT) returns them.
// An empty thousands separator stays empty. Used by Intl(), and by tests.
IntlSettings IntlFromLocaleFormats(std::string_view dateFormat, std::string_view timeFormat,
                                   std::string_view thousands, std::string_view decimal, std::string_view am,
                                   std::string_view pm);
// The date order a short-date picture ("dd.MM.yyyy", "yy/mm/dd") gives: the
// first "d", "m" and "y" in it, without regard to case; month-day-year
// when one of them is missing.
DateOrder DateOrderFromPicture(std::string_view picture);

// The first UTF-8 character of a text ("" for an empty text).
std::string FirstCharacter(std::string_view text);

// A DOS date and time value (date in the high 16 bits, time in the low 16).
// Years show as two digits, also from 2000 on ("01/01/00").
std::string FormatDosDate(std::uint32_t dosDateTime, const IntlSettings& intl = Intl());
std::string FormatDosTime(std::uint32_t dosDateTime, const IntlSettings& intl = Intl());

}  // namespace orvane
