// Small ZIP archives made in memory, for the cases no tool will write: a
// local name that differs from the central one, a size that lies, a data
// descriptor in each of its forms, name fields that disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

struct BuildMember {
    std::string name{};
    std::string data{};
    std::uint16_t method = 0;                    // 0 stored, 8 deflated; others: `packed` as given
    std::optional<std::string> localName{};        // when the local header names another member
    std::optional<std::string> packed{};           // the compressed bytes, when not made from data
    std::optional<std::uint32_t> crc{};            // a CRC that lies
    std::optional<std::uint64_t> size{};           // an uncompressed size that lies
    std::uint16_t flags = 0;
    std::uint32_t dosDateTime = 0x52A37A4Du;     // 2021-05-03 15:18:26
    std::uint32_t externalAttributes = 0;

    enum class Descriptor { None, Signed, Unsigned, Signed64 } descriptor = Descriptor::None;
    std::string extra{};                         // the extra field, in both headers
    std::uint16_t madeBy = 0x031E;               // "version made by": Unix, 3.0
};

// The archive's bytes: the prefix, the members, the central directory and
// the end record.
std::string BuildZip(const std::vector<BuildMember>& members, const std::string& prefix = {});

// Zip bombs of a few kilobytes: every member unpacks one shared compressed
// kernel of `kernelSize` letters, so the archive unpacks into about
// `members` times that. CRCs and sizes are true; only the overlap is wrong.
// Overlapped: one local header, and `members` central headers that all
// point at it under its name.
std::string BuildOverlappedBomb(int members, std::size_t kernelSize);
// Quoted: member k's data begins with a stored deflate block holding member
// k+1's local header, so it runs on through every later member and ends in
// the kernel, which is the last member's data.
std::string BuildQuotedBomb(int members, std::size_t kernelSize);

// A stored member whose compressed size, in both headers, runs 10 bytes on
// into the central directory that follows it.
std::string BuildIntoTheDirectory();
// Two stored members whose central headers say they touch, but the first
// one's local header carries a 40-byte extra field its central header does
// not: its data, by the sizes 40 bytes longer than it is, runs into the
// second member. Only its local header shows it.
std::string BuildLongerLocalHeader();

// Raw deflate of `data` (zlib, level 6).
std::string Deflate(const std::string& data);

}  // namespace orvane::testing
