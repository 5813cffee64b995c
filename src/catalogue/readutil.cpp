#include "catalogue/readutil.h"

#include <sys/stat.h>

#include "catalogue/fileid.h"

namespace orvane {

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
    case NameCoding::Utf8OrCp437: return Utf8OrCp437(raw);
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
