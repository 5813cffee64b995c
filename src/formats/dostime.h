// DOS date and time: one 32-bit value, the DOS date in the high 16 bits
// (years since 1980 in 9-15, month in 5-8, day in 0-4) and the DOS time in
// the low 16 bits (hour in 11-15, minute in 5-10, seconds / 2 in 0-4), as
// archives store it. The value carries no time zone: it is local time.
//
// Every conversion between it and Unix time is here, so that a reader, a
// writer and the dialogs all agree on the clamp, the rounding and the zone.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

inline constexpr std::uint32_t kEarliestDosDateTime = 0x00210000u;   // 1980-01-01 00:00:00
inline constexpr std::uint32_t kLatestDosDateTime = 0xFF9FBF7Du;     // 2107-12-31 23:59:58

// How an odd second reaches the two-second steps of a DOS time.
enum class DosSeconds {
    // Up to the next even second: what archives store, so that a DOS time is
    // never earlier than the file's own (an "update" then never takes an
    // unchanged file for a newer one).
    RoundUp,
    // Down to the even second before: the clock time as shown, where the
    // value is only displayed and never compared with a stored one.
    Truncate,
};

// A Unix time as a local DOS date and time. Times before 1980 give
// 1 January 1980 00:00:00, times after 2107 the last moment DOS can hold;
// a time the system cannot convert to a calendar date gives the earliest.
std::uint32_t UnixToDosTime(std::int64_t seconds, DosSeconds rounding = DosSeconds::RoundUp);

// A local DOS date and time as a Unix time. A month outside 1..12 and a day
// of 0 (damaged or blank fields) are brought into range, so that every value
// names a real moment; the system's calendar settles a day past the end of
// its month (31 February is 3 March) and a missing or doubled hour at a
// change of daylight saving time.
std::int64_t DosTimeToUnix(std::uint32_t dosDateTime);

// The fields of a DOS date and time as stored, without any correction.
struct DosFields {
    int year;     // 1980..2107
    int month;    // 0..15 as stored; 1..12 when valid
    int day;      // 0..31 as stored
    int hour;     // 0..31 as stored
    int minute;   // 0..63 as stored
    int second;   // 0..62, always even
};
constexpr DosFields SplitDosDateTime(std::uint32_t dosDateTime) {
    const unsigned date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
    return {static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
            static_cast<int>(date & 31),          static_cast<int>(time >> 11),
            static_cast<int>((time >> 5) & 63),   static_cast<int>((time & 31) * 2)};
}

// The value as "YYYY-MM-DD HH:MM:SS", fields as stored (a damaged month
// shows as it is), appended to `out`: the text form of the command line and
// its logs, the same in every locale.
void AppendDosDateTimeText(std::string& out, std::uint32_t dosDateTime);
std::string DosDateTimeText(std::uint32_t dosDateTime);

}  // namespace orvane
