// The methods of ARC archives (1 to 9).
//
//   ArcResult r;
//   Status s = ArcDecode(method, source, sink, size, &r);   // r.crc: CRC-16 of the output
//
// 1, 2  stored
// 3     packed: run-length coding, 0x90 the repeat marker
// 4     squeezed: run-length coding, then a static Huffman code whose tree
//       is stored in front of the data
// 5     crunched: 12-bit LZW, the codes placed in the table by hashing
// 6     crunched: run-length coding, then method 5
// 7     crunched: run-length coding, then method 5 with a newer hash
// 8     crunched: run-length coding, then LZW of 9 to 12 bits with a clear
//       code, the layout of Unix compress; a byte holding 12 comes first
// 9     squashed: LZW of 9 to 13 bits with a clear code, no run-length coding
#pragma once

#include "codecs/crc16.h"

#include <cstddef>
#include <cstdint>

#include "codecs/codecs.h"

namespace orvane::codecs {

struct ArcResult : DecodeResult {
    std::uint16_t crc = 0;   // CRC-16 of the bytes given to the sink
};

// Whether ArcDecode knows the method.
bool ArcMethodBuiltIn(std::uint8_t method);

// Decodes one member's data, the whole source. Output beyond `limit` bytes
// stops the decoder with Status::OutputLimit after exactly `limit` bytes.
// A method it does not know is Status::DataError.
Status ArcDecode(std::uint8_t method, ByteSource& source, ByteSink& sink, std::uint64_t limit, ArcResult* result);

// ARC's CRC-16 is codecs/crc16.h, which LZH shares.

}  // namespace orvane::codecs
