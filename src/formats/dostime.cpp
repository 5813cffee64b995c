#include "formats/dostime.h"

#include <ctime>

namespace orvane {

std::uint32_t UnixToDosTime(std::int64_t seconds, DosSeconds rounding) {
    // Values far outside the DOS range need no calendar: clamp them first, so
    // that localtime never sees a year it cannot represent and the rounding
    // below cannot overflow.
    constexpr std::int64_t kFar = std::int64_t(1) << 40;
    if (seconds < -kFar) return kEarliestDosDateTime;
    if (seconds > kFar) return kLatestDosDateTime;
    if (rounding == DosSeconds::RoundUp) seconds += seconds & 1;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return kEarliestDosDateTime;
    const int year = tm.tm_year + 1900;
    if (year < 1980) return kEarliestDosDateTime;
    if (year > 2107) return kLatestDosDateTime;
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const auto time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return (date << 16) | time;
}

std::int64_t DosTimeToUnix(std::uint32_t dosDateTime) {
    const DosFields f = SplitDosDateTime(dosDateTime);
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = (f.month < 1 ? 1 : f.month > 12 ? 12 : f.month) - 1;
    tm.tm_mday = f.day < 1 ? 1 : f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = -1;   // the zone's own rule for that date, not today's
    return static_cast<std::int64_t>(std::mktime(&tm));
}

void AppendDosDateTimeText(std::string& out, std::uint32_t dosDateTime) {
    const DosFields f = SplitDosDateTime(dosDateTime);
    auto two = [&out](int v) {
        out += static_cast<char>('0' + v / 10 % 10);
        out += static_cast<char>('0' + v % 10);
    };
    two(f.year / 100);
    two(f.year % 100);
    out += '-';
    two(f.month);
    out += '-';
    two(f.day);
    out += ' ';
    two(f.hour);
    out += ':';
    two(f.minute);
    out += ':';
    two(f.second);
}

std::string DosDateTimeText(std::uint32_t dosDateTime) {
    std::string out;
    AppendDosDateTimeText(out, dosDateTime);
    return out;
}

}  // namespace orvane
