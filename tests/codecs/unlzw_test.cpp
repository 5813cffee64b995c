// The compress (.Z) decoder against files written by ncompress 4.2.4.6 at
// every code width, and against a small encoder kept here for the forms the
// tool does not write (no block mode, frequent clears, the 9-bit layout of
// the original compress that widens to 10 bits).
#include "codecs/unlzw.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/testdata.h"

namespace orvane::codecs {
namespace {

using orvane::testing::DataPath;

class StringSource final : public ByteSource {
public:
    explicit StringSource(std::string data, std::size_t step = SIZE_MAX) : data_(std::move(data)), step_(step) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        n = std::min({n, step_, data_.size() - pos_});
        std::copy(data_.begin() + static_cast<long>(pos_), data_.begin() + static_cast<long>(pos_ + n), buf);
        pos_ += n;
        return n;
    }

private:
    std::string data_;
    std::size_t step_;
    std::size_t pos_ = 0;
};

class StringSink final : public ByteSink {
public:
    std::string out;
    std::size_t refuseAfter = SIZE_MAX;
    bool write(const std::uint8_t* data, std::size_t n) override {
        if (out.size() + n > refuseAfter) return false;
        out.append(reinterpret_cast<const char*>(data), n);
        return true;
    }
};

std::string ReadFile(const std::string& relative) {
    std::ifstream in(DataPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

// Decodes a whole .Z file (signature included).
Status Decode(const std::string& file, std::string& out, std::uint64_t limit = UINT64_MAX, std::size_t step = SIZE_MAX,
              UnlzwResult* resultOut = nullptr) {
    StringSource src(file.size() >= 2 ? file.substr(2) : std::string(), step);
    StringSink sink;
    UnlzwResult result;
    Status s = Unlzw(src, sink, limit, &result);
    out = sink.out;
    EXPECT_EQ(result.produced, out.size());
    if (resultOut) *resultOut = result;
    return s;
}

// An LZW encoder in the compress layout: codes least-significant bit first,
// groups of eight codes padded out whenever the width changes or the table
// is cleared. `clearEvery` > 0 emits a clear after that many input bytes.
// With a largest width of 9, `widenNine` picks the original compress layout
// (10-bit codes once the table is full); otherwise the codes stay 9 bits.
std::string Encode(const std::string& in, int maxBits, bool blockMode, std::size_t clearEvery = 0,
                   bool widenNine = true) {
    std::string out("\x1f\x9d", 2);
    out.push_back(static_cast<char>((blockMode ? 0x80 : 0) | maxBits));
    std::uint64_t acc = 0;
    int accBits = 0;
    int bits = 9;
    unsigned codesAtWidth = 0;
    const unsigned maxMax = 1u << maxBits;
    auto put = [&](unsigned code) {
        acc |= static_cast<std::uint64_t>(code) << accBits;
        accBits += bits;
        while (accBits >= 8) {
            out.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            accBits -= 8;
        }
        ++codesAtWidth;
    };
    auto padGroup = [&] {
        while (codesAtWidth % 8 != 0) put(0);
        codesAtWidth = 0;
    };
    std::map<std::pair<unsigned, unsigned char>, unsigned> dict;
    unsigned encFree = blockMode ? 257 : 256;
    unsigned decFree = encFree;    // the decoder's next free code, one step behind
    bool first = true;             // the decoder adds nothing for this code
    unsigned maxCode = 511;
    auto emit = [&](unsigned code) {
        if (decFree > maxCode && bits < 16) {
            if (maxBits == 9 && bits == 9 && !widenNine) {
                maxCode = maxMax;
            } else {
                padGroup();
                ++bits;
                maxCode = bits == maxBits ? maxMax : (1u << bits) - 1;
            }
        }
        put(code);
        if (!first && decFree < maxMax) ++decFree;
        first = false;
    };
    std::size_t i = 0;
    std::size_t sinceClear = 0;
    while (i < in.size()) {
        unsigned code = static_cast<unsigned char>(in[i++]);
        ++sinceClear;
        while (i < in.size()) {
            auto it = dict.find({code, static_cast<unsigned char>(in[i])});
            if (it == dict.end()) break;
            code = it->second;
            ++i;
            ++sinceClear;
        }
        emit(code);
        if (i < in.size() && encFree < maxMax) dict[{code, static_cast<unsigned char>(in[i])}] = encFree++;
        if (blockMode && clearEvery && sinceClear >= clearEvery && i < in.size()) {
            emit(256);
            padGroup();
            bits = 9;
            maxCode = 511;
            dict.clear();
            encFree = 257;
            decFree = 256;   // the code after a clear makes a dummy entry
            sinceClear = 0;
        }
    }
    if (accBits > 0) out.push_back(static_cast<char>(acc & 0xFF));
    return out;
}

std::string Pseudorandom(std::size_t n, std::uint32_t seed, int alphabet) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>('a' + (seed >> 24) % static_cast<unsigned>(alphabet));
    }
    return s;
}

// Words with bursts of noise: the noise lowers the compression ratio, so
// compress clears its table, and the words fill it. The Z/mixed-b*.bin.Z
// files hold MixedInput(24000, 1).
std::string MixedInput(std::size_t n, std::uint32_t seed) {
    static const char* const kWords[] = {
        "alpha",   "bravo",     "charlie", "delta",   "echo",    "foxtrot", "golf",  "hotel",
        "india",   "juliet",    "kilo",    "lima",    "mike",    "november", "oscar", "papa",
        "quebec",  "romeo",     "sierra",  "tango",   "uniform", "victor",  "whiskey", "xray",
        "yankee",  "zulu",      "header",  "member",  "offset",  "archive", "directory", "deflate",
        "inflate", "window",    "table",   "code",    "width",   "clear",   "group"};
    constexpr std::uint32_t kCount = sizeof kWords / sizeof kWords[0];
    std::uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    std::string out;
    while (out.size() < n) {
        const std::uint32_t r = next();
        if (r % 97 == 0) {
            const std::uint32_t k = 64 + next() % 512;
            for (std::uint32_t i = 0; i < k; ++i) out.push_back(static_cast<char>(next() & 0xFF));
        } else {
            out += kWords[r % kCount];
            out.push_back(r % 11 == 0 ? '\n' : ' ');
        }
    }
    out.resize(n);
    return out;
}

// ncompress -b9 keeps 9-bit codes when its table is full, as its flags say;
// its own uncompress and gzip refuse those files, 7-Zip reads them. Every
// width decodes to the input, and the 9-bit file's codes stay 9 bits wide
// through two table fills and a clear.
TEST(Unlzw, NcompressFilesOfEveryWidthDecodeToTheirInput) {
    const std::string input = MixedInput(24000, 1);
    ASSERT_EQ(Crc(input), 0xB38D2AD9u);
    for (int bits = 9; bits <= 16; ++bits) {
        const std::string name = "Z/mixed-b" + std::to_string(bits) + ".bin.Z";
        const std::string file = ReadFile(name);
        ASSERT_GT(file.size(), 3u) << name;
        EXPECT_EQ(static_cast<std::uint8_t>(file[2]), 0x80 + bits) << name;
        std::string out;
        UnlzwResult r;
        EXPECT_EQ(Decode(file, out, UINT64_MAX, SIZE_MAX, &r), Status::Ok) << name;
        EXPECT_TRUE(out == input) << name << ": " << out.size() << " bytes";
        EXPECT_EQ(r.consumed, file.size() - 2) << name;
    }
}

// The same through ncompress on a larger input, where the codes reach 16 bits
// and the table fills and clears at every smaller width. Needs the tool.
TEST(Unlzw, NcompressOutputOfALargeInputDecodesAtEveryWidth) {
    if (std::system("command -v compress > /dev/null 2>&1") != 0) GTEST_SKIP() << "ncompress not installed";
    const std::string input = MixedInput(300000, 12);
    orvane::testing::TempDir dir;
    const std::string inPath = (dir.path() / "in.bin").string();
    orvane::testing::WriteTextFile(inPath, input);
    for (int bits = 9; bits <= 16; ++bits) {
        const std::string command = "compress -b " + std::to_string(bits) + " -c < '" + inPath + "'";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string file;
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) file.append(buf, n);
        ASSERT_EQ(::pclose(pipe), 0) << command;
        std::string out;
        EXPECT_EQ(Decode(file, out), Status::Ok) << bits;
        EXPECT_TRUE(out == input) << bits << ": " << out.size() << " bytes";
    }
}

TEST(Unlzw, FixturesDecodeToTheirManifestBytes) {
    struct Case {
        const char* file;
        std::size_t size;
        std::uint32_t crc;
    } cases[] = {
        {"Z/corpus.txt.Z", 300000, 0xFEC81350},
        {"Z/manual-b12.txt.Z", 21000, 0x7A5D96CC},
        {"Z/manual-b16.txt.Z", 21000, 0x7A5D96CC},
        {"Z/readme-docs.tar.Z", 30720, 0xEE39D58D},
        {"made/manual-b10.txt.Z", 21000, 0x7A5D96CC},
        {"made/manual-b11.txt.Z", 21000, 0x7A5D96CC},
        {"made/random-b12.bin.Z", 16384, 0x84AA0905},
        {"made/mixed-b12.bin.Z", 49000, 0xAE14279F},   // two clear codes
        {"made/zeros-b16.bin.Z", 8192, 0xD8F49994},
        {"made/one-byte.Z", 1, 0xE8B7BE43},
        {"made/empty.Z", 0, 0},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Decode(ReadFile(c.file), out), Status::Ok) << c.file;
        EXPECT_EQ(out.size(), c.size) << c.file;
        EXPECT_EQ(Crc(out), c.crc) << c.file;
    }
}

TEST(Unlzw, ReadingInAnyStepsGivesTheSameBytes) {
    // The 9-bit file makes the decoder look ahead across reads.
    for (const char* name : {"made/mixed-b12.bin.Z", "Z/mixed-b9.bin.Z"}) {
        std::string file = ReadFile(name);
        std::string whole;
        ASSERT_EQ(Decode(file, whole), Status::Ok) << name;
        for (std::size_t step : {1, 3, 9, 4096}) {
            std::string out;
            EXPECT_EQ(Decode(file, out, UINT64_MAX, step), Status::Ok) << name << " " << step;
            EXPECT_EQ(out, whole) << name << " " << step;
        }
    }
}

TEST(Unlzw, RoundTripsEveryWidthModeAndClearPattern) {
    const std::string texts[] = {Pseudorandom(40000, 1, 3), Pseudorandom(30000, 2, 26), std::string(5000, 'a'),
                                 "abababababababababab", std::string(1, 'z')};
    for (const std::string& text : texts) {
        for (int bits = 9; bits <= 16; ++bits) {
            for (bool block : {false, true}) {
                for (std::size_t clearEvery : {std::size_t(0), std::size_t(777)}) {
                    if (!block && clearEvery) continue;
                    std::string out;
                    ASSERT_EQ(Decode(Encode(text, bits, block, clearEvery), out), Status::Ok)
                        << bits << " " << block << " " << clearEvery;
                    ASSERT_EQ(out, text) << bits << " " << block << " " << clearEvery;
                }
            }
        }
    }
}

// The flags byte does not tell the two 9-bit layouts apart; the decoder
// judges from the codes after the table fills. Both layouts of the same
// text, with and without clears, ending anywhere, decode to the text.
TEST(Unlzw, BothNineBitLayoutsDecode) {
    const std::string texts[] = {Pseudorandom(40000, 1, 3), Pseudorandom(30000, 2, 26), MixedInput(24000, 1),
                                 MixedInput(9000, 5), std::string(70000, 'q')};
    for (const std::string& text : texts) {
        for (bool widen : {true, false}) {
            for (std::size_t clearEvery : {std::size_t(0), std::size_t(777), std::size_t(5000)}) {
                const std::size_t cuts[] = {text.size(), text.size() / 3 + 1, 700, 1500};
                for (std::size_t cut : cuts) {
                    const std::string part = text.substr(0, cut);
                    std::string out;
                    ASSERT_EQ(Decode(Encode(part, 9, true, clearEvery, widen), out), Status::Ok)
                        << widen << " " << clearEvery << " " << cut;
                    ASSERT_TRUE(out == part) << widen << " " << clearEvery << " " << cut << ": "
                                             << out.size();
                }
            }
            std::string out;
            ASSERT_EQ(Decode(Encode(text, 9, false, 0, widen), out), Status::Ok) << widen;
            ASSERT_TRUE(out == text) << widen;
        }
    }
}

TEST(Unlzw, TheFlagsByteIsChecked) {
    struct Case {
        std::uint8_t flags;
        Status status;
        const char* text;
    } cases[] = {
        {0x90, Status::Ok, nullptr},
        {0x10, Status::Ok, nullptr},
        {0xB0, Status::DataError, "unknown flags"},
        {0xD0, Status::DataError, "unknown flags"},
        {0x91, Status::DataError, "compressed with too many bits"},
        {0x9F, Status::DataError, "compressed with too many bits"},
    };
    for (const Case& c : cases) {
        std::string file = Encode("hello hello hello", 16, (c.flags & 0x80) != 0);
        file[2] = static_cast<char>(c.flags);
        std::string out;
        UnlzwResult r;
        EXPECT_EQ(Decode(file, out, UINT64_MAX, SIZE_MAX, &r), c.status) << int(c.flags);
        if (c.text) {
            ASSERT_NE(r.text, nullptr);
            EXPECT_STREQ(r.text, c.text);
        } else {
            EXPECT_EQ(out, "hello hello hello");
        }
    }
    std::string out;
    EXPECT_EQ(Decode(std::string("\x1f\x9d", 2), out), Status::Truncated);
}

TEST(Unlzw, CodesBeyondTheTableAreCorruptInput) {
    // First code 300 (not a literal), then a literal 'a' followed by a code
    // far beyond the next free one; the literal decoded before the fault is kept.
    auto codes9 = [](std::vector<unsigned> codes) {
        std::string out("\x1f\x9d\x90", 3);
        std::uint64_t acc = 0;
        int n = 0;
        for (unsigned c : codes) {
            acc |= static_cast<std::uint64_t>(c) << n;
            n += 9;
            while (n >= 8) {
                out.push_back(static_cast<char>(acc & 0xFF));
                acc >>= 8;
                n -= 8;
            }
        }
        if (n) out.push_back(static_cast<char>(acc));
        return out;
    };
    std::string out;
    UnlzwResult r;
    EXPECT_EQ(Decode(codes9({300, 'a'}), out, UINT64_MAX, SIZE_MAX, &r), Status::DataError);
    EXPECT_STREQ(r.text, "corrupt input.");
    EXPECT_EQ(Decode(codes9({'a', 'b', 400}), out, UINT64_MAX, SIZE_MAX, &r), Status::DataError);
    EXPECT_EQ(out, "ab");
    // The code being defined (the next free one) is fine: "a" then 257 = "aa".
    EXPECT_EQ(Decode(codes9({'a', 257}), out), Status::Ok);
    EXPECT_EQ(out, "aaa");
}

TEST(Unlzw, OutputStopsAtTheLimitAndAtARefusingSink) {
    std::string file = ReadFile("Z/manual-b16.txt.Z");
    std::string out;
    EXPECT_EQ(Decode(file, out, 5000), Status::OutputLimit);
    EXPECT_EQ(out.size(), 5000u);
    std::string whole;
    ASSERT_EQ(Decode(file, whole), Status::Ok);
    EXPECT_EQ(out, whole.substr(0, 5000));

    StringSource src(file.substr(2));
    StringSink sink;
    sink.refuseAfter = 100;
    UnlzwResult r;
    EXPECT_EQ(Unlzw(src, sink, UINT64_MAX, &r), Status::SinkError);
}

TEST(Unlzw, EveryPrefixDecodesToAPrefix) {
    // The format has no end marker: a cut file decodes to the start of the
    // data, never to something else.
    std::string file = ReadFile("made/manual-b10.txt.Z");
    std::string whole;
    ASSERT_EQ(Decode(file, whole), Status::Ok);
    for (std::size_t n = 3; n < file.size(); n += 7) {
        std::string out;
        ASSERT_EQ(Decode(file.substr(0, n), out), Status::Ok) << n;
        ASSERT_EQ(out, whole.substr(0, out.size())) << n;
    }
}

TEST(Unlzw, RandomCorruptionStaysInsideTheLimit) {
    // The 9-bit file also damages the codes the decoder looks ahead at.
    for (const char* name : {"made/random-b12.bin.Z", "Z/mixed-b9.bin.Z"}) {
        std::string good = ReadFile(name);
        std::uint32_t seed = 9;
        for (int round = 0; round < 200; ++round) {
            std::string bad = good;
            for (int i = 0; i < 3; ++i) {
                seed = seed * 1103515245u + 12345u;
                bad[3 + (seed >> 8) % (bad.size() - 3)] = static_cast<char>(seed >> 24);
            }
            std::string out;
            Status s = Decode(bad, out, 100000);
            EXPECT_TRUE(s == Status::Ok || s == Status::DataError || s == Status::OutputLimit) << name;
            EXPECT_LE(out.size(), 100000u) << name;
        }
    }
}

}  // namespace
}  // namespace orvane::codecs
