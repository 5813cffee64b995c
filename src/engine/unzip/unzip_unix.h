// What a member made on a Unix host says of its file beyond its data: the
// permission bits, the times in UTC, and whether it is a symbolic link.
//
// Permission bits are restored as the user's umask allows and never with
// setuid, setgid or sticky: an archive must not hand out privileges. A
// symbolic link is made only when the place it names, resolved from where
// the link stands, stays inside the target directory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::engine {

struct UnixDetails {
    std::optional<std::uint32_t> mode;       // the stored mode (type and permission bits)
    std::optional<std::int64_t> modified;    // seconds since 1970, UTC
    std::optional<std::int64_t> accessed;
};

// The permission bits a restored file gets: the stored read, write and
// execute bits, less those the umask takes away.
mode_t RestoredMode(std::uint32_t stored, mode_t umask);

// The process's umask, read without changing it where the system allows.
mode_t ProcessUmask();

// The longest link target taken from an archive (the system's PATH_MAX).
inline constexpr std::size_t kMaxLinkTarget = 4095;

// A link at `linkPath` (its output path below the target, "/"-separated)
// pointing at `target` stays inside the target directory. The target must
// be relative and must climb ("..") only before it descends: the climb is
// then through the real directories the link stands in, which are exactly
// its path's parents. The descent must not pass through a symbolic link
// this run did not make (`foreignLinkAt`, given a path below the target);
// the links the run made were held to this same rule, so passing through
// them stays inside.
bool LinkStaysInside(std::string_view linkPath, std::string_view target,
                     const std::function<bool(const std::string& path)>& foreignLinkAt);

}  // namespace orvane::engine
