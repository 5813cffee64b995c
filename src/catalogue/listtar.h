// TAR archives: the walk over the 512-byte headers (listtar.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "catalogue/readutil.h"
#include "platform/files.h"

namespace orvane {

enum class TarResult {
    Ok,
    Invalid,   // "Invalid archive directory": bad header, checksum, size or a short read
};

TarResult WalkTar(File& file, const MemberFn& onMember);

// A numeric header field: octal text (leading blanks skipped, the digits
// ended by the field's end, a NUL or a blank; nothing but blanks is not a
// number) or, for values too large for octal, GNU's base-256 form (first
// byte 0x80). Negative base-256 values are refused.
std::optional<std::uint64_t> ParseTarNumber(const std::uint8_t* field, std::size_t width);

}  // namespace orvane
