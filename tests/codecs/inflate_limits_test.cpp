// The output limit stops zip bombs before the excess reaches the sink; a
// refusing sink stops the decoder; consumed tells where the stream ended.
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include "methods_support.h"

#include <gtest/gtest.h>

namespace orvane::codecs {
namespace {

using testing::Bytes;

// Runs the same limit, refusal and end-of-stream checks on two inflate functions with one
// signature. Each TEST_P body calls the function through GetParam(), so a difference in status,
// delivered bytes or counters between the two shows up as a failure of one instance. The reuse
// test at the end stands apart: it drives an Inflater object directly and keeps it across streams.
struct Backend {
    const char* name;
    Status (*inflate)(ByteSource&, ByteSink&, std::uint64_t, InflateResult*);
};

class InflateLimits : public ::testing::TestWithParam<Backend> {};

TEST_P(InflateLimits, ExactLimitPassesOneLessFails) {
    for (const auto& kind : testing::kInputKinds) {
        const Bytes input = kind.make(400000, 8);
        const Bytes stream = testing::ZlibDeflateRaw(input, 6);
        {
            SpanSource src(stream);
            VectorSink out;
            // Filling the limit exactly is not an error; only output beyond it is.
            EXPECT_EQ(GetParam().inflate(src, out, input.size(), nullptr), Status::Ok) << kind.name;
            EXPECT_TRUE(out.bytes == input);
        }
        // Every limit here is below the input size, down to 0, where the first decoded byte is
        // already too many.
        for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{input.size() - 1}, std::uint64_t{200000}}) {
            SpanSource src(stream);
            VectorSink out;
            InflateResult r;
            EXPECT_EQ(GetParam().inflate(src, out, limit, &r), Status::OutputLimit) << kind.name << " " << limit;
            EXPECT_LE(out.bytes.size(), limit);
            // On failure, produced counts what the sink received, not what was decoded past the
            // limit.
            EXPECT_EQ(r.produced, out.bytes.size());
            EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), input.begin()));
        }
    }
}

TEST_P(InflateLimits, ZipBombStopsAtTheLimit) {
    // 200 MB of zeros in about 200 KB; announced as 1,000 bytes.
    const Bytes zeros(200u << 20, 0);
    const Bytes bomb = testing::ZlibDeflateRaw(zeros, 9);
    SpanSource src(bomb);
    CountingSink out;
    InflateResult r;
    EXPECT_EQ(GetParam().inflate(src, out, 1000, &r), Status::OutputLimit);
    EXPECT_LE(out.count, 1000u);
    // It stopped early rather than decoding it all and then complaining.
    EXPECT_LT(r.consumed, bomb.size() / 2);
}

TEST_P(InflateLimits, RefusingSinkStops) {
    const Bytes input = testing::TextInput(1000000, 3);
    const Bytes stream = testing::ZlibDeflateRaw(input, 6);
    SpanSource src(stream);
    // The sink's budget is a tenth of the input, so refusal comes mid-stream; with no output limit
    // set, SinkError can only come from the sink.
    testing::FailingSink sink(100000);
    EXPECT_EQ(GetParam().inflate(src, sink, kNoOutputLimit, nullptr), Status::SinkError);
    EXPECT_LE(sink.taken, 100000u);
}

TEST_P(InflateLimits, ConsumedEndsAtTheLastBlockWhateverFollows) {
    // Level 0 gives stored blocks, which hold at most 65,535 bytes each, so 100,000 bytes need
    // more than one.
    for (int level : {0, 1, 9}) {
        const Bytes input = testing::BinaryInput(100000, 4);
        const Bytes stream = testing::ZlibDeflateRaw(input, level);
        Bytes data = stream;
        const Bytes tail = testing::RandomInput(100000, 5);  // more than any read-ahead
        data.insert(data.end(), tail.begin(), tail.end());
        // The largest step, 1,048,576, exceeds stream and tail together, so one read can offer
        // both.
        for (std::size_t step : {1u, 5000u, 1u << 20}) {
            testing::TrickleSource src(data, step);
            CountingSink out;
            InflateResult r;
            ASSERT_EQ(GetParam().inflate(src, out, kNoOutputLimit, &r), Status::Ok);
            // Bytes read ahead from the tail must not be counted.
            EXPECT_EQ(r.consumed, stream.size()) << "level " << level << " step " << step;
            EXPECT_EQ(r.produced, input.size());
        }
    }
}

TEST_P(InflateLimits, EmptySourceIsTruncated) {
    // Even empty output needs a final block, so no input at all is not success.
    SpanSource src({});
    CountingSink out;
    EXPECT_EQ(GetParam().inflate(src, out, kNoOutputLimit, nullptr), Status::Truncated);
}

INSTANTIATE_TEST_SUITE_P(Backends, InflateLimits,
                         ::testing::Values(Backend{"own", InflateOwn}, Backend{"zlib", InflateZlib}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(InflateReuse, OneInflaterForManyMembers) {
    Inflater inflater;
    for (int i = 0; i < 20; ++i) {
        // Sizes run from 0 to 361,000 (i = 19), while kind and level change each round, so state
        // left by one stream would spoil the next.
        const Bytes input = testing::kInputKinds[i % 4].make(static_cast<std::size_t>(1000 * i * i), static_cast<std::uint32_t>(i));
        const Bytes stream = testing::ZlibDeflateRaw(input, 1 + i % 9);
        SpanSource src(stream);
        VectorSink out;
        ASSERT_EQ(inflater.run(src, out, kNoOutputLimit, nullptr), Status::Ok);
        ASSERT_TRUE(out.bytes == input) << i;
    }
}

}  // namespace
}  // namespace orvane::codecs
