// Inflate and Deflate are the backend the build was configured with.
#include "codecs/deflate.h"
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include "methods_support.h"

#include <gtest/gtest.h>

namespace orvane::codecs {
namespace {

// Compares the packed bytes themselves, since two backends could both round-trip yet pack
// differently.
TEST(Backend, EntryPointsFollowTheBuild) {
    const testing::Bytes input = testing::TextInput(100000, 12);
    // Two sources over one input, as each compressor reads its own to the end.
    SpanSource a(input), b(input);
    VectorSink viaEntry, viaBackend;
    const DeflateResult r = Deflate(a, viaEntry, {6});
#if ORVANE_BACKEND_ZLIB
    DeflateZlib(b, viaBackend, {6});
#else
    DeflateOwn(b, viaBackend, {6});
#endif
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_TRUE(viaEntry.bytes == viaBackend.bytes);
    SpanSource back(viaEntry.bytes);
    VectorSink out;
    // The limit equals the input size, so output that just fills it must be Ok.
    EXPECT_EQ(Inflate(back, out, input.size(), nullptr), Status::Ok);
    EXPECT_TRUE(out.bytes == input);
}

}  // namespace
}  // namespace orvane::codecs
