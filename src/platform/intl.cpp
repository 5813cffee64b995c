#include "platform/intl.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "formats/dostime.h"
#include "platform/profile.h"

namespace orvane {
namespace {

constexpr std::string_view kWinIni = "win.ini";
constexpr std::string_view kIntl = "Intl";

std::optional<IntlSettings>& Cached() {
    static std::optional<IntlSettings> cached;
    return cached;
}

// A win.ini [Intl] value, or nothing when the key is absent (an empty value
// is a value: an empty "sThousand" switches grouping off).
std::optional<std::string> IntlValue(std::string_view key) {
    static constexpr std::string_view kAbsent = "\x01";
    std::string v = GetProfileString(kWinIni, kIntl, key, kAbsent);
    if (v == kAbsent) return std::nullopt;
    return v;
}

bool IsPlainSeparator(std::string_view c) {
    if (c.size() != 1) return false;
    unsigned char b = static_cast<unsigned char>(c[0]);
    return b == ' ' || (b > ' ' && b < 0x7F && !(b >= '0' && b <= '9') && !(b >= 'A' && b <= 'Z') &&
                        !(b >= 'a' && b <= 'z') && b != '%');
}

// Replaces the composite conversions by their parts so that one scan finds
// every field.
std::string ExpandComposites(std::string_view format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) { out += format[i]; continue; }
        char c = format[i + 1];
        if (c == 'D') out += "%m/%d/%y";
        else if (c == 'F') out += "%Y-%m-%d";
        else if (c == 'T') out += "%H:%M:%S";
        else if (c == 'R') out += "%H:%M";
        else if (c == 'r') out += "%I:%M:%S %p";
        else { out += '%'; out += c; }
        ++i;
    }
    return out;
}

struct Field {
    char conv;          // conversion letter
    std::size_t end;    // index just after it
};

// The conversions of a strftime format in order, modifiers skipped.
std::vector<Field> Fields(const std::string& f) {
    std::vector<Field> out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < f.size() && (f[j] == 'E' || f[j] == 'O' || f[j] == '-' || f[j] == '_' || f[j] == '0' ||
                                f[j] == '^' || f[j] == '#'))
            ++j;
        if (j >= f.size()) break;
        out.push_back({f[j], j + 1});
        i = j;
    }
    return out;
}

// The separator after a field: the literal character that follows it.
std::string SeparatorAfter(const std::string& f, std::size_t end) {
    if (end >= f.size() || f[end] == '%') return {};
    return FirstCharacter(std::string_view(f).substr(end));
}

IntlSettings FromLocale() {
    locale_t loc = ::newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) loc = ::newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (!loc) return IntlSettings{};
    IntlSettings s = IntlFromLocaleFormats(::nl_langinfo_l(D_FMT, loc), ::nl_langinfo_l(T_FMT, loc),
                                           ::nl_langinfo_l(THOUSEP, loc), ::nl_langinfo_l(RADIXCHAR, loc),
                                           ::nl_langinfo_l(AM_STR, loc), ::nl_langinfo_l(PM_STR, loc));
    // The C locale has no grouping because it has no user, not because the
    // user asked for none: it gets the conventional comma.
#ifdef _NL_LOCALE_NAME
    std::string_view name = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_NUMERIC), loc);
    if (name == "C" || name == "POSIX" || name.substr(0, 2) == "C.") s.thousands = ",";
#endif
    ::freelocale(loc);
    return s;
}

IntlSettings Load() {
    IntlSettings s = FromLocale();
    if (auto v = IntlValue("sThousand")) s.thousands = FirstCharacter(*v);
    if (auto v = IntlValue("sDecimal"); v && !v->empty()) s.decimal = FirstCharacter(*v);
    if (auto v = IntlValue("sDate"); v && !v->empty()) s.dateSeparator = FirstCharacter(*v);
    if (auto v = IntlValue("sShortDate"); v && !v->empty()) {
        s.dateOrder = DateOrderFromPicture(*v);
    } else if (auto d = IntlValue("iDate"); d && !d->empty()) {
        s.dateOrder = (*d)[0] == '1' ? DateOrder::DayMonthYear
                      : (*d)[0] == '2' ? DateOrder::YearMonthDay
                                       : DateOrder::MonthDayYear;
    }
    if (auto v = IntlValue("sTime"); v && !v->empty()) s.timeSeparator = FirstCharacter(*v);
    if (auto v = IntlValue("iTime"); v && !v->empty()) s.hours24 = (*v)[0] == '1';
    if (auto v = IntlValue("iTLZero"); v && !v->empty()) s.hourLeadingZero = (*v)[0] == '1';
    if (auto v = IntlValue("s1159")) s.am = *v;
    if (auto v = IntlValue("s2359")) s.pm = *v;
    return s;
}

// Every field of a DOS date or time is below 100.
std::string TwoDigits(unsigned n) {
    return {static_cast<char>('0' + (n / 10) % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string FirstCharacter(std::string_view text) {
    if (text.empty()) return {};
    unsigned char b = static_cast<unsigned char>(text[0]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (n > text.size()) n = 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) { n = 1; break; }
    return std::string(text.substr(0, n));
}

DateOrder DateOrderFromPicture(std::string_view picture) {
    std::size_t d = std::string_view::npos, m = d, y = d;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        char c = picture[i];
        if ((c == 'd' || c == 'D') && d == std::string_view::npos) d = i;
        if ((c == 'm' || c == 'M') && m == std::string_view::npos) m = i;
        if ((c == 'y' || c == 'Y') && y == std::string_view::npos) y = i;
    }
    if (d == std::string_view::npos || m == std::string_view::npos || y == std::string_view::npos)
        return DateOrder::MonthDayYear;
    if (y < m && m < d) return DateOrder::YearMonthDay;
    if (d < m) return DateOrder::DayMonthYear;
    return DateOrder::MonthDayYear;
}

IntlSettings IntlFromLocaleFormats(std::string_view dateFormat, std::string_view timeFormat,
                                   std::string_view thousands, std::string_view decimal, std::string_view am,
                                   std::string_view pm) {
    IntlSettings s;
    s.thousands = FirstCharacter(thousands);
    if (!decimal.empty()) s.decimal = FirstCharacter(decimal);

    const std::string df = ExpandComposites(dateFormat);
    int dayAt = -1, monthAt = -1, yearAt = -1, index = 0;
    std::string sep;
    for (const Field& f : Fields(df)) {
        bool isDay = f.conv == 'd' || f.conv == 'e';
        bool isMonth = f.conv == 'm' || f.conv == 'b' || f.conv == 'B' || f.conv == 'h';
        bool isYear = f.conv == 'y' || f.conv == 'Y' || f.conv == 'C' || f.conv == 'G' || f.conv == 'g';
        if (!isDay && !isMonth && !isYear) continue;
        if (isDay && dayAt < 0) dayAt = index;
        if (isMonth && monthAt < 0) monthAt = index;
        if (isYear && yearAt < 0) yearAt = index;
        if (index == 0) sep = SeparatorAfter(df, f.end);
        ++index;
    }
    if (dayAt >= 0 && monthAt >= 0 && yearAt >= 0) {
        if (yearAt < monthAt && monthAt < dayAt) s.dateOrder = DateOrder::YearMonthDay;
        else if (dayAt < monthAt) s.dateOrder = DateOrder::DayMonthYear;
        else s.dateOrder = DateOrder::MonthDayYear;
    }
    // A separator that is a word ("%Y年%m月%d日") cannot join three numbers.
    if (IsPlainSeparator(sep)) s.dateSeparator = sep;

    const std::string tf = ExpandComposites(timeFormat);
    for (const Field& f : Fields(tf)) {
        if (f.conv == 'H' || f.conv == 'k' || f.conv == 'I' || f.conv == 'l') {
            s.hours24 = f.conv == 'H' || f.conv == 'k';
            s.hourLeadingZero = f.conv == 'H' || f.conv == 'I';
            std::string tsep = SeparatorAfter(tf, f.end);
            if (IsPlainSeparator(tsep) && tsep != " ") s.timeSeparator = tsep;
            break;
        }
    }
    if (!am.empty()) s.am = std::string(am);
    if (!pm.empty()) s.pm = std::string(pm);
    return s;
}

const IntlSettings& Intl() {
    auto& c = Cached();
    if (!c) c = Load();
    return *c;
}

void ReloadIntl() { Cached() = Load(); }

std::string FormatDosDate(std::uint32_t dosDateTime, const IntlSettings& intl) {
    const DosFields f = SplitDosDateTime(dosDateTime);
    // A day or month of 0 (an archiver that stored no date writes 0) or a
    // month past 12 is no date: it shows as the nearest valid one, the
    // first day of 1980 for a stored 0.
    const auto day = static_cast<unsigned>(std::max(f.day, 1));
    const auto month = static_cast<unsigned>(std::clamp(f.month, 1, 12));
    const auto year = static_cast<unsigned>(f.year % 100);
    unsigned first = month, second = day, third = year;
    if (intl.dateOrder == DateOrder::DayMonthYear) { first = day; second = month; third = year; }
    if (intl.dateOrder == DateOrder::YearMonthDay) { first = year; second = month; third = day; }
    return TwoDigits(first) + intl.dateSeparator + TwoDigits(second) + intl.dateSeparator + TwoDigits(third);
}

std::string FormatDosTime(std::uint32_t dosDateTime, const IntlSettings& intl) {
    const DosFields f = SplitDosDateTime(dosDateTime);
    return TwoDigits(static_cast<unsigned>(f.hour)) + intl.timeSeparator +
           TwoDigits(static_cast<unsigned>(f.minute));
}

}  // namespace orvane
