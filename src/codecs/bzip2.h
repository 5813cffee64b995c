// bzip2 (ZIP method 12): one bzip2 stream, decoded with libbz2. Later
// streams joined to the first (what parallel bzip2 writers produce) are
// decoded too, as long as member data remains.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>

namespace orvane::codecs {

// Never writes more than outputLimit bytes: a stream that would produce
// more ends with Status::OutputLimit. Damage is Status::DataError, a stream
// cut short Status::Truncated. result may be null.
Status Bunzip2(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result);

}  // namespace orvane::codecs
