// The number of a run's WD/WP/WO files.
#include <sys/stat.h>

#include <cstdio>

#include "operations/runner/pieces.h"

namespace orvane::runner {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Name(const std::string& directory, const char* prefix, unsigned n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", n);
    return directory + "/" + prefix + hex;
}

}  // namespace

std::optional<Trio> ChooseTrio(const std::string& directory) {
    for (unsigned n = 1; n <= kLastTrioNumber; ++n) {
        Trio t{n, Name(directory, "WD", n), Name(directory, "WP", n), Name(directory, "WO", n)};
        // A WP or WD file belongs to a run that may still be going on.
        if (Exists(t.wp) || Exists(t.wd)) continue;
        if (!Exists(t.wo)) return t;
    }
    return std::nullopt;
}

}  // namespace orvane::runner
