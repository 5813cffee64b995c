// Member names turned into output paths, and the choice of members.
//
// A member name comes from the archive and is not to be trusted: it may
// start with "/", carry a drive prefix, climb with "..", mix "/" and "\", or
// hold bytes the file system cannot take. MemberOutputPath reduces it to a
// path relative to the target directory that can only name something
// inside it; the output file code then walks that path without following
// symbolic links (unzip_out.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::engine {

// The last character is "/" or "\": the entry stands for a directory.
bool IsDirectoryName(std::string_view name);

// The relative output path of a member, with "/" between components:
// "/" and "\" both separate, empty, "." and ".." components and a leading
// drive prefix ("C:") are dropped. With usePaths false only the file part
// is kept. Nothing when the member cannot be written safely: its file part
// is empty, "." or "..", or a component holds a NUL byte or is longer than
// the file system allows, or the whole path is too long.
std::optional<std::string> MemberOutputPath(std::string_view name, bool usePaths);

// The member is wanted: the list is empty (all members), or one entry
// equals the name with "\" read as "/". Names on this platform compare
// with case; patterns have no meaning here (the caller passes full names).
bool MemberSelected(std::string_view name, const std::vector<std::string>& wanted);

// The file part of a name: what follows the last "/" or "\".
std::string_view BaseName(std::string_view name);

}  // namespace orvane::engine
