/*
 * Checks how dates, times and number grouping follow the regional settings. The early tests are
 * tables: locale format strings or a date picture go in, and an order, separators or a 24-hour
 * flag must come out. The middle tests hand packed DOS values and settings straight to the
 * formatters, so they depend on no environment. The last test goes the whole way, from the C
 * locale and the keys of win.ini through ReloadIntl to the formatters called without a settings
 * argument. Those read the shared settings, so each change there is followed by a reload before
 * anything is formatted.
 */
#include "platform/intl.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/misc.h"
#include "platform/profile.h"
#include "support/testdata.h"

namespace orvane {
namespace {

using testing::TempDir;

// A DOS date and time value.
constexpr std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0) {
    // The date takes the upper 16 bits and the time the lower 16; the seconds field stays 0.
    // Dos(1980, 1, 1) is (1 << 21) | (1 << 16), or 0x00210000. The year must be 1980 to 2107,
    // since the offset is unsigned and has seven bits.
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5);
}

TEST(Intl, LocaleFormatsGiveOrderAndSeparators) {
    struct Case {
        const char* name;
        const char* dateFormat;
        const char* timeFormat;
        const char* thousands;
        DateOrder order;
        const char* dateSep;
        const char* timeSep;
        bool hours24;
    };
    const Case cases[] = {
        {"en_US", "%m/%d/%Y", "%r", ",", DateOrder::MonthDayYear, "/", ":", false},
        {"de_DE", "%d.%m.%Y", "%T", ".", DateOrder::DayMonthYear, ".", ":", true},
        {"sv_SE", "%Y-%m-%d", "%H:%M:%S", "\xc2\xa0", DateOrder::YearMonthDay, "-", ":", true},
        {"fi_FI", "%d.%m.%Y", "%H.%M.%S", "\xc2\xa0", DateOrder::DayMonthYear, ".", ".", true},
        {"en_GB", "%d/%m/%y", "%T", ",", DateOrder::DayMonthYear, "/", ":", true},
        {"C", "%D", "%T", "", DateOrder::MonthDayYear, "/", ":", true},
        {"ISO", "%F", "%R", "", DateOrder::YearMonthDay, "-", ":", true},
        {"modifiers", "%-d.%-m.%Ey", "%-I:%M %p", "'", DateOrder::DayMonthYear, ".", ":", false},
        // A word between the fields cannot separate three numbers.
        {"ja_JP", "%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", "%H\xe6\x99\x82%M\xe5\x88\x86", "",
         DateOrder::YearMonthDay, "/", ":", true},
    };
    for (const Case& c : cases) {
        IntlSettings s = IntlFromLocaleFormats(c.dateFormat, c.timeFormat, c.thousands, ".", "AM", "PM");
        EXPECT_EQ(s.dateOrder, c.order) << c.name;
        EXPECT_EQ(s.dateSeparator, c.dateSep) << c.name;
        EXPECT_EQ(s.timeSeparator, c.timeSep) << c.name;
        EXPECT_EQ(s.hours24, c.hours24) << c.name;
        EXPECT_EQ(s.thousands, c.thousands) << c.name;
    }
}

TEST(Intl, ShortDatePictureOrder) {
    struct Case { const char* picture; DateOrder order; };
    const Case cases[] = {
        {"M/d/yy", DateOrder::MonthDayYear}, {"dd.MM.yyyy", DateOrder::DayMonthYear},
        {"yyyy-MM-dd", DateOrder::YearMonthDay}, {"YY/MM/DD", DateOrder::YearMonthDay},
        {"d/M", DateOrder::MonthDayYear},   // no year: the default order
        {"", DateOrder::MonthDayYear},
    };
    // Letters count in either case. Without a year the sequence of the others is not used: "d/M"
    // has the day first and still gives month, day, year.
    for (const Case& c : cases) EXPECT_EQ(DateOrderFromPicture(c.picture), c.order) << c.picture;
}

TEST(Intl, DatesShowTwoDigitYearsAlsoFrom2000) {
    IntlSettings mdy;
    IntlSettings dmy;
    dmy.dateOrder = DateOrder::DayMonthYear;
    dmy.dateSeparator = ".";
    IntlSettings ymd;
    ymd.dateOrder = DateOrder::YearMonthDay;
    ymd.dateSeparator = "-";
    struct Case { std::uint32_t when; const IntlSettings* intl; const char* text; };
    const Case cases[] = {
        {Dos(2000, 1, 1), &mdy, "01/01/00"},   {Dos(1999, 12, 31), &mdy, "12/31/99"},
        {Dos(1980, 1, 1), &mdy, "01/01/80"},   {Dos(2107, 12, 31), &mdy, "12/31/07"},
        {Dos(2026, 3, 15), &dmy, "15.03.26"},  {Dos(2026, 3, 15), &ymd, "26-03-15"},
        // No date stored (0), or a day or month of 0 or a month past 12:
        // the nearest valid date, never a 0 month or day.
        {0, &mdy, "01/01/80"},                 {0, &ymd, "80-01-01"},
        {0x0000FFFFu, &dmy, "01.01.80"},       {Dos(1995, 6, 1) & ~(31u << 16), &mdy, "06/01/95"},
        {(15u << 25) | (15u << 21) | (10u << 16), &mdy, "12/10/95"},
    };
    // Out-of-range fields are clamped one by one: month 15 of 1995 becomes 12 while its day 10
    // stays. 0x0000FFFF has time bits alone, so its date half is 0 and reads as the first day of
    // 1980. The year 2107 is the largest offset, 127, and shows as 07.
    for (const Case& c : cases) EXPECT_EQ(FormatDosDate(c.when, *c.intl), c.text);
}

TEST(Intl, TimesShowHoursAndMinutes) {
    IntlSettings s;
    EXPECT_EQ(FormatDosTime(Dos(2000, 1, 1, 0, 0), s), "00:00");
    EXPECT_EQ(FormatDosTime(Dos(2000, 1, 1, 23, 59), s), "23:59");
    s.timeSeparator = ".";
    EXPECT_EQ(FormatDosTime(Dos(2000, 1, 1, 7, 5), s), "07.05");
}

TEST(Intl, FirstCharacterIsOneUtf8Character) {
    EXPECT_EQ(FirstCharacter(""), "");
    EXPECT_EQ(FirstCharacter(",."), ",");
    EXPECT_EQ(FirstCharacter("\xe2\x80\xaf" "x"), "\xe2\x80\xaf");
    // The lead byte 0xE2 announces three bytes and just two are there, so the result must not run
    // past the end of the text.
    EXPECT_EQ(FirstCharacter("\xe2\x80"), "\xe2") << "a cut sequence gives its first byte";
}

TEST(Intl, WinIniIntlOverridesTheLocale) {
    TempDir tmp;
    setenv("LC_ALL", "C", 1);
    ReloadIntl();
    // The table above passes an empty separator through unchanged; the comma for the C locale
    // comes in on the way to the shared settings.
    EXPECT_EQ(Intl().thousands, ",") << "the C locale groups with a comma";
    EXPECT_EQ(FormatDosDate(Dos(2026, 3, 15)), "03/15/26");

    ASSERT_TRUE(WriteProfileString("win.ini", "Intl", "sShortDate", "yyyy-MM-dd"));
    ASSERT_TRUE(WriteProfileString("win.ini", "Intl", "sDate", "-"));
    ASSERT_TRUE(WriteProfileString("win.ini", "Intl", "sTime", "."));
    // An empty value is a setting of its own and must not be taken for a missing key, which would
    // bring the comma back.
    ASSERT_TRUE(WriteProfileString("win.ini", "Intl", "sThousand", ""));
    ReloadIntl();
    EXPECT_EQ(FormatDosDate(Dos(2026, 3, 15)), "26-03-15");
    EXPECT_EQ(FormatDosTime(Dos(2026, 3, 15, 14, 30)), "14.30");
    EXPECT_EQ(FormatNumber(1234567), "1234567") << "an empty sThousand turns grouping off";

    // The older iDate key gives the order when there is no picture.
    ASSERT_TRUE(DeleteProfileKey("win.ini", "Intl", "sShortDate"));
    // The value 1 puts the day first. sDate is still "-" from above, so the same date now reads
    // 15-03-26.
    ASSERT_TRUE(WriteProfileString("win.ini", "Intl", "iDate", "1"));
    ReloadIntl();
    EXPECT_EQ(FormatDosDate(Dos(2026, 3, 15)), "15-03-26");
}

}  // namespace
}  // namespace orvane
