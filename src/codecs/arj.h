// The ARJ methods: 1 to 3 (static Huffman coded LZ77 over a 26 KiB
// window, the three differing only in how hard the compressor searched)
// and 4 (LZ77 over a 15.5 KiB window with simple variable-length codes).
// Method 0 is a plain copy and needs no decoder.
#pragma once

#include <cstdint>
#include <span>

#include "codecs/codecs.h"

namespace orvane::codecs {

// Decodes exactly `size` bytes of ARJ method `method` (1 to 4; any other is
// Status::DataError). A match that would run past `size` is cut there, as
// the compressor never writes one; running out of input first is
// Status::Truncated.
Status ArjDecode(unsigned method, ByteSource& in, ByteSink& out, std::uint64_t size, DecodeResult* result);

// Undoes ARJ's old "garble" encryption on the fly: every byte of the
// member's data is XORed with the next password byte (cycled) plus the
// header's modifier byte. There is no check value: a wrong password shows
// as a CRC error.
class ArjUngarble final : public ByteSource {
public:
    ArjUngarble(ByteSource& in, std::span<const std::uint8_t> password, std::uint8_t modifier)
        : in_(in), password_(password), modifier_(modifier) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override;

private:
    ByteSource& in_;
    std::span<const std::uint8_t> password_;
    std::uint8_t modifier_;
    std::size_t at_ = 0;
};

}  // namespace orvane::codecs
