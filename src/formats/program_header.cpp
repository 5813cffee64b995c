// The program-file header read. The order of the checks is the order of
// the result codes a caller sees: signature, offset, new header.
#include "formats/program_header.h"

#include <algorithm>
#include <cstring>

#include "formats/littleendian.h"

namespace orvane {
namespace {

constexpr std::uint16_t kSignatureNe = 0x454E;   // "NE" read little-endian
constexpr std::uint8_t kSignaturePe[4] = {'P', 'E', 0, 0};

}  // namespace

ProgramHeader ReadProgramHeader(std::uint64_t fileSize, const ProgramReadAt& readAt) {
    ProgramHeader out;
    const std::size_t headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kProgramHeadSize));
    if (headBytes > 0 && !readAt(0, std::span(out.head.data(), headBytes))) {
        out.result = ProgramHeaderResult::ReadFailed;
        return out;
    }
    const std::span<const std::uint8_t> head(out.head.data(), headBytes);
    if (!HasMzSignature(head)) {
        out.format = HasElfSignature(head)      ? ProgramFormat::Elf
                     : HasScriptSignature(head) ? ProgramFormat::Script
                                                : ProgramFormat::Other;
        out.result = ProgramHeaderResult::NoSignature;
        return out;
    }
    out.format = ProgramFormat::Dos;
    // An MZ file too short for the offset field is a DOS program whose
    // header cannot be read whole.
    if (headBytes < kProgramHeadSize) {
        out.result = ProgramHeaderResult::ReadFailed;
        return out;
    }
    out.newHeaderOffset = Le32(out.head.data() + kNewHeaderOffsetField);
    if (out.newHeaderOffset < kProgramHeadSize || fileSize < kProgramHeadSize ||
        out.newHeaderOffset > fileSize - kProgramHeadSize) {
        out.result = ProgramHeaderResult::BadNewHeaderOffset;
        return out;
    }
    if (!readAt(out.newHeaderOffset, std::span(out.newHeader))) {
        out.result = ProgramHeaderResult::ReadFailed;
        return out;
    }
    // PE is the whole four-byte signature: a DOS program whose offset field
    // happens to point at the letters "PE" is still a DOS program.
    if (std::memcmp(out.newHeader.data(), kSignaturePe, sizeof kSignaturePe) == 0) {
        out.format = ProgramFormat::Pe;
    } else if (Le16(out.newHeader.data()) == kSignatureNe) {
        out.format = ProgramFormat::Ne;
        out.neTargetSystem = out.newHeader[kNeTargetSystemField];
        out.neWindowsVersion = Le16(out.newHeader.data() + kNeWindowsVersionField);
    } else {
        out.result = ProgramHeaderResult::NoSignature;
        return out;
    }
    out.result = ProgramHeaderResult::Ok;
    return out;
}

}  // namespace orvane
