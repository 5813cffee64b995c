// The LZH header reader on headers built byte by byte: what each level
// yields, and that a header cut anywhere is told apart from the archive's
// end and from damage.
#include "formats/lzh_header.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Headers of levels 1, 2 and 3 are built in strings, with numbers written low byte first at fixed
// offsets, and read back through ReadLzhHeaderFields. Put16 and Put32 overwrite bytes that must
// already exist, so the builders append zeros first and fill them in once a length is known. Read
// serves the bytes from memory and reports how many were taken. The damage cases start from a good
// header and change one property, redoing lengths and checksum where these would otherwise hide
// the fault under test.
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}
std::string Bytes64(std::uint64_t v) {
    std::string s(8, '\0');
    // The low byte comes first: 0x140000001 becomes 01 00 00 40 01 00 00 00.
    for (std::size_t i = 0; i < 8; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// The fixed fields every level shares: method, sizes, time, level.
std::string Fixed(std::size_t length, int level, std::uint32_t packed, std::uint32_t size,
                  std::uint32_t time) {
    // The length must be at least 21, as the level goes to offset 20. The method replaces five
    // bytes by five, so the later offsets stay put.
    std::string h(length, '\0');
    h.replace(2, 5, "-lh5-");
    Put32(h, 7, packed);
    Put32(h, 11, size);
    Put32(h, 15, time);
    h[19] = 0x20;
    h[20] = static_cast<char>(level);
    return h;
}

void Checksum(std::string& h) {
    unsigned sum = 0;
    // The sum starts at offset 2, leaving out the length and the checksum itself, and runs to the
    // string's end. It must therefore be taken after the base header is complete and before
    // extended headers are appended.
    for (std::size_t i = 2; i < h.size(); ++i) sum += static_cast<std::uint8_t>(h[i]);
    h[1] = static_cast<char>(sum);
}

// Level 1: "a.txt" in the header, the directory "d" in an extended header
// of 4 bytes that counts in the packed size (100 + 4).
std::string LevelOne() {
    std::string h = Fixed(22, 1, 104, 300, 0x3C210000);
    h[21] = 5;
    h += "a.txt";
    h += std::string(2, '\0');   // data CRC
    h += 'M';
    h += std::string("\x04\x00", 2);   // the first extended header is 4 bytes
    // The stored length leaves out the first two bytes: 22 + 5 + 2 + 1 + 2 = 32, so 30 is stored.
    // The 4-byte extended header follows, making 36 in all.
    h[0] = static_cast<char>(h.size() - 2);
    Checksum(h);
    // The type 2, the directory, and a next size of zero that ends the chain. The literal is split
    // because 'd' is a hex digit.
    return h + std::string("\x02" "d\x00\x00", 4);
}

// Level 2 holding the 64-bit sizes of a member of 5 GiB.
std::string LevelTwo() {
    // The 32-bit fields hold the low halves of the sizes in the 0x42 header, so a reader that
    // ignored that header would give visibly smaller values.
    std::string h = Fixed(24, 2, 0x40000001, 0x40000002, 1262304000);
    h[23] = 'U';
    const std::string exts[] = {std::string("\x00" "cr", 3), std::string("\x01" "big.bin", 8),
                                std::string("\x42", 1) + Bytes64(0x140000001) + Bytes64(0x140000002)};
    // This is the place of the size that announces the next extended header. It moves on with each
    // header, and the last one stays zero to end the chain.
    std::size_t sizeAt = h.size();
    h += std::string(2, '\0');
    for (const std::string& e : exts) {
        // A size covers the type, the data and the two-byte size that follows: 3 + 2 = 5 for the
        // first header.
        Put16(h, sizeAt, static_cast<std::uint32_t>(e.size() + 2));
        h += e;
        sizeAt = h.size();
        h += std::string(2, '\0');
    }
    // Level 2 counts the whole header including the chain, so this comes last: 24 + 2 + 5 + 10 +
    // 19 = 60.
    Put16(h, 0, static_cast<std::uint32_t>(h.size()));
    return h;
}

// Level 3: word size 4, 32-bit sizes; the name in an extended header.
std::string LevelThree() {
    std::string h = Fixed(28, 3, 50, 60, 1262304000);
    Put16(h, 0, 4);
    h[23] = 'U';
    // The byte 0xFF separates directories, so "x\xffy" is read as "x/y". The directory comes after
    // the name here, yet must be put before it in the path.
    const std::string exts[] = {std::string("\x01" "three.txt", 10), std::string("\x02" "x\xffy", 4)};
    std::size_t sizeAt = h.size();
    h += std::string(4, '\0');
    for (const std::string& e : exts) {
        // Level 3 sizes take four bytes, which count here too: 10 + 4 = 14 for the name.
        Put32(h, sizeAt, static_cast<std::uint32_t>(e.size() + 4));
        h += e;
        sizeAt = h.size();
        h += std::string(4, '\0');
    }
    Put32(h, 24, static_cast<std::uint32_t>(h.size()));
    return h;
}

LzhHeaderRead Read(const std::string& bytes, LzhHeaderFields& f, std::size_t* used = nullptr) {
    std::size_t pos = 0;
    LzhHeaderRead r = ReadLzhHeaderFields(
        [&](std::span<std::uint8_t> buf) {
            // Near the end fewer bytes are returned than asked for, and zero when none are left.
            // The position never passes the size, so the subtraction cannot wrap.
            const std::size_t n = std::min(buf.size(), bytes.size() - pos);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(pos), n, buf.begin());
            pos += n;
            return n;
        },
        f);
    if (used) *used = pos;
    return r;
}

TEST(LzhHeader, EachLevelGivesItsFields) {
    struct Case {
        const char* what;
        std::string header;
        int level;
        std::string path;
        std::uint64_t packed, size, headerBytes;
        bool unixTime;
        std::uint8_t system;
    } cases[] = {
        {"level 1", LevelOne(), 1, "d/a.txt", 100, 300, 36, false, 'M'},
        {"level 2", LevelTwo(), 2, "big.bin", 0x140000001, 0x140000002, 60, true, 'U'},
        {"level 3", LevelThree(), 3, "x/y/three.txt", 50, 60, 54, true, 'U'},
    };
    for (const Case& c : cases) {
        LzhHeaderFields f;
        std::size_t used = 0;
        ASSERT_EQ(Read(c.header + "data", f, &used), LzhHeaderRead::Member) << c.what;
        EXPECT_EQ(f.level, c.level) << c.what;
        EXPECT_STREQ(f.method, "-lh5-") << c.what;
        EXPECT_EQ(f.path, c.path) << c.what;
        EXPECT_EQ(f.packed, c.packed) << c.what;
        EXPECT_EQ(f.size, c.size) << c.what;
        EXPECT_EQ(f.headerBytes, c.headerBytes) << c.what;
        // Checked against the built string as well as the literal, so a change in a builder shows
        // up by itself.
        EXPECT_EQ(f.headerBytes, c.header.size()) << c.what;
        EXPECT_EQ(used, c.header.size()) << c.what;   // nothing of the data is read
        EXPECT_EQ(f.unixTime, c.unixTime) << c.what;
        EXPECT_EQ(f.system, c.system) << c.what;
    }
}

TEST(LzhHeader, AHeaderCutAnywhereIsTruncated) {
    for (const std::string& header : {LevelOne(), LevelTwo(), LevelThree()}) {
        // The loop starts at 1 because an empty input means the end of the archive, not a cut. It
        // passes the points between extended headers too, such as 32 bytes of level 1, where the
        // base header is whole and its chain is absent.
        for (std::size_t n = 1; n < header.size(); ++n) {
            LzhHeaderFields f;
            ASSERT_EQ(Read(header.substr(0, n), f), LzhHeaderRead::Truncated) << int(header[20]) << " " << n;
        }
    }
}

TEST(LzhHeader, EndMarksAndDamage) {
    struct Case {
        const char* what;
        std::string bytes;
        LzhHeaderRead result;
    } cases[] = {
        {"nothing left", "", LzhHeaderRead::End},
        {"zero byte", std::string(1, '\0'), LzhHeaderRead::End},
        {"zero byte and more", std::string("\0garbage", 8), LzhHeaderRead::End},
        {"old end mark", "\x1a", LzhHeaderRead::End},
        {"old end mark and junk", "\x1a" "0123456789012345678901234567890", LzhHeaderRead::End},
        {"no method id", "xx0123456789012345678901234", LzhHeaderRead::Damaged},
        {"bad checksum", [] {
             std::string h = LevelOne();
             h[1] = static_cast<char>(h[1] ^ 1);
             return h;
         }(), LzhHeaderRead::Damaged},
        {"level 4", [] {
             std::string h = LevelTwo();
             h[20] = 4;
             return h;
         }(), LzhHeaderRead::Damaged},
        {"level 1 chain longer than the packed size", [] {
             std::string h = LevelOne();
             // A packed size of 3 cannot hold the 4-byte extended header that counts in it.
             Put32(h, 7, 3);
             // The chain is taken off while the checksum is redone, since Checksum sums to the end
             // of the string. With a stale checksum the header would be refused before its chain
             // mattered.
             h.resize(h.size() - 4);
             h[0] = static_cast<char>(h.size() - 2);
             Checksum(h);
             return h + std::string("\x02" "d\x00\x00", 4);
         }(), LzhHeaderRead::Damaged},
        {"level 2 without a common header", [] {
             std::string h = LevelTwo();
             // Offset 26 is the type of the first extended header, after 24 fixed bytes and a
             // two-byte size.
             h[26] = 0x3F;   // the common header becomes an unknown one
             return h;
         }(), LzhHeaderRead::Damaged},
        {"level 3 word size 2", [] {
             std::string h = LevelThree();
             Put16(h, 0, 2);
             return h;
         }(), LzhHeaderRead::Damaged},
    };
    for (const Case& c : cases) {
        LzhHeaderFields f;
        EXPECT_EQ(Read(c.bytes, f), c.result) << c.what;
    }
}

TEST(LzhHeader, ExtendedSizesShorterThanSixteenBytesAreIgnored) {
    std::string h = LevelTwo();
    // Shrink the 0x42 header to 8 bytes of data: the fixed fields stand.
    const std::size_t at = h.find('\x42');
    ASSERT_NE(at, std::string::npos);
    // The type and the first 8-byte value stay and the second value goes. The header's size
    // becomes 1 + 8 + 2 = 11, and the total drops from 60 to 52.
    h.erase(at + 9, 8);
    Put16(h, at - 2, 11);
    Put16(h, 0, static_cast<std::uint32_t>(h.size()));
    LzhHeaderFields f;
    ASSERT_EQ(Read(h, f), LzhHeaderRead::Member);
    EXPECT_EQ(f.packed, 0x40000001u);
    EXPECT_EQ(f.size, 0x40000002u);
}

}  // namespace
}  // namespace orvane
