// The ARJ methods: every member of the ARJ fixtures (written by ARJ itself,
// methods 0 to 4, garbled ones too) decodes to the
// size and CRC-32 its header records; damaged and cut streams stop inside
// their bounds.
#include "codecs/arj.h"
#include "codecs/crc32.h"
#include "codecs/memio.h"
#include "formats/arj_header.h"
#include "support/testdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane::codecs {
namespace {

struct ArjMember {
    std::string archive;
    ArjHeaderFields header;
    std::vector<std::uint8_t> data;
};

std::vector<ArjMember> MembersOf(const std::filesystem::path& path) {
    const std::string bytes = testing::ReadTextFile(path);
    std::vector<std::uint8_t> all(bytes.begin(), bytes.end());
    std::vector<ArjMember> out;
    const std::optional<std::size_t> start = FindArjStart(all);
    if (!start) return out;
    std::size_t pos = *start;
    const ArjReadFn read = [&](std::span<std::uint8_t> to) {
        const std::size_t n = std::min(to.size(), all.size() - pos);
        std::memcpy(to.data(), all.data() + pos, n);
        pos += n;
        return n;
    };
    ArjHeaderFields h;
    if (ReadArjHeader(read, h) != ArjHeaderRead::Header) return out;
    while (ReadArjHeader(read, h) == ArjHeaderRead::Header) {
        if (pos + h.packed > all.size()) break;
        ArjMember m{path.filename().string(), h, {all.begin() + pos, all.begin() + pos + h.packed}};
        pos += h.packed;
        out.push_back(std::move(m));
    }
    return out;
}

// The shared fixtures (password "secret") and the ones made here.
std::vector<ArjMember> AllFixtureMembers() {
    std::vector<ArjMember> out;
    for (const auto& e : std::filesystem::directory_iterator(testing::DataPath("arj"))) {
        auto ms = MembersOf(e.path());
        out.insert(out.end(), ms.begin(), ms.end());
    }
    for (const char* made : {"made/garbled-m4.arj", "made/text-t1.arj"}) {
        auto ms = MembersOf(testing::DataPath(made));
        EXPECT_FALSE(ms.empty()) << made;
        out.insert(out.end(), ms.begin(), ms.end());
    }
    return out;
}

const std::string& PasswordOf(const ArjMember& m) {
    static const std::string shared = "secret", made = "Orvane7";
    return m.archive == "garbled-m4.arj" ? made : shared;
}

Status Decode(const ArjMember& m, std::span<const std::uint8_t> data, VectorSink& out,
              DecodeResult* r = nullptr, std::uint64_t size = UINT64_MAX) {
    SpanSource src(data);
    const std::string& password = PasswordOf(m);
    ArjUngarble plain(src,
                      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                    m.header.garbled() ? password.size() : 0),
                      m.header.garbleModifier);
    if (size == UINT64_MAX) size = m.header.size;
    if (m.header.method == 0) {
        std::uint8_t buf[4096];
        for (std::size_t n; (n = plain.read(buf, sizeof buf)) > 0;) out.write(buf, n);
        return Status::Ok;
    }
    return ArjDecode(m.header.method, plain, out, size, r);
}

TEST(ArjMethods, EveryFixtureMemberDecodesToItsSizeAndCrc) {
    std::map<int, int> perMethod;
    int garbled = 0;
    for (const ArjMember& m : AllFixtureMembers()) {
        if (m.header.isDirectory()) continue;
        SCOPED_TRACE(m.archive + ": " + m.header.name + " method " + std::to_string(m.header.method));
        VectorSink out;
        DecodeResult r;
        ASSERT_EQ(Decode(m, m.data, out, &r), Status::Ok);
        EXPECT_EQ(out.bytes.size(), m.header.size);
        EXPECT_EQ(Crc32(0, out.bytes), m.header.crc);
        if (m.header.method != 0) {
            EXPECT_LE(r.consumed, m.data.size());
        }
        ++perMethod[m.header.method];
        garbled += m.header.garbled();
    }
    for (int method = 0; method <= 4; ++method)
        EXPECT_GT(perMethod[method], 0) << "no member of method " << method;
    EXPECT_GT(garbled, 0);
}

TEST(ArjMethods, AWrongPasswordGivesOtherBytes) {
    for (const ArjMember& m : MembersOf(testing::DataPath("arj/encrypted.arj"))) {
        SpanSource src(m.data);
        const std::string wrong = "secreT";
        ArjUngarble plain(src,
                          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(wrong.data()),
                                                        wrong.size()),
                          m.header.garbleModifier);
        VectorSink out;
        ArjDecode(m.header.method, plain, out, m.header.size, nullptr);
        EXPECT_LE(out.bytes.size(), m.header.size);
        EXPECT_NE(Crc32(0, out.bytes), m.header.crc);
    }
}

// Cutting the input anywhere never yields more than the announced size and
// never a clean result with the wrong bytes.
TEST(ArjMethods, CutStreamsStopWithinBounds) {
    for (const ArjMember& m : AllFixtureMembers()) {
        if (m.header.method == 0 || m.header.garbled() || m.data.size() > 8000) continue;
        SCOPED_TRACE(m.archive + ": " + m.header.name);
        for (std::size_t n = 0; n < m.data.size(); n += 1 + n / 16) {
            VectorSink out;
            const Status st = Decode(m, std::span<const std::uint8_t>(m.data.data(), n), out);
            ASSERT_LE(out.bytes.size(), m.header.size);
            if (st == Status::Ok) {
                EXPECT_EQ(Crc32(0, out.bytes), m.header.crc) << n;
            } else {
                EXPECT_TRUE(st == Status::Truncated || st == Status::DataError) << StatusName(st);
            }
        }
    }
}

// Flipped bits give an error or wrong bytes, never more than the size.
TEST(ArjMethods, DamagedStreamsStayWithinTheirSize) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (const ArjMember& m : AllFixtureMembers()) {
        if (m.header.method == 0 || m.header.garbled() || m.data.empty()) continue;
        for (int round = 0; round < 60; ++round) {
            std::vector<std::uint8_t> bad = m.data;
            for (int i = 0; i < 3; ++i)
                bad[next() % bad.size()] ^= static_cast<std::uint8_t>(1u << (next() % 8));
            VectorSink out;
            Decode(m, bad, out);
            ASSERT_LE(out.bytes.size(), m.header.size);
        }
    }
}

// A member asked for fewer bytes than it holds stops at that count.
TEST(ArjMethods, OutputNeverPassesTheAnnouncedSize) {
    for (const ArjMember& m : AllFixtureMembers()) {
        if (m.header.method == 0 || m.header.size < 10) continue;
        VectorSink out;
        Decode(m, m.data, out, nullptr, m.header.size / 2);
        EXPECT_EQ(out.bytes.size(), m.header.size / 2) << m.archive << ": " << m.header.name;
    }
}

// Hand-made method-4 streams: a literal, then a match reaching before the
// start of the member, which is damage rather than zeros.
TEST(ArjMethods, FastModeRejectsADistanceBeforeTheStart) {
    // 0 (length prefix: literal) + 'A' (8 bits), then a length code 1
    // (prefix 1, then 1 bit 0: a match of 3), distance prefix 0 and
    // 9 bits of 5: distance 6 with one byte written.
    const std::uint8_t stream[] = {0x20, 0xC0, 0x14, 0x00};
    SpanSource src(stream);
    VectorSink out;
    EXPECT_EQ(ArjDecode(4, src, out, 4, nullptr), Status::DataError);
    EXPECT_EQ(out.bytes, std::vector<std::uint8_t>{'A'});
}

TEST(ArjMethods, UnknownMethodsAreRefused) {
    const std::uint8_t stream[] = {0, 0, 0, 0};
    for (unsigned method : {0u, 5u, 9u}) {
        SpanSource src(stream);
        VectorSink out;
        EXPECT_EQ(ArjDecode(method, src, out, 4, nullptr), Status::DataError) << method;
        EXPECT_TRUE(out.bytes.empty());
    }
}

}  // namespace
}  // namespace orvane::codecs
