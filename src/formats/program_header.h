// The header of a program file: which kind of program a file is, read from
// its first bytes. DOS programs start with "MZ"; a 16-bit Windows or OS/2
// program adds a new-format header "NE", a 32-bit Windows one "PE", placed
// by the 32-bit offset at byte 60. The header decides how a program is run
// (a DOS program through the launcher, a Windows one started directly) and
// whether a configured DOS archiver really is one.
//
// Native programs here are ELF files and "#!" scripts; they have no MZ
// header, so the header read fails for them (262) and the format says what
// they are instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace orvane {

inline constexpr std::size_t kProgramHeadSize = 64;          // the DOS header, and what is read of the new one
inline constexpr std::size_t kNewHeaderOffsetField = 60;
inline constexpr std::size_t kNeTargetSystemField = 54;      // 2: Windows
inline constexpr std::size_t kNeWindowsVersionField = 62;    // e.g. 0x300 for Windows 3.0
inline constexpr std::uint8_t kNeTargetWindows = 2;
inline constexpr std::uint16_t kNeWindows30 = 0x300;

// The result codes of the header read.
enum class ProgramHeaderResult : int {
    Ok = 0,
    CannotOpen = 258,        // the caller could not open the file
    ReadFailed = 259,        // a read failed, or the new header lies past the end
    NoSignature = 262,       // no "MZ", or the new header is neither "NE" nor "PE"
    BadNewHeaderOffset = 263,   // the offset is 63 or less, or within the last 64 bytes
};

enum class ProgramFormat : std::uint8_t {
    Other,    // none of the below (a document, an empty file)
    Dos,      // "MZ" without a new-format header
    Ne,       // 16-bit Windows or OS/2
    Pe,       // 32-bit Windows
    Elf,      // a native program
    Script,   // "#!": a native program
};

struct ProgramHeader {
    ProgramHeaderResult result = ProgramHeaderResult::CannotOpen;
    ProgramFormat format = ProgramFormat::Other;
    std::uint32_t newHeaderOffset = 0;
    std::array<std::uint8_t, kProgramHeadSize> head{};        // the first bytes (zeros past the end)
    std::array<std::uint8_t, kProgramHeadSize> newHeader{};   // valid when result is Ok
    std::uint8_t neTargetSystem = 0;                          // NE only
    std::uint16_t neWindowsVersion = 0;                       // NE only

    bool ok() const { return result == ProgramHeaderResult::Ok; }
    // A 16-bit program for Windows 3.0 or later.
    bool isWindows3Program() const {
        return ok() && format == ProgramFormat::Ne && neTargetSystem == kNeTargetWindows &&
               neWindowsVersion >= kNeWindows30;
    }
    // Runs here without DOS treatment: a 32-bit Windows program's place is
    // taken by the native ones.
    bool isNative() const {
        return format == ProgramFormat::Pe || format == ProgramFormat::Elf || format == ProgramFormat::Script;
    }
};

// Fills `out` with the file's bytes at `offset`; false when they cannot all
// be read.
using ProgramReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Reads and checks the header of a file of `fileSize` bytes. Never reads
// outside the file; every offset is checked against the size first.
ProgramHeader ReadProgramHeader(std::uint64_t fileSize, const ProgramReadAt& readAt);

// The signatures on their own, for a caller that has only the first bytes
// (inline: the launcher uses them without linking the formats).
inline bool HasMzSignature(std::span<const std::uint8_t> head) {
    return head.size() >= 2 && head[0] == 'M' && head[1] == 'Z';
}
inline bool HasElfSignature(std::span<const std::uint8_t> head) {
    return head.size() >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}
inline bool HasScriptSignature(std::span<const std::uint8_t> head) {
    return head.size() >= 2 && head[0] == '#' && head[1] == '!';
}

}  // namespace orvane
