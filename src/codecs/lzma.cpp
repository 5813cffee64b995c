// ZIP's LZMA: the header read here, the stream decoded by liblzma's LZMA1
// decoder in the form that knows the uncompressed size (LZMA1EXT), which
// both stops there and takes an end marker found there.
#include "codecs/lzma.h"

#include <algorithm>

#include "codecs/lzma_stream.h"
#include "formats/littleendian.h"   // header only: codecs link nothing of formats

namespace orvane::codecs {

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kPropertiesSize = 5;
// lc < 9, lp < 5, pb < 5, packed as (pb * 5 + lp) * 9 + lc.
constexpr unsigned kPropertiesByteLimit = 9 * 5 * 5;

// Reads exactly n bytes from the pump's input.
bool Take(StreamPump& pump, std::uint8_t* to, std::size_t n) {
    while (n) {
        if (pump.inputLeft() == 0 && !pump.refill()) return false;
        const std::size_t k = std::min(n, pump.inputLeft());
        std::copy_n(pump.input(), k, to);
        pump.used(k);
        to += k;
        n -= k;
    }
    return true;
}

}  // namespace

Status UnlzmaZip(ByteSource& in, ByteSink& out, std::uint64_t size, bool endMarker, DecodeResult* result) {
    StreamPump pump(in, out, size);
    std::uint8_t header[kHeaderSize + kPropertiesSize];
    if (!Take(pump, header, kHeaderSize)) {
        pump.report(result);
        return Status::Truncated;
    }
    // header[0..1] is the SDK version that wrote it: of no consequence.
    if (Le16(header + 2) != kPropertiesSize) {
        pump.report(result);
        return Status::DataError;
    }
    if (!Take(pump, header + kHeaderSize, kPropertiesSize)) {
        pump.report(result);
        return Status::Truncated;
    }
    const std::uint8_t* props = header + kHeaderSize;
    if (props[0] >= kPropertiesByteLimit) {
        pump.report(result);
        return Status::DataError;
    }

    lzma_options_lzma options{};
    options.lc = props[0] % 9;
    options.lp = (props[0] / 9) % 5;
    options.pb = props[0] / 45;
    // The dictionary need not be larger than what the stream can produce:
    // a member of a few bytes claiming 4 GiB gets a few kilobytes.
    const std::uint32_t declared = Le32(props + 1);
    options.dict_size = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(declared, size)));
    // With the end marker announced, the marker ends the stream, and a
    // stream that runs past the member's size is caught by the pump's limit.
    // Without it the size ends the stream; a marker found just there is
    // taken too (some writers leave the flag clear).
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, endMarker ? UINT64_MAX : size);

    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    LzmaStream stream;
    const lzma_ret rc = lzma_raw_decoder(&stream.get(), filters);
    Status st = rc == LZMA_OK ? stream.pump(pump) : LzmaFailure(rc);
    pump.report(result);
    return st;
}

}  // namespace orvane::codecs
