// The ARJ header reader on headers built byte by byte: the fields, the
// Unix-time quirk of host 2, extended headers, the continued-piece offset,
// and that a header cut anywhere or damaged is told apart from the end.
#include "formats/arj_header.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "codecs/crc32.h"
#include "formats/dostime.h"

namespace orvane {
namespace {

std::string Le16(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::uint32_t Crc(const std::string& s) {
    return codecs::Crc32(0, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()),
                                                          s.size()));
}

struct Spec {
    std::uint8_t firstSize = 30;
    std::uint8_t host = 2;
    std::uint8_t flags = 0;
    std::uint8_t type = 0;
    std::uint32_t stamp = 1615734566;
    std::uint32_t pieceOffset = 0;
    std::string name = "dir/name.txt";
    std::string extended;  // one extended header's data, if any
};

std::string Header(const Spec& s) {
    std::string b;
    b += static_cast<char>(s.firstSize);
    b += "\x0b\x01";
    b += static_cast<char>(s.host);
    b += static_cast<char>(s.flags);
    b += '\x03';  // method
    b += static_cast<char>(s.type);
    b += '\xa1';  // garble modifier
    b += Le32(s.stamp) + Le32(1234) + Le32(5678) + Le32(0xCAFEF00D) + Le16(4) + Le16(0644) + Le16(0);
    if (s.firstSize >= 34) b += Le32(s.pieceOffset);
    b.resize(s.firstSize, '\0');
    b += s.name + std::string(1, '\0') + "comment" + std::string(1, '\0');
    std::string h =
        std::string("\x60\xea", 2) + Le16(static_cast<std::uint32_t>(b.size())) + b + Le32(Crc(b));
    if (!s.extended.empty())
        h += Le16(static_cast<std::uint32_t>(s.extended.size())) + s.extended + Le32(Crc(s.extended));
    return h + Le16(0);
}

ArjHeaderRead Read(const std::string& bytes, ArjHeaderFields& f, std::size_t* used = nullptr) {
    std::size_t pos = 0;
    const ArjReadFn read = [&](std::span<std::uint8_t> out) {
        const std::size_t n = std::min(out.size(), bytes.size() - pos);
        std::memcpy(out.data(), bytes.data() + pos, n);
        pos += n;
        return n;
    };
    ArjHeaderRead r = ReadArjHeader(read, f);
    if (used) *used = pos;
    return r;
}

TEST(ArjHeader, FieldsOfAMemberHeader) {
    Spec s;
    s.extended = "extra data";
    const std::string h = Header(s);
    ArjHeaderFields f;
    std::size_t used = 0;
    ASSERT_EQ(Read(h + "DATA", f, &used), ArjHeaderRead::Header);
    EXPECT_EQ(used, h.size());
    EXPECT_EQ(f.headerBytes, h.size());
    EXPECT_EQ(f.name, "dir/name.txt");
    EXPECT_EQ(f.method, 3);
    EXPECT_EQ(f.garbleModifier, 0xA1);
    EXPECT_EQ(f.packed, 1234u);
    EXPECT_EQ(f.size, 5678u);
    EXPECT_EQ(f.crc, 0xCAFEF00Du);
    EXPECT_EQ(f.mode, 0644);
    EXPECT_FALSE(f.garbled() || f.continues() || f.continuation() || f.isDirectory() || f.isLabel());
}

TEST(ArjHeader, TimesAndNamesFollowTheHost) {
    struct Case {
        std::uint8_t host;
        std::uint32_t stamp;
        std::string name;
        std::uint32_t dos;
        std::string text;
    } cases[] = {
        // Host 2 (Debian's arj): Unix seconds, UTF-8 names.
        {2, 1615734566, "gr\xC3\xBC\xC3\x9F.txt", UnixToDosTime(1615734566), "gr\xC3\xBC\xC3\x9F.txt"},
        // Host 2 with a name that is not UTF-8: code page 437.
        {2, 0, "\x81.txt", UnixToDosTime(0), "\xC3\xBC.txt"},
        // DOS and others: a DOS date and time, code page 437.
        {0, 0x5A6B3C21, "\x81.txt", 0x5A6B3C21, "\xC3\xBC.txt"},
        {0, 0x5A6B3C21, "gr\xC3\xBC.txt", 0x5A6B3C21, "gr\xE2\x94\x9C\xE2\x95\x9D.txt"},
    };
    for (const Case& c : cases) {
        Spec s;
        s.host = c.host;
        s.stamp = c.stamp;
        s.name = c.name;
        ArjHeaderFields f;
        ASSERT_EQ(Read(Header(s), f), ArjHeaderRead::Header);
        EXPECT_EQ(f.dosDateTime(), c.dos) << int(c.host);
        EXPECT_EQ(f.nameText(), c.text) << int(c.host);
    }
}

TEST(ArjHeader, FlagsTypesAndThePieceOffset) {
    Spec s;
    s.flags = kArjFlagGarbled | kArjFlagVolume | kArjFlagExtFile | kArjFlagPathSym;
    s.firstSize = 34;
    s.pieceOffset = 197746;
    ArjHeaderFields f;
    ASSERT_EQ(Read(Header(s), f), ArjHeaderRead::Header);
    EXPECT_TRUE(f.garbled() && f.continues() && f.continuation());
    EXPECT_EQ(f.pieceOffset, 197746u);
    // A continued piece needs room for its offset before the name.
    s.firstSize = 30;
    EXPECT_EQ(Read(Header(s), f), ArjHeaderRead::BadHeader);

    for (std::uint8_t type : {3, 4, 5}) {
        Spec t;
        t.type = type;
        ASSERT_EQ(Read(Header(t), f), ArjHeaderRead::Header);
        EXPECT_EQ(f.isDirectory(), type == 3);
        EXPECT_EQ(f.isLabel(), type != 3);
    }
}

TEST(ArjHeader, EndDamageAndCuts) {
    ArjHeaderFields f;
    EXPECT_EQ(Read(std::string("\x60\xea\0\0", 4), f), ArjHeaderRead::End);
    EXPECT_EQ(Read(std::string("\x61\xea\0\0", 4), f), ArjHeaderRead::BadHeader);
    EXPECT_EQ(Read(std::string("\x60\xea", 2) + Le16(2601) + std::string(2700, '\0'), f),
              ArjHeaderRead::BadHeader);

    std::string h = Header(Spec{});
    std::string crc = h;
    crc[10] ^= 1;
    EXPECT_EQ(Read(crc, f), ArjHeaderRead::CrcError);

    Spec s;
    s.extended = "xyz";
    const std::string full = Header(s);
    for (std::size_t n = 0; n < full.size(); ++n)
        EXPECT_EQ(Read(full.substr(0, n), f), ArjHeaderRead::Truncated) << n;

    // Name offsets inside the fixed fields or beyond the header.
    for (std::uint8_t first : {20, 29, 200}) {
        Spec bad;
        bad.firstSize = first;
        std::string b = Header(bad);
        if (first == 200) {
            b = Header(Spec{});
            b[4] = static_cast<char>(first);
            const std::uint32_t size =
                static_cast<std::uint8_t>(b[2]) | (static_cast<std::uint8_t>(b[3]) << 8);
            const std::string basic = b.substr(4, size);
            b.replace(4 + size, 4, Le32(Crc(basic)));
        }
        EXPECT_EQ(Read(b, f), ArjHeaderRead::BadHeader) << int(first);
    }
}

TEST(ArjHeader, TheSearchFindsTheFirstHeaderWithinItsLimit) {
    Spec main;
    main.type = 2;
    main.name = "archive.arj";
    const std::string archive = Header(main) + std::string("\x60\xea\0\0", 4);
    struct Case {
        std::size_t prefix;
        bool found;
    } cases[] = {{0, true}, {300000, true}, {kArjSearchLimit, true}, {kArjSearchLimit + 1, false}};
    for (const Case& c : cases) {
        // Near misses in the prefix: an id with a size too large and one
        // with a wrong CRC.
        std::string bytes(c.prefix, 'x');
        if (c.prefix > 100) {
            bytes.replace(10, 4, std::string("\x60\xea", 2) + Le16(2601));
            bytes.replace(50, 4, std::string("\x60\xea", 2) + Le16(8));
        }
        bytes += archive;
        const std::optional<std::size_t> at = FindArjStart(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        EXPECT_EQ(at.has_value(), c.found) << c.prefix;
        if (at) {
            EXPECT_EQ(*at, c.prefix);
        }
    }
}

}  // namespace
}  // namespace orvane
