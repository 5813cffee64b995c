// The compressed methods of LZH (LHA, LHarc) and LArc archives.
//
//   -lh4- -lh5- -lh6- -lh7-  LZSS over a 4, 8, 32 or 64 KiB window with
//                            static Huffman codes sent per block (LHA 2.x
//                            and every later archiver);
//   -lh1-                    LZSS over 4 KiB, matches of up to 60 bytes, an
//                            adaptive Huffman code (LHarc 1.x);
//   -lzs- -lz5-              LArc's plain LZSS over 2 and 4 KiB.
// The stored methods (-lh0-, -lz4-) need no decoder: the engine copies them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "codecs/codecs.h"

namespace orvane::codecs {

enum class LzhMethod : std::uint8_t { Lh1, Lh4, Lh5, Lh6, Lh7, Lzs, Lz5 };

// The method of a five-character id such as "-lh5-"; nothing for the
// stored methods, directories and ids this decoder does not know.
std::optional<LzhMethod> LzhMethodFromId(std::string_view id);

// Decodes exactly `size` bytes. Running out of input first is
// Status::Truncated; a code, table or distance the method cannot hold is
// Status::DataError. Never more than `size` bytes reach the sink.
Status DecodeLzh(LzhMethod method, ByteSource& in, ByteSink& out, std::uint64_t size, DecodeResult* result);

}  // namespace orvane::codecs
