// bzip2, ZIP's LZMA, zstd and xz: the decoders over libbz2, liblzma and
// libzstd, against streams those libraries' encoders write here. One table
// of methods, the same properties for each: every input kind comes back
// whatever the read sizes, the output limit holds, and damage or a cut
// ends with an error, never success with wrong data.
#include "codecs/bzip2.h"
#include "codecs/lzma.h"
#include "codecs/memio.h"
#include "codecs/xz.h"
#include "codecs/zstd.h"

#include "methods_support.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY   // ZSTD_getFrameHeader
#include <zstd.h>

namespace orvane::codecs {
namespace {

using testing::Bytes;

Bytes Bzip2Encode(const Bytes& in) {
    Bytes out(in.size() + in.size() / 100 + 700);
    unsigned n = static_cast<unsigned>(out.size());
    char none = 0;   // the library wants a pointer even for no input
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &n,
                                       in.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                       static_cast<unsigned>(in.size()), 1, 0, 0),
              BZ_OK);
    out.resize(n);
    return out;
}

Bytes XzEncode(const Bytes& in) {
    Bytes out(lzma_stream_buffer_bound(in.size()));
    std::size_t pos = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, in.data(), in.size(), out.data(), &pos,
                                      out.size()),
              LZMA_OK);
    out.resize(pos);
    return out;
}

Bytes ZstdEncode(const Bytes& in) {
    Bytes out(ZSTD_compressBound(in.size()));
    const std::size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 5);
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    return out;
}

// ZIP's LZMA: version 9.20, properties size 5, the properties, the raw
// stream; with or without the end marker.
Bytes LzmaZipEncode(const Bytes& in, bool endMarker) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1u << 20;
    options.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out = {9, 20, 5, 0};
    std::uint8_t props[5];
    lzma_filter forProps = {LZMA_FILTER_LZMA1, &options};
    EXPECT_EQ(lzma_properties_encode(&forProps, props), LZMA_OK);
    out.insert(out.end(), props, props + 5);
    lzma_stream s = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&s, filters), LZMA_OK);
    Bytes body(in.size() + in.size() / 2 + 1024);
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = body.data();
    s.avail_out = body.size();
    EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
    body.resize(body.size() - s.avail_out);
    lzma_end(&s);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Method {
    const char* name;
    Bytes (*encode)(const Bytes&);
    // Decodes with the member's size as the limit (and, for LZMA, its end).
    Status (*decode)(ByteSource&, ByteSink&, std::uint64_t size, DecodeResult*);
    bool joinable;   // streams written one after another are one member's data
    bool checked;    // the stream carries its own check of the data
};

const Method kMethods[] = {
    {"bzip2", Bzip2Encode, Bunzip2, true, true},
    {"lzma-eos", [](const Bytes& in) { return LzmaZipEncode(in, true); },
     [](ByteSource& in, ByteSink& out, std::uint64_t size, DecodeResult* r) {
         return UnlzmaZip(in, out, size, true, r);
     },
     false, false},
    {"lzma-no-eos", [](const Bytes& in) { return LzmaZipEncode(in, false); },
     [](ByteSource& in, ByteSink& out, std::uint64_t size, DecodeResult* r) {
         return UnlzmaZip(in, out, size, false, r);
     },
     false, false},
    {"zstd", ZstdEncode, Unzstd, true, false},
    {"xz", XzEncode, Unxz, true, true},
};

struct Outcome {
    Status status;
    Bytes out;
    DecodeResult result;
};

Outcome DecodeWith(const Method& m, const Bytes& in, std::uint64_t size, std::size_t step = 0) {
    VectorSink out;
    DecodeResult r;
    Status st;
    if (step) {
        testing::TrickleSource src(in, step);
        st = m.decode(src, out, size, &r);
    } else {
        SpanSource src(in);
        st = m.decode(src, out, size, &r);
    }
    return {st, std::move(out.bytes), r};
}

class LibraryMethod : public ::testing::TestWithParam<Method> {};

TEST_P(LibraryMethod, EveryInputKindComesBack) {
    const Method& m = GetParam();
    for (const auto& kind : testing::kInputKinds) {
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{300000}}) {
            SCOPED_TRACE(::testing::Message() << kind.name << " " << n);
            const Bytes input = kind.make(n, 5);
            const Bytes stream = m.encode(input);
            for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{777}}) {
                if (step == 1 && n > 1000) continue;
                const Outcome o = DecodeWith(m, stream, input.size(), step);
                ASSERT_EQ(o.status, Status::Ok) << StatusName(o.status) << " step " << step;
                EXPECT_TRUE(o.out == input);
                EXPECT_EQ(o.result.produced, input.size());
                EXPECT_EQ(o.result.consumed, stream.size());
            }
        }
    }
}

TEST_P(LibraryMethod, OutputNeverPassesTheLimit) {
    const Method& m = GetParam();
    const Bytes input = testing::RepetitiveInput(200000, 2);
    const Bytes stream = m.encode(input);
    for (std::uint64_t limit : {0ull, 1ull, 4096ull, 65536ull, 65537ull, 199999ull}) {
        const Outcome o = DecodeWith(m, stream, limit);
        EXPECT_LE(o.out.size(), limit);
        // LZMA without an end marker ends where the size says; a stream
        // that is not finished there is damage (its range coder is not at
        // its end). The bytes it gave are right.
        if (std::string(m.name) == "lzma-no-eos") {
            EXPECT_EQ(o.status, Status::DataError) << limit;
            EXPECT_TRUE(std::equal(o.out.begin(), o.out.end(), input.begin())) << limit;
        } else {
            EXPECT_EQ(o.status, Status::OutputLimit) << limit << " " << StatusName(o.status);
        }
    }
}

TEST_P(LibraryMethod, EveryCutFails) {
    const Method& m = GetParam();
    const Bytes input = testing::TextInput(30000, 4);
    const Bytes stream = m.encode(input);
    for (std::size_t cut = 0; cut < stream.size(); cut += cut < 40 || stream.size() - cut < 40 ? 1 : 53) {
        const Outcome o = DecodeWith(m, Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                              input.size());
        EXPECT_NE(o.status, Status::Ok) << cut;
        EXPECT_LE(o.out.size(), input.size());
    }
}

TEST_P(LibraryMethod, DamageNeverPassesAsTheData) {
    const Method& m = GetParam();
    const Bytes input = testing::BinaryInput(30000, 6);
    const Bytes stream = m.encode(input);
    for (std::size_t at = 0; at < stream.size(); at += 7) {
        Bytes bad = stream;
        bad[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
        const Outcome o = DecodeWith(m, bad, input.size());
        EXPECT_LE(o.out.size(), input.size());
        // A stream with its own check never passes wrong data as good;
        // for the others the member's CRC is what tells.
        if (m.checked && o.status == Status::Ok) {
            EXPECT_TRUE(o.out == input) << at;
        }
    }
}

TEST_P(LibraryMethod, GarbageAndNothingAreRefused) {
    const Method& m = GetParam();
    EXPECT_NE(DecodeWith(m, {}, 10).status, Status::Ok);
    const Bytes garbage = testing::RandomInput(5000, 9);
    const Outcome o = DecodeWith(m, garbage, 1u << 20);
    EXPECT_NE(o.status, Status::Ok);
}

// Two streams one after the other: one member's data for the formats that
// allow it; for LZMA the first stream is the member and the rest is left
// unread.
TEST_P(LibraryMethod, JoinedStreams) {
    const Method& m = GetParam();
    const Bytes a = testing::TextInput(7000, 1), b = testing::BinaryInput(9000, 2);
    Bytes stream = m.encode(a);
    const std::size_t first = stream.size();
    const Bytes second = m.encode(b);
    stream.insert(stream.end(), second.begin(), second.end());
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    const Outcome o = DecodeWith(m, stream, m.joinable ? both.size() : a.size(), 100);
    ASSERT_EQ(o.status, Status::Ok) << StatusName(o.status);
    EXPECT_TRUE(o.out == (m.joinable ? both : a));
    if (!m.joinable) {
        EXPECT_EQ(o.result.consumed, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, LibraryMethod, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<Method>& p) {
                             std::string n = p.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// ZIP's LZMA header, field by field.
TEST(LzmaZip, HeaderFields) {
    const Bytes input = testing::TextInput(4000, 3);
    const Bytes good = LzmaZipEncode(input, true);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        Status want;
    };
    const Case cases[] = {
        {"another SDK version is fine", 0, 4, Status::Ok},
        {"properties size 4", 2, 4, Status::DataError},
        {"properties size 6", 2, 6, Status::DataError},
        {"properties size above 255", 3, 1, Status::DataError},
        {"lc/lp/pb byte 225", 4, 225, Status::DataError},
        {"a dictionary of 4 GiB - 1 is taken at the member's size", 8, 0xFF, Status::Ok},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        bad[c.at] = c.value;
        if (c.at == 8) bad[5] = bad[6] = bad[7] = 0xFF;
        SpanSource src(bad);
        VectorSink out;
        const Status st = UnlzmaZip(src, out, input.size(), true, nullptr);
        EXPECT_EQ(st, c.want) << c.what << ": " << StatusName(st);
        if (c.want == Status::Ok) {
            EXPECT_TRUE(out.bytes == input) << c.what;
        }
    }
    for (std::size_t cut = 0; cut < 9; ++cut) {
        SpanSource src(std::span<const std::uint8_t>(good.data(), cut));
        VectorSink out;
        EXPECT_EQ(UnlzmaZip(src, out, input.size(), true, nullptr), Status::Truncated) << cut;
    }
}

// An end marker where the flag says none is taken, as 7-Zip takes it.
TEST(LzmaZip, EndMarkerWithoutTheFlag) {
    const Bytes input = testing::TextInput(4000, 8);
    const Bytes stream = LzmaZipEncode(input, true);
    SpanSource src(stream);
    VectorSink out;
    EXPECT_EQ(UnlzmaZip(src, out, input.size(), false, nullptr), Status::Ok);
    EXPECT_TRUE(out.bytes == input);
}

// A member that says it is longer than its stream: with the end marker the
// marker ends it short of the size (the engine compares the sizes); without
// one the stream runs out.
TEST(LzmaZip, SizeBeyondTheStream) {
    const Bytes input = testing::TextInput(4000, 8);
    for (bool eos : {true, false}) {
        const Bytes stream = LzmaZipEncode(input, eos);
        SpanSource src(stream);
        VectorSink out;
        const Status st = UnlzmaZip(src, out, input.size() + 10, eos, nullptr);
        if (eos) {
            EXPECT_EQ(st, Status::Ok);
            EXPECT_TRUE(out.bytes == input);
        } else {
            EXPECT_NE(st, Status::Ok);
            EXPECT_LE(out.bytes.size(), input.size() + 10);
        }
    }
}

TEST(Xz, MemoryBeyondTheLimitIsRefused) {
    // A stream that asks for a 1.5 GiB dictionary: refused without decoding.
    const Bytes input = testing::TextInput(1000, 1);
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    options.dict_size = 1536u << 20;
    lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes stream(lzma_stream_buffer_bound(input.size()));
    std::size_t pos = 0;
    ASSERT_EQ(lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC32, nullptr, input.data(), input.size(),
                                        stream.data(), &pos, stream.size()),
              LZMA_OK);
    stream.resize(pos);
    SpanSource src(stream);
    VectorSink out;
    EXPECT_EQ(Unxz(src, out, input.size(), nullptr), Status::DataError);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(Zstd, WindowBeyondTheLimitIsRefused) {
    const Bytes input = testing::TextInput(1000, 1);
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ASSERT_NE(c, nullptr);
    ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, 30);
    ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 0);
    Bytes stream(ZSTD_compressBound(input.size()) + 64);
    ZSTD_outBuffer out{stream.data(), stream.size(), 0};
    // Fed as a stream of unknown length, so the frame keeps its 1 GiB window.
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ASSERT_FALSE(ZSTD_isError(ZSTD_compressStream2(c, &out, &in, ZSTD_e_continue)));
    ZSTD_inBuffer none{nullptr, 0, 0};
    ASSERT_EQ(ZSTD_compressStream2(c, &out, &none, ZSTD_e_end), 0u);
    ZSTD_frameHeader header;
    ASSERT_EQ(ZSTD_getFrameHeader(&header, stream.data(), out.pos), 0u);
    ASSERT_GT(header.windowSize, std::uint64_t{1} << kZstdWindowLogMax);
    ZSTD_freeCCtx(c);
    stream.resize(out.pos);
    SpanSource src(stream);
    VectorSink sink;
    EXPECT_EQ(Unzstd(src, sink, input.size(), nullptr), Status::DataError);
}

// Frames of libzstd's pre-1.0 formats (magic 0xFD2FB527 here, v0.7) are
// not ZIP's method 93 and are refused before the library sees them; a
// skippable frame is stepped over.
TEST(Zstd, OnlyStandardAndSkippableFrames) {
    const Bytes input = testing::TextInput(3000, 2);
    Bytes stream = ZstdEncode(input);
    Bytes legacy = stream;
    legacy[0] = 0x27;
    SpanSource a(legacy);
    VectorSink outA;
    EXPECT_EQ(Unzstd(a, outA, input.size(), nullptr), Status::DataError);
    EXPECT_TRUE(outA.bytes.empty());

    Bytes skippable = {0x5A, 0x2A, 0x4D, 0x18, 3, 0, 0, 0, 'a', 'b', 'c'};
    skippable.insert(skippable.end(), stream.begin(), stream.end());
    SpanSource b(skippable);
    VectorSink outB;
    EXPECT_EQ(Unzstd(b, outB, input.size(), nullptr), Status::Ok);
    EXPECT_TRUE(outB.bytes == input);
    // Trailing bytes that are no frame are damage.
    stream.push_back(0x27);
    stream.push_back(0xB5);
    SpanSource c(stream);
    VectorSink outC;
    EXPECT_NE(Unzstd(c, outC, input.size(), nullptr), Status::Ok);
}

TEST(LibraryMethods, SinkRefusalStops) {
    for (const Method& m : kMethods) {
        const Bytes input = testing::TextInput(200000, 1);
        const Bytes stream = m.encode(input);
        SpanSource src(stream);
        testing::FailingSink sink(1000);
        EXPECT_EQ(m.decode(src, sink, input.size(), nullptr), Status::SinkError) << m.name;
    }
}

}  // namespace
}  // namespace orvane::codecs
