/*
 * Decodes a gzip member header from a byte-by-byte source, and the trailer from a ready buffer.
 * The ten fixed bytes come first, and their flags decide which variable fields are then read, in
 * file order. Every header byte taken is counted in the header's length, also when reading stops
 * early.
 */
#include "formats/gzip.h"

#include "formats/littleendian.h"

namespace orvane {

GzipHeaderStatus ReadGzipMemberHeader(const GzipByteFn& next, GzipMemberHeader& h, std::size_t maxName) {
    h = GzipMemberHeader{};
    auto get = [&](std::uint8_t& c) {
        if (!next(c)) return false;
        ++h.length;
        return true;
    };
    std::uint8_t fixed[10];
    // All ten bytes are read before the magic is looked at, so a shorter input is Truncated
    // whatever it holds.
    for (std::uint8_t& c : fixed)
        if (!get(c)) return GzipHeaderStatus::Truncated;
    if (!IsGzipMagic(fixed[0], fixed[1])) return GzipHeaderStatus::NotGzip;
    h.method = fixed[2];
    h.flags = fixed[3];
    h.mtime = Le32(&fixed[4]);
    h.extraFlags = fixed[8];
    h.os = fixed[9];
    // The method first, then the flags: an unknown method says more about
    // the file than its flags can.
    if (h.method != kGzipMethodDeflate) return GzipHeaderStatus::UnknownMethod;
    if (h.flags & kGzipFlagEncrypted) return GzipHeaderStatus::Encrypted;
    if (h.flags & kGzipFlagsReserved) return GzipHeaderStatus::Reserved;

    std::uint8_t pair[2];
    if (h.flags & kGzipFlagExtra) {
        if (!get(pair[0]) || !get(pair[1])) return GzipHeaderStatus::Truncated;
        h.extraLength = Le16(pair);
        std::uint8_t c;
        for (unsigned left = h.extraLength; left > 0; --left)
            if (!get(c)) return GzipHeaderStatus::Truncated;
    }
    if (h.flags & kGzipFlagName) {
        h.hasName = true;
        for (std::uint8_t c;;) {
            if (!get(c)) return GzipHeaderStatus::Truncated;
            if (c == 0) break;
            // Reading goes on past the limit to the zero byte, because the next field starts after
            // it. With maxName 4, "abcde" keeps "abcd" and sets nameTooLong, while "abcd" fits.
            if (h.name.size() < maxName) h.name.push_back(static_cast<char>(c));
            else h.nameTooLong = true;
        }
    }
    if (h.flags & kGzipFlagComment) {
        h.hasComment = true;
        // The starting 1 only lets the loop begin; the comment's zero byte ends it.
        for (std::uint8_t c = 1; c != 0;)
            if (!get(c)) return GzipHeaderStatus::Truncated;
    }
    if (h.flags & kGzipFlagHeaderCrc) {
        if (!get(pair[0]) || !get(pair[1])) return GzipHeaderStatus::Truncated;
        h.hasHeaderCrc = true;
        h.headerCrc = Le16(pair);
    }
    return GzipHeaderStatus::Ok;
}

GzipTrailer ParseGzipTrailer(std::span<const std::uint8_t, kGzipTrailerSize> bytes) {
    return GzipTrailer{Le32(bytes.data()), Le32(bytes.data() + 4)};
}

}  // namespace orvane
