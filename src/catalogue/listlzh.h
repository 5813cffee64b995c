// LZH (LHA) archives: reading one member header at an offset of the open
// file and the walk over all of them (listlzh.cpp). The header fields
// themselves are read by formats/lzh_header.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/readutil.h"
#include "formats/lzh_header.h"   // kLzhSearchLimit
#include "platform/files.h"

namespace orvane {


struct LzhHeader {
    std::string path;           // UTF-8: the directory, then the name, "/" between parts
    char method[6] = {};        // "-lh5-" and a terminator
    int level = 0;
    std::uint64_t packed = 0;   // the member's data, extended headers not included
    std::uint64_t size = 0;
    std::uint32_t dosDateTime = 0;
    std::uint64_t next = 0;     // where the following header starts
};

enum class LzhRead {
    Member,
    End,         // the archive's end: an end mark or the end of the file
    Truncated,   // the file ends inside this header
    Damaged,     // a header that cannot be read (checksum, sizes, level)
};

// Reads the header at `offset`.
LzhRead ReadLzhHeader(File& file, std::uint64_t offset, LzhHeader& header);

// How a walk over the members ended.
enum class LzhWalk {
    NotFound,        // no header within the search limit: not an LZH archive
    Complete,        // every member up to the end of the archive
    DamagedHeader,   // stopped at a header that cannot be read
    CutShort,        // the file ends inside a header or inside a member's data
};

struct LzhWalkResult {
    LzhWalk outcome = LzhWalk::NotFound;
    std::size_t members = 0;     // members reported
    std::uint64_t stopAt = 0;    // DamagedHeader, CutShort: offset of the header concerned
    bool inData = false;         // CutShort: inside the data of the last member reported
    std::string cutMember;       // that member's path
};

// Lists the members from the first header the search finds until the list
// ends. A member whose data runs past the end of the file is still reported
// (its header is whole); the walk then ends as CutShort.
LzhWalkResult WalkLzh(File& file, const MemberFn& onMember);

}  // namespace orvane
