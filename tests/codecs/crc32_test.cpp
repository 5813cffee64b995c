/*
 * Checks Crc32 against known values, then against Crc32Table over many lengths and offsets, and
 * lastly over split input. Crc32Table is first held to the same check value, because the later
 * tests use it as the reference.
 */
#include "codecs/crc32.h"

#include "methods_support.h"

#include <gtest/gtest.h>

#include <string_view>

namespace orvane::codecs {
namespace {

std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Crc32, KnownValues) {
    // The check value of CRC-32/ISO-HDLC, and the empty input.
    EXPECT_EQ(Crc32(0, AsBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32Table(0, AsBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, {}), 0u);
    // A fixture member's CRC as listed in the archive (readme.txt).
    for (const auto& m : testing::ReadZipMembers("zip/stored.zip"))
        if (m.name == "readme.txt") {
            EXPECT_EQ(Crc32(0, m.data), 0x3826364Au);
        }
}

TEST(Crc32, FastFormMatchesTableAtEveryLengthAndAlignment) {
    // The furthest part ends at 15 + 4000, inside the 5000 bytes.
    const auto data = testing::RandomInput(5000, 7);
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (std::size_t len : {0u, 1u, 3u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 1024u, 4000u}) {
            std::span<const std::uint8_t> part(data.data() + offset, len);
            ASSERT_EQ(Crc32(0, part), Crc32Table(0, part)) << offset << "+" << len;
        }
}

TEST(Crc32, ChainsAcrossPieces) {
    const auto data = testing::TextInput(100000, 3);
    const std::uint32_t whole = Crc32Table(0, data);
    std::uint32_t crc = 0;
    // Each result seeds the next call. 777 doesn't divide 100000, so the last piece is shorter,
    // 544 bytes.
    for (std::size_t at = 0; at < data.size(); at += 777)
        crc = Crc32(crc, {data.data() + at, std::min<std::size_t>(777, data.size() - at)});
    EXPECT_EQ(crc, whole);
}

}  // namespace
}  // namespace orvane::codecs
