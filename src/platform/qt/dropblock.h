// The dropped-files block: the layout in which one instance hands names to
// another (and in which a drop travels inside the program).
//
//   offset  0  u32  offset of the first name (always 20 here)
//           4  i32  drop point x
//           8  i32  drop point y
//          12  u32  non-client flag
//          16  u32  wide-character flag (0: the names are 8-bit, UTF-8 here)
//          20       names, each NUL-terminated, then one more NUL
//
// All fields are little-endian. A block that arrives from outside is checked
// before any name is taken from it (ParseDropBlock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::size_t kDropHeaderSize = 20;
// Limits of a received block: a hand-over carries a handful of names.
inline constexpr std::size_t kDropMaxNames = 4096;
inline constexpr std::size_t kDropMaxBytes = 1u << 20;

struct DropBlock {
    std::int32_t x = 0, y = 0;
    bool nonClient = false;
    std::vector<std::string> names;
};

// The block's bytes. Names containing a NUL byte cannot be represented and
// make this return nullopt.
std::optional<std::vector<std::uint8_t>> BuildDropBlock(const DropBlock& block);

// The block for one path as a hand-over sends it: point (0, 0), flag 0, and
// a leading double quote removed when the path does not also end with one.
std::optional<std::vector<std::uint8_t>> BuildFileDrop(std::string_view path);

// Checks a received block and takes its names: the first-name offset must be
// 20 and inside the block, every name must end inside the block, the list
// must end with the empty name, at most kDropMaxNames names and
// kDropMaxBytes bytes, wide-character blocks are refused, and names must be
// valid UTF-8. nullopt when any check fails.
std::optional<DropBlock> ParseDropBlock(std::span<const std::uint8_t> bytes);

}  // namespace orvane
