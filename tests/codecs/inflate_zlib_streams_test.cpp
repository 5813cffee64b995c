// Streams made by zlib with every level, strategy, window size and memory
// level, whole or flushed in pieces, decode byte for byte; the decoder reads
// through sources that hand out a byte at a time as well as whole buffers.
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include "methods_support.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace orvane::codecs {
namespace {

using testing::Bytes;

void ExpectDecodes(const Bytes& stream, const Bytes& original, const std::string& what) {
    // Trailing bytes after the stream must be left alone.
    Bytes data = stream;
    data.insert(data.end(), {0xAB, 0xCD, 0xEF});
    SpanSource src(data);
    VectorSink out;
    InflateResult r;
    ASSERT_EQ(InflateOwn(src, out, kNoOutputLimit, &r), Status::Ok) << what;
    ASSERT_TRUE(out.bytes == original) << what;
    ASSERT_EQ(r.consumed, stream.size()) << what;
}

TEST(InflateZlibStreams, LevelsStrategiesWindowsAndMemoryLevels) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    const std::size_t sizes[] = {0, 1, 2, 3, 100, 4096, 40000, 150000};
    int streams = 0;
    std::uint32_t seed = 1;
    for (const auto& kind : testing::kInputKinds)
        for (std::size_t size : sizes) {
            const Bytes input = kind.make(size, seed++);
            for (int level = 0; level <= 9; ++level)
                for (int strategy : strategies)
                    for (int windowBits : {9, 12, 15})
                        for (int memLevel : {1, 8, 9}) {
                            // Keep the count in the thousands, not tens of thousands.
                            if (size > 4096 && (memLevel != 8 || windowBits == 12)) continue;
                            const std::string what = std::string(kind.name) + " size " + std::to_string(size) +
                                                     " level " + std::to_string(level) + " strategy " +
                                                     std::to_string(strategy) + " wbits " +
                                                     std::to_string(windowBits) + " mem " + std::to_string(memLevel);
                            ExpectDecodes(testing::ZlibDeflateRaw(input, level, windowBits, memLevel, strategy), input, what);
                            ++streams;
                        }
        }
    EXPECT_GT(streams, 2000);
}

TEST(InflateZlibStreams, FlushedPiecesGiveEmptyStoredAndManySmallBlocks) {
    for (const auto& kind : testing::kInputKinds) {
        const Bytes input = kind.make(70000, 11);
        for (int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK})
            for (std::size_t chunk : {1u, 7u, 1000u, 33000u})
                for (int level : {1, 6, 9}) {
                    if (chunk == 1 && kind.make != testing::TextInput) continue;
                    ExpectDecodes(testing::ZlibDeflateRawChunked(input, level, chunk, flush), input,
                                  std::string(kind.name) + " flush " + std::to_string(flush) + " chunk " +
                                      std::to_string(chunk) + " level " + std::to_string(level));
                }
    }
}

TEST(InflateZlibStreams, ByteAtATimeSourceAndLongRuns) {
    Bytes input(3 * 1024 * 1024, 'z');  // one long run: matches of 258 at distance 1
    const Bytes text = testing::TextInput(300000, 5);
    input.insert(input.end(), text.begin(), text.end());
    for (int level : {1, 9}) {
        const Bytes stream = testing::ZlibDeflateRaw(input, level);
        for (std::size_t step : {1u, 3u, 4096u}) {
            testing::TrickleSource src(stream, step);
            VectorSink out;
            InflateResult r;
            ASSERT_EQ(InflateOwn(src, out, kNoOutputLimit, &r), Status::Ok);
            ASSERT_TRUE(out.bytes == input) << "step " << step;
            EXPECT_EQ(r.consumed, stream.size());
        }
    }
}

TEST(InflateZlibStreams, DistancesOfTheWholeWindow) {
    // Blocks of random data repeated exactly 32,768 bytes later, and at the
    // smallest distances: every edge of the history.
    Bytes input = testing::RandomInput(32768, 9);
    const Bytes again(input.begin(), input.end());
    input.insert(input.end(), again.begin(), again.end());
    input.insert(input.end(), again.begin(), again.begin() + 5000);
    for (int d = 1; d <= 9; ++d)
        for (int i = 0; i < 600; ++i) input.push_back(input[input.size() - static_cast<std::size_t>(d)]);
    for (int level : {1, 6, 9}) ExpectDecodes(testing::ZlibDeflateRaw(input, level), input, "window edges");
}

}  // namespace
}  // namespace orvane::codecs
