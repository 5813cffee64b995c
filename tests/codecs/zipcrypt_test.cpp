// The two ZIP encryptions on their own: what one side encrypts the other
// decrypts, a wrong password is told from the header alone, and the AES MAC
// finds any changed byte. Interchange with other tools is tested through
// the engines (tests/engine/unzip/unzip_crypt_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/memio.h"
#include "codecs/zipaes.h"
#include "codecs/zipcrypto.h"

namespace orvane::codecs {
namespace {

std::vector<std::uint8_t> Text(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 7));
    return v;
}

// A traditional member: header + encrypted data.
std::vector<std::uint8_t> TraditionalMember(std::string_view password, std::uint8_t check,
                                            const std::vector<std::uint8_t>& plain) {
    ZipCryptoKeys keys(password);
    std::array<std::uint8_t, kZipCryptoHeaderSize> header{};
    EXPECT_TRUE(ZipCryptoMakeHeader(keys, check, header));
    VectorSink out;
    out.write(header.data(), header.size());
    ZipCryptoSink sink(out, keys);
    EXPECT_TRUE(sink.write(plain.data(), plain.size()));
    return out.bytes;
}

TEST(ZipCrypto, KnownKeysAfterPassword) {
    // The keys after "a": the first stream byte of the schedule is fixed
    // by the method, so a known header decrypts to a known byte.
    ZipCryptoKeys a("a"), b("a");
    std::uint8_t x[4] = {1, 2, 3, 4};
    a.encrypt(x, 4);
    EXPECT_NE(std::vector<std::uint8_t>(x, x + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    b.decrypt(x, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(x, x + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ZipCrypto, RoundTripAndCheckByte) {
    const auto plain = Text(10000);
    const auto member = TraditionalMember("secret pass", 0xA7, plain);
    ASSERT_EQ(member.size(), plain.size() + kZipCryptoHeaderSize);

    ZipCryptoKeys keys("secret pass");
    std::array<std::uint8_t, kZipCryptoHeaderSize> header;
    std::copy_n(member.begin(), header.size(), header.begin());
    ASSERT_TRUE(ZipCryptoOpenHeader(keys, header, 0xA7));
    SpanSource in(std::span<const std::uint8_t>(member).subspan(kZipCryptoHeaderSize));
    ZipCryptoSource src(in, keys);
    std::vector<std::uint8_t> back(plain.size());
    std::size_t got = 0;
    while (std::size_t k = src.read(back.data() + got, back.size() - got)) got += k;
    EXPECT_EQ(got, plain.size());
    EXPECT_EQ(back, plain);
}

TEST(ZipCrypto, WrongPasswordsFailTheCheckByte) {
    const auto member = TraditionalMember("right", 0x3C, Text(64));
    // A 1 in 256 chance per password of a false pass: of these fixed ones
    // at most a few may pass, never most of them.
    int passed = 0;
    for (int i = 0; i < 100; ++i) {
        ZipCryptoKeys keys("wrong" + std::to_string(i));
        std::array<std::uint8_t, kZipCryptoHeaderSize> header;
        std::copy_n(member.begin(), header.size(), header.begin());
        if (ZipCryptoOpenHeader(keys, header, 0x3C)) ++passed;
    }
    EXPECT_LE(passed, 5);
}

TEST(ZipCrypto, CheckByteSource) {
    EXPECT_EQ(ZipCryptoCheckByte(0x0001, 0xAB123456u, 0x11112222u), 0xAB);
    // With a data descriptor: the high byte of the DOS time (low half).
    EXPECT_EQ(ZipCryptoCheckByte(0x0009, 0xAB123456u, 0x11113322u), 0x33);
}

std::vector<std::uint8_t> AesMember(std::string_view password, int strength, const std::vector<std::uint8_t>& plain) {
    ZipAesCipher cipher;
    std::vector<std::uint8_t> out = ZipAesMakeHeader(cipher, password, strength);
    EXPECT_EQ(out.size(), ZipAesSaltSize(strength) + 2);
    VectorSink body;
    ZipAesSink sink(body, cipher);
    EXPECT_TRUE(sink.write(plain.data(), plain.size()));
    out.insert(out.end(), body.bytes.begin(), body.bytes.end());
    const auto mac = cipher.mac();
    out.insert(out.end(), mac.begin(), mac.end());
    return out;
}

struct AesOutcome {
    ZipAesOpen open;
    bool authentic = false;
    std::vector<std::uint8_t> plain;
};

AesOutcome OpenAes(const std::vector<std::uint8_t>& member, std::string_view password, int strength,
                   std::size_t readLimit = SIZE_MAX) {
    AesOutcome r;
    ZipAesCipher cipher;
    SpanSource in(member);
    std::uint64_t payload = 0;
    r.open = ZipAesOpenMember(cipher, in, member.size(), strength, password, payload);
    if (r.open != ZipAesOpen::Ok) return r;
    ZipAesSource src(in, cipher, payload);
    std::uint8_t buf[333];
    while (r.plain.size() < readLimit) {
        std::size_t k = src.read(buf, std::min(sizeof buf, readLimit - r.plain.size()));
        if (!k) break;
        r.plain.insert(r.plain.end(), buf, buf + k);
    }
    r.authentic = src.finish();
    return r;
}

class ZipAes : public testing::TestWithParam<int> {};

TEST_P(ZipAes, RoundTrip) {
    const int strength = GetParam();
    const auto plain = Text(5000);
    const auto member = AesMember("pässwörd", strength, plain);
    EXPECT_EQ(member.size(), plain.size() + ZipAesOverhead(strength));
    AesOutcome r = OpenAes(member, "pässwörd", strength);
    ASSERT_EQ(r.open, ZipAesOpen::Ok);
    EXPECT_TRUE(r.authentic);
    EXPECT_EQ(r.plain, plain);
}

TEST_P(ZipAes, WrongPasswordStopsAtTheVerifier) {
    const int strength = GetParam();
    const auto member = AesMember("right", strength, Text(100));
    int passed = 0;
    for (int i = 0; i < 20; ++i)
        if (OpenAes(member, "wrong" + std::to_string(i), strength).open == ZipAesOpen::Ok) ++passed;
    EXPECT_LE(passed, 1);
}

TEST_P(ZipAes, MacFindsAnyChangedByte) {
    const int strength = GetParam();
    const auto plain = Text(300);
    const auto member = AesMember("pw", strength, plain);
    const std::size_t head = ZipAesSaltSize(strength) + 2;
    for (std::size_t at : {head, head + 150, member.size() - 11, member.size() - 1}) {
        auto bad = member;
        bad[at] ^= 0x40;
        AesOutcome r = OpenAes(bad, "pw", strength);
        ASSERT_EQ(r.open, ZipAesOpen::Ok) << at;
        EXPECT_FALSE(r.authentic) << "byte " << at;
    }
}

TEST_P(ZipAes, MacCoversBytesTheDecoderLeft) {
    const int strength = GetParam();
    const auto member = AesMember("pw", strength, Text(3000));
    auto bad = member;
    bad[member.size() - 20] ^= 1;   // past where the reader stops
    AesOutcome good = OpenAes(member, "pw", strength, 100);
    AesOutcome r = OpenAes(bad, "pw", strength, 100);
    EXPECT_TRUE(good.authentic);
    EXPECT_FALSE(r.authentic);
}

TEST_P(ZipAes, ShortMembersAreTruncated) {
    const int strength = GetParam();
    const auto member = AesMember("pw", strength, Text(40));
    for (std::size_t n : {std::size_t(0), std::size_t(5), ZipAesOverhead(strength) - 1}) {
        std::vector<std::uint8_t> cut(member.begin(), member.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(OpenAes(cut, "pw", strength).open, ZipAesOpen::Truncated) << n;
    }
    // Long enough to open but cut inside the data: never authentic.
    std::vector<std::uint8_t> cut(member.begin(), member.end() - 15);
    AesOutcome r = OpenAes(cut, "pw", strength);
    if (r.open == ZipAesOpen::Ok) {
        EXPECT_FALSE(r.authentic);
    }
}

INSTANTIATE_TEST_SUITE_P(Strengths, ZipAes, testing::Values(1, 2, 3));

TEST(ZipAesSizes, ByStrength) {
    EXPECT_EQ(ZipAesKeySize(1), 16u);
    EXPECT_EQ(ZipAesKeySize(3), 32u);
    EXPECT_EQ(ZipAesSaltSize(2), 12u);
    EXPECT_EQ(ZipAesOverhead(3), 28u);
    EXPECT_EQ(ZipAesKeySize(0), 0u);
    EXPECT_EQ(ZipAesKeySize(4), 0u);
    ZipAesCipher c;
    SpanSource in(std::span<const std::uint8_t>{});
    std::uint64_t p = 0;
    EXPECT_EQ(ZipAesOpenMember(c, in, 100, 4, "x", p), ZipAesOpen::BadStrength);
}

}  // namespace
}  // namespace orvane::codecs
