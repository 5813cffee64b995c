#include "platform/companions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>

namespace orvane {
namespace {

// Relative to the program's directory; set by the build from the install
// directories, so a package with another layout changes them in one place.
#ifndef ORVANE_INSTALLED_LIBEXEC
#define ORVANE_INSTALLED_LIBEXEC "../libexec/orvane"
#endif
#ifndef ORVANE_INSTALLED_DATA
#define ORVANE_INSTALLED_DATA "../share/orvane"
#endif

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CompanionPaths& State() {
    static CompanionPaths paths;
    return paths;
}

}  // namespace

CompanionPaths FindCompanions(std::string_view programDirectory) {
    const std::string dir(programDirectory);
    const std::array<std::pair<std::string, std::string>, 2> layouts{{
        {dir + "/qv", dir + "/help"},
        {dir + "/" ORVANE_INSTALLED_LIBEXEC "/qv", dir + "/" ORVANE_INSTALLED_DATA "/help"},
    }};
    CompanionPaths paths;
    paths.programDirectory = dir;
    paths.qv = layouts[0].first;
    paths.help = layouts[0].second;
    // The two companions come from one layout: a build tree beside an older
    // installed copy must not mix the one's launcher with the other's help.
    for (const auto& [qv, help] : layouts) {
        if (IsRegularFile(qv) && IsRegularFile(help + "/index.html")) {
            paths.qv = qv;
            paths.help = help;
            paths.found = true;
            break;
        }
    }
    return paths;
}

std::string ProgramDirectoryOfThisProcess() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

const CompanionPaths& Companions() { return State(); }
void SetCompanions(CompanionPaths paths) { State() = std::move(paths); }
void ResetCompanions() { State() = CompanionPaths{}; }

}  // namespace orvane
