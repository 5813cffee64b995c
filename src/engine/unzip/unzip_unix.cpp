// Unix details of extracted members (see unzip_unix.h).
#include "engine/unzip/unzip_unix.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace orvane::engine {

mode_t RestoredMode(std::uint32_t stored, mode_t umask) {
    return static_cast<mode_t>(stored & 0777u) & ~umask & 0777u;
}

mode_t ProcessUmask() {
    // Linux tells the umask in /proc; elsewhere it can only be read by
    // setting it, which another thread could see for a moment.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned mask = 0;
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(f);
                return static_cast<mode_t>(mask & 0777u);
            }
        }
        std::fclose(f);
    }
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask & 0777u;
}

bool LinkStaysInside(std::string_view linkPath, std::string_view target,
                     const std::function<bool(const std::string& path)>& foreignLinkAt) {
    if (target.empty() || target.size() > kMaxLinkTarget || target.front() == '/' ||
        target.find('\0') != std::string_view::npos)
        return false;
    // The directories the link stands in, outermost first.
    std::vector<std::string_view> where;
    for (std::size_t start = 0;;) {
        const std::size_t slash = linkPath.find('/', start);
        if (slash == std::string_view::npos) break;   // the last part is the link's own name
        if (slash > start) where.emplace_back(linkPath.substr(start, slash - start));
        start = slash + 1;
    }
    bool descending = false;
    std::string path;
    for (std::size_t start = 0; start <= target.size();) {
        std::size_t slash = target.find('/', start);
        if (slash == std::string_view::npos) slash = target.size();
        const std::string_view part = target.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Back up after a descent would go through whatever the name
            // before it turns out to be, a link included.
            if (descending || where.empty()) return false;
            where.pop_back();
            continue;
        }
        if (!descending) {
            descending = true;
            for (std::string_view dir : where) {
                path.append(dir);
                path.push_back('/');
            }
        }
        path.append(part);
        if (foreignLinkAt && foreignLinkAt(path)) return false;
        path.push_back('/');
    }
    return true;
}

}  // namespace orvane::engine
