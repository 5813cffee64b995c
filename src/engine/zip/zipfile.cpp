// Disk files as the zip engine sees them: DOS time, attributes, size.
#include <sys/stat.h>

#include <ctime>

#include "engine/zip/zipentry.h"

namespace orvane::zip {

std::uint32_t DosDateTimeOf(std::int64_t unixSeconds) {
    // DOS times have two-second steps: round up to the next even second.
    std::int64_t t = (unixSeconds + 1) & ~std::int64_t(1);
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return (1u << 5 | 1u) << 16;
    int year = tm.tm_year + 1900;
    if (year < 1980) return (1u << 5 | 1u) << 16;   // 1 January 1980, 00:00:00
    if (year > 2107) {
        // The last moment a DOS time can hold.
        std::uint32_t date = (127u << 9) | (12u << 5) | 31u;
        std::uint32_t time = (23u << 11) | (59u << 5) | 29u;
        return date << 16 | time;
    }
    std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) |
                                                    tm.tm_mday);
    std::uint32_t time =
        static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return date << 16 | time;
}

bool TakeFileInfo(std::string_view path, FileInfo& info, bool allowDirectory) {
    struct stat st;
    std::string p(path);
    if (!p.empty() && p.size() > 1 && p.back() == '/') p.pop_back();
    if (::stat(p.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        if (!allowDirectory) return false;
        info.directory = true;
    } else if (!S_ISREG(st.st_mode)) {
        return false;
    } else {
        info.directory = false;
    }
    info.dosDateTime = DosDateTimeOf(static_cast<std::int64_t>(st.st_mtim.tv_sec));
    info.attributes = (static_cast<std::uint32_t>(st.st_mode & 0xFFFF) << 16) |
                      ((st.st_mode & S_IWUSR) ? 0u : 1u);
    info.size = info.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace orvane::zip
