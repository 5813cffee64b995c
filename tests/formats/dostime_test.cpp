// DOS date and time against Unix time, in fixed zones so that the results
// do not depend on the machine's.
#include "formats/dostime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace orvane {
namespace {

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneGuard() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    std::optional<std::string> saved_;
};

constexpr std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<std::uint32_t>(((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) |
                                      (minute << 5) | (second / 2));
}

constexpr std::int64_t kMid2024 = 1719750897;   // 2024-06-30 12:34:57 UTC

TEST(DosTime, FromUnixTimeInUtc) {
    ZoneGuard zone("UTC0");
    struct Case {
        std::int64_t seconds;
        std::uint32_t roundUp;
        std::uint32_t truncate;
        const char* what;
    };
    const Case cases[] = {
        {kMid2024, Dos(2024, 6, 30, 12, 34, 58), Dos(2024, 6, 30, 12, 34, 56), "an odd second"},
        {kMid2024 + 1, Dos(2024, 6, 30, 12, 34, 58), Dos(2024, 6, 30, 12, 34, 58), "an even second"},
        {kMid2024 + 2, Dos(2024, 6, 30, 12, 35, 0), Dos(2024, 6, 30, 12, 34, 58), "carries the minute"},
        {315532800, kEarliestDosDateTime, kEarliestDosDateTime, "1980-01-01 00:00:00"},
        {315532801, Dos(1980, 1, 1, 0, 0, 2), kEarliestDosDateTime, "one second into 1980"},
        {315532799, Dos(1980, 1, 1, 0, 0, 0), kEarliestDosDateTime, "the last second of 1979 rounds up"},
        {0, kEarliestDosDateTime, kEarliestDosDateTime, "1970"},
        {6307200, kEarliestDosDateTime, kEarliestDosDateTime, "1970-03-15: the whole date clamps"},
        {-1, kEarliestDosDateTime, kEarliestDosDateTime, "before 1970"},
        {4354819198, kLatestDosDateTime, kLatestDosDateTime, "2107-12-31 23:59:58"},
        {4354819199, kLatestDosDateTime, kLatestDosDateTime, "the last second of 2107"},
        {4354819200, kLatestDosDateTime, kLatestDosDateTime, "2108"},
        {std::numeric_limits<std::int64_t>::max(), kLatestDosDateTime, kLatestDosDateTime, "no overflow"},
        {std::numeric_limits<std::int64_t>::min(), kEarliestDosDateTime, kEarliestDosDateTime, "no overflow"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnixToDosTime(c.seconds), c.roundUp) << c.what;
        EXPECT_EQ(UnixToDosTime(c.seconds, DosSeconds::RoundUp), c.roundUp) << c.what;
        EXPECT_EQ(UnixToDosTime(c.seconds, DosSeconds::Truncate), c.truncate) << c.what;
    }
}

TEST(DosTime, IsLocalTime) {
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(UnixToDosTime(kMid2024), Dos(2024, 6, 30, 14, 34, 58)) << "summer: UTC+2";
    EXPECT_EQ(UnixToDosTime(kMid2024 - 181 * 86400), Dos(2024, 1, 1, 13, 34, 58)) << "winter: UTC+1";
    EXPECT_EQ(UnixToDosTime(315532800 - 3600), kEarliestDosDateTime) << "local midnight starting 1980";
    EXPECT_EQ(DosTimeToUnix(Dos(2024, 6, 30, 14, 34, 58)), kMid2024 + 1);
    EXPECT_EQ(DosTimeToUnix(Dos(2024, 1, 1, 13, 34, 58)), kMid2024 + 1 - 181 * 86400);
}

TEST(DosTime, BackToUnixTimeAndRoundTrip) {
    for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
        ZoneGuard zone(tz);
        // Every few days over the whole range, odd and even seconds, at times
        // of day (12:00 to 16:20 UTC) that no change of daylight saving time
        // in these zones touches: inside the hour a change repeats, a local
        // time names two moments.
        for (std::int64_t t = 315532800 + 86400 + 12 * 3600; t < 4354819199 - 86400; t += 3 * 86400 + 1) {
            const std::int64_t even = t - (t & 1);
            EXPECT_EQ(DosTimeToUnix(UnixToDosTime(t, DosSeconds::Truncate)), even) << tz << " " << t;
            EXPECT_EQ(DosTimeToUnix(UnixToDosTime(t)), t + (t & 1)) << tz << " " << t;
        }
    }
}

TEST(DosTime, DamagedFieldsStillNameAMoment) {
    ZoneGuard zone("UTC0");
    const std::int64_t jan1 = DosTimeToUnix(Dos(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(jan1, 946684800);
    EXPECT_EQ(DosTimeToUnix(Dos(2000, 0, 0, 0, 0, 0)), jan1) << "month 0 and day 0";
    EXPECT_EQ(DosTimeToUnix(Dos(2000, 15, 1, 0, 0, 0)), DosTimeToUnix(Dos(2000, 12, 1, 0, 0, 0)))
        << "month 15";
    EXPECT_EQ(DosTimeToUnix(Dos(2000, 2, 31, 0, 0, 0)), DosTimeToUnix(Dos(2000, 3, 2, 0, 0, 0)))
        << "31 February in a leap year";
    EXPECT_EQ(DosTimeToUnix(0), DosTimeToUnix(Dos(1980, 1, 1, 0, 0, 0))) << "an all-zero value";
}

TEST(DosTime, FieldsAsStored) {
    const DosFields f = SplitDosDateTime(Dos(2024, 6, 30, 14, 34, 58));
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(f.month, 6);
    EXPECT_EQ(f.day, 30);
    EXPECT_EQ(f.hour, 14);
    EXPECT_EQ(f.minute, 34);
    EXPECT_EQ(f.second, 58);
    const DosFields last = SplitDosDateTime(kLatestDosDateTime);
    EXPECT_EQ(last.year, 2107);
    EXPECT_EQ(last.second, 58);
    const DosFields raw = SplitDosDateTime(0xFFFFFFFFu);
    EXPECT_EQ(raw.month, 15) << "no correction";
    EXPECT_EQ(raw.hour, 31);
    EXPECT_EQ(raw.minute, 63);
}

TEST(DosTime, TextForm) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {Dos(2024, 6, 30, 14, 34, 58), "2024-06-30 14:34:58"},
        {kEarliestDosDateTime, "1980-01-01 00:00:00"},
        {kLatestDosDateTime, "2107-12-31 23:59:58"},
        {0, "1980-00-00 00:00:00"},            // as stored: nothing is corrected
        {0xFFFFFFFFu, "2107-15-31 31:63:62"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(DosDateTimeText(value), text) << text;
    std::string line = "entry\t";
    AppendDosDateTimeText(line, Dos(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(line, "entry\t1999-12-31 23:59:58");
}

}  // namespace
}  // namespace orvane
