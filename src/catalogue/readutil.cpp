#include "catalogue/readutil.h"

#include <sys/stat.h>

#include <ctime>

#include "catalogue/fileid.h"

namespace orvane {

namespace {

constexpr std::uint32_t kEarliestDos = 0x00210000u;   // 1980-01-01 00:00:00
constexpr std::uint32_t kLatestDos = 0xFF9FBF7Du;     // 2107-12-31 23:59:58

}  // namespace

std::uint32_t UnixToDosTime(std::int64_t seconds) {
    // Values far outside the DOS range need no calendar: clamp them first so
    // that localtime never sees a year it cannot represent.
    constexpr std::int64_t kFar = std::int64_t(1) << 40;
    if (seconds < -kFar) return kEarliestDos;
    if (seconds > kFar) return kLatestDos;
    seconds += seconds & 1;   // DOS keeps even seconds; never show a time earlier than the file's
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return kEarliestDos;
    int year = tm.tm_year + 1900;
    if (year < 1980) return kEarliestDos;
    if (year > 2107) return kLatestDos;
    std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    std::uint32_t time = static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return (date << 16) | time;
}

bool FileSizeAndTime(const File& file, std::uint64_t& size, std::int64_t& mtime) {
    struct stat st;
    if (!file || ::fstat(file.fd(), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    mtime = static_cast<std::int64_t>(st.st_mtime);
    return true;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string DecodeName(std::string_view raw, NameCoding coding) {
    switch (coding) {
    case NameCoding::Cp437: return Cp437ToUtf8(raw);
    case NameCoding::Utf8OrCp437: return IsValidUtf8(raw) ? std::string(raw) : Cp437ToUtf8(raw);
    case NameCoding::Utf8OrLatin1: return IsValidUtf8(raw) ? std::string(raw) : Latin1ToUtf8(raw);
    }
    return std::string(raw);
}

std::size_t FileSource::read(std::uint8_t* buf, std::size_t n) {
    std::ptrdiff_t got = file_.read(std::span<std::uint8_t>(buf, n));
    if (got < 0) {
        failed_ = true;
        return 0;
    }
    return static_cast<std::size_t>(got);
}

}  // namespace orvane
