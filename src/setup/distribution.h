// The distribution folder that setup installs from: which files it holds,
// under which names, and the checks a file must pass before it is copied.
//
// Files stored in Microsoft-compress (SZDD) form carry a name whose last
// character is "$"; the table says which character the installed name has
// in its place. The rows are fixed when the program is built: the programs,
// the text files, and one row per file of the help folder (which `make
// dist` and setup then agree on).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::setup {

struct DistributionFile {
    std::string_view diskName;  // relative to the setup directory ("help/index.htm$")
    char lastChar;              // replaces the final "$" of a compressed file; 0: kept as it is
};

// The table, in the order setup checks and copies it.
std::span<const DistributionFile> DistributionTable();

// "ORVANE.HL$" with 'P' -> "ORVANE.HLP"; a kept name is returned unchanged.
std::string InstalledName(const DistributionFile& file);

// A file's DOS date and time, the stamp every distribution file shares with
// setup itself; nullopt when the file cannot be stat'ed.
std::optional<std::uint32_t> DosStampOf(const std::string& path);

// The installed size: an SZDD file's recorded expanded size, else its own
// size; nullopt when the file cannot be read.
std::optional<std::uint64_t> InstalledSize(const std::string& path);

// Free space, in bytes, of the file system holding `directory` (or its
// nearest existing parent), as an ordinary user may use it.
std::optional<std::uint64_t> FreeBytes(const std::string& directory);

}  // namespace orvane::setup
