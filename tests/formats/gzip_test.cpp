// The gzip member header: every optional field, exactly its own bytes
// taken, and each refusal; and the trailer.
#include <gtest/gtest.h>

#include <string>

#include "formats/gzip.h"

namespace orvane::testing {
namespace {

// Gzip headers are put together as strings and run through ReadGzipMemberHeader, which gets its
// input one byte at a time from a callback. Fixed supplies the ten mandatory bytes and the tests
// append optional fields in the order extra, name, comment, header CRC. Parse returns status,
// header and the count of bytes handed out, so a test can tell the length the reader reports from
// what it really took.
struct Parsed {
    GzipHeaderStatus status;
    GzipMemberHeader header;
    std::size_t taken = 0;
};

// The callback returns false once the string is used up, which is how a cut header looks to the
// reader. The count grows only for bytes delivered.
Parsed Parse(const std::string& bytes, std::size_t maxName = 260) {
    Parsed p;
    auto next = [&](std::uint8_t& c) {
        if (p.taken == bytes.size()) return false;
        c = static_cast<std::uint8_t>(bytes[p.taken++]);
        return true;
    };
    p.status = ReadGzipMemberHeader(next, p.header, maxName);
    return p;
}

std::string Fixed(std::uint8_t flags, char method = 8, const char* magic = "\x1f\x8b") {
    // Exactly two bytes are taken, so the magic passed in must have at least two.
    std::string h(magic, 2);
    h += method;
    h += static_cast<char>(flags);
    // The length is given because the first byte is zero, where a plain literal would end.
    h += std::string("\x00\xf1\x53\x5f", 4);   // 1599336704 = 2020-09-05 20:11:44 UTC
    h += std::string("\x02\x03", 2);           // XFL 2 (best compression), OS 3 (Unix)
    return h;
}

TEST(GzipHeader, EveryOptionalField) {
    const std::string data = "\x01\x02 deflate data";
    // The sizes are 10 + 5 + 9 + 10 + 2 = 36 bytes. The extra field's literal is split because
    // "abc" are hex digits and would join the escape before them.
    std::string all = Fixed(kGzipFlagExtra | kGzipFlagName | kGzipFlagComment | kGzipFlagHeaderCrc) +
                      std::string("\x03\x00" "abc", 5) + std::string("name.txt\0", 9) +
                      std::string("a comment\0", 10) + "\x34\x12";
    Parsed p = Parse(all + data);
    ASSERT_EQ(p.status, GzipHeaderStatus::Ok);
    EXPECT_EQ(p.header.length, all.size());
    EXPECT_EQ(p.taken, all.size());   // not one byte of the data
    EXPECT_EQ(p.header.mtime, 1599336704u);
    EXPECT_EQ(p.header.extraFlags, 2);
    EXPECT_EQ(p.header.os, 3);
    EXPECT_EQ(p.header.extraLength, 3);
    EXPECT_TRUE(p.header.hasName);
    EXPECT_EQ(p.header.name, "name.txt");
    EXPECT_TRUE(p.header.hasComment);
    EXPECT_TRUE(p.header.hasHeaderCrc);
    EXPECT_EQ(p.header.headerCrc, 0x1234);

    Parsed plain = Parse(Fixed(0) + data);
    ASSERT_EQ(plain.status, GzipHeaderStatus::Ok);
    EXPECT_EQ(plain.header.length, 10u);
    EXPECT_FALSE(plain.header.hasName);
    // The older magic 1F 9E reads the same way.
    EXPECT_EQ(Parse(Fixed(0, 8, "\x1f\x9e")).status, GzipHeaderStatus::Ok);
    EXPECT_TRUE(IsGzipMagic(0x1F, 0x8B));
    EXPECT_TRUE(IsGzipMagic(0x1F, 0x9E));
    EXPECT_FALSE(IsGzipMagic(0x1F, 0x9D));
}

TEST(GzipHeader, Refusals) {
    // A row with two faults fixes the order of the checks: method 7 with flag 0x20 must report the
    // method.
    struct Case {
        const char* what;
        std::string bytes;
        GzipHeaderStatus status;
    } cases[] = {
        {"compress magic", Fixed(0, 8, "\x1f\x9d"), GzipHeaderStatus::NotGzip},
        {"other magic", Fixed(0, 8, "PK"), GzipHeaderStatus::NotGzip},
        {"method", Fixed(0, 7), GzipHeaderStatus::UnknownMethod},
        {"method before flags", Fixed(0x20, 7), GzipHeaderStatus::UnknownMethod},
        {"encrypted", Fixed(0x20), GzipHeaderStatus::Encrypted},
        {"reserved 0x40", Fixed(0x40), GzipHeaderStatus::Reserved},
        {"reserved 0x80", Fixed(0x80), GzipHeaderStatus::Reserved},
        {"short fixed part", Fixed(0).substr(0, 9), GzipHeaderStatus::Truncated},
        {"extra length cut", Fixed(kGzipFlagExtra) + "\x05", GzipHeaderStatus::Truncated},
        {"extra cut", Fixed(kGzipFlagExtra) + std::string("\x05\x00" "abcd", 6), GzipHeaderStatus::Truncated},
        {"name without end", Fixed(kGzipFlagName) + "name", GzipHeaderStatus::Truncated},
        {"comment without end", Fixed(kGzipFlagComment) + "comment", GzipHeaderStatus::Truncated},
        {"header CRC cut", Fixed(kGzipFlagHeaderCrc) + "\x01", GzipHeaderStatus::Truncated},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes).status, c.status) << c.what;
}

TEST(GzipHeader, LongNamesAreReadToTheirEnd) {
    std::string name(300, 'n');
    std::string h = Fixed(kGzipFlagName) + name + '\0';
    Parsed p = Parse(h + "data", 260);
    ASSERT_EQ(p.status, GzipHeaderStatus::Ok);
    // An overlong name is no error: 260 characters are kept, yet the length still counts 10 + 300
    // + 1 = 311 bytes, so the data is found where it starts.
    EXPECT_TRUE(p.header.nameTooLong);
    EXPECT_EQ(p.header.name, name.substr(0, 260));
    EXPECT_EQ(p.header.length, h.size());
    // A limit equal to the name's length still fits.
    Parsed fits = Parse(h, 300);
    EXPECT_FALSE(fits.header.nameTooLong);
    EXPECT_EQ(fits.header.name, name);
}

TEST(GzipTrailer, CrcAndSizeLittleEndian) {
    // The last byte has its top bit set, so the size must be put together unsigned.
    const std::uint8_t bytes[8] = {0x78, 0x56, 0x34, 0x12, 0x05, 0x04, 0x03, 0x82};
    GzipTrailer t = ParseGzipTrailer(bytes);
    EXPECT_EQ(t.crc32, 0x12345678u);
    EXPECT_EQ(t.size, 0x82030405u);
}

}  // namespace
}  // namespace orvane::testing
