// LZH (LHA) archives: reading one member header and the walk over all of
// them (listlzh.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/readutil.h"
#include "platform/files.h"

namespace orvane {

constexpr std::size_t kLzhSearchLimit = 20000;

struct LzhHeader {
    std::string path;        // UTF-8: the directory, then the name, "/" between parts
    char method[6] = {};     // "-lh5-" and a terminator
    int level = 0;
    std::uint32_t packed = 0;   // the member's data, extended headers not included
    std::uint32_t size = 0;
    std::uint32_t dosDateTime = 0;
    std::uint64_t next = 0;     // where the following header starts
};

enum class LzhRead { Member, End };

// Reads the header at `offset`. End covers the end of the archive and any
// header that cannot be read (short, wrong checksum, sizes that do not fit).
LzhRead ReadLzhHeader(File& file, std::uint64_t offset, LzhHeader& header);

// Lists the members from the first header the search finds until the list
// ends; false when no header was found.
bool WalkLzh(File& file, const MemberFn& onMember);

}  // namespace orvane
