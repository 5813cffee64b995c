// A self-extracting program made of an extractor stub and a ZIP archive:
// the stub's bytes, then the archive's, with every offset the central
// directory and the end record hold moved by the bytes now in front of the
// archive (what Info-ZIP's "zip -A" does to a stub and archive joined by
// hand). Readers that take offsets as recorded, the stub itself among them,
// then find every member where the directory says.
//
// The archive is left as it is; the result goes to a file the caller opened.
// Its own small library (no frame, no messages): the Make EXE command uses
// it directly.
#pragma once

#include <cstdint>

namespace orvane::zip {

enum class AdjustStatus {
    Ok,
    ReadFailed,    // the stub or the archive could not be read
    WriteFailed,   // the output could not be written (errno says why)
    NotZip,        // no end record
    Spanned,       // a part of an archive that spans disks
    Zip64,         // ZIP64 records: offsets that this adjustment does not move
    Damaged,       // the directory does not lie where the end record says, or a member's header is missing
    TooLarge,      // an offset would pass 4 GiB
};

struct AdjustOutcome {
    AdjustStatus status = AdjustStatus::Ok;
    std::uint64_t written = 0;   // bytes written to the output
    std::uint64_t shift = 0;     // what every offset was moved by
    int error = 0;               // errno of a failed read or write
};

// Writes stub + archive with adjusted offsets to `out`. All three are open
// descriptors; `stub` and `archive` are read from offset 0 with pread,
// `out` is written from its current position.
AdjustOutcome WriteSelfExtractor(int stub, int archive, int out);

}  // namespace orvane::zip
