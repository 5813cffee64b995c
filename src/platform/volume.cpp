#include "platform/volume.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"

namespace orvane {
namespace {

VolumeSources g_sources;

// The mount table escapes blanks, tabs, line feeds and backslashes as octal.
std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

unsigned ToUnsigned(std::string_view s) {
    unsigned long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<unsigned long>(c - '0');
        if (v > 0xFFFFFFFFul) return 0;
    }
    return static_cast<unsigned>(v);
}

// "/a/b" holds "/a/b/c" and "/a/b" itself, not "/a/bc".
bool Holds(const std::string& mountPoint, const std::string& path) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

std::string Realpath(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string out(r);
    std::free(r);
    return out;
}

bool FileSays1(const std::string& path) {
    std::string text;
    return ReadWholeFile(path, text, 64) && !text.empty() && text[0] == '1';
}

// The sysfs directory of a block device is removable (or sits on a USB bus,
// or is an optical drive), looking through partitions and mapped devices.
bool DeviceIsRemovable(const std::string& sysDir, int depth) {
    if (sysDir.empty() || depth > 4) return false;
    if (FileSays1(sysDir + "/removable")) return true;
    if (PathExists(sysDir + "/partition")) {
        auto slash = sysDir.rfind('/');
        if (slash != std::string::npos && FileSays1(sysDir.substr(0, slash) + "/removable")) return true;
    }
    // USB sticks and USB disks alike: the device's place in the bus tree.
    std::string_view devicePath = sysDir;
    const std::string root = Realpath(g_sources.sysRoot);
    if (!root.empty() && devicePath.substr(0, root.size()) == root) devicePath.remove_prefix(root.size());
    if (devicePath.find("/usb") != std::string_view::npos) return true;
    auto slash = sysDir.rfind('/');
    std::string_view name = slash == std::string::npos ? std::string_view(sysDir) : std::string_view(sysDir).substr(slash + 1);
    if (name.substr(0, 2) == "sr") return true;
    // Device-mapper (encrypted, LVM) and RAID devices: removable when a
    // device below them is.
    const std::string slaves = sysDir + "/slaves";
    if (DIR* d = ::opendir(slaves.c_str())) {
        bool found = false;
        while (dirent* e = ::readdir(d)) {
            std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            if (DeviceIsRemovable(Realpath(slaves + "/" + std::string(n)), depth + 1)) { found = true; break; }
        }
        ::closedir(d);
        if (found) return true;
    }
    return false;
}

}  // namespace

VolumeSources& Volumes() { return g_sources; }
void ResetVolumes() { g_sources = VolumeSources{}; }

std::vector<MountEntry> ReadMountTable() {
    std::vector<MountEntry> table;
    std::string text;
    // /proc files report a size of 0, so they are read as a stream.
    File f = File::Open(g_sources.mountInfo);
    if (!f) return table;
    std::uint8_t buf[8192];
    for (;;) {
        std::ptrdiff_t n = f.read(buf);
        if (n <= 0) break;
        text.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
        if (text.size() > (16u << 20)) break;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        auto fields = SplitBlanks(line);
        if (fields.size() < 7) continue;
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (dash + 2 >= fields.size()) continue;
        MountEntry e;
        auto colon = fields[2].find(':');
        if (colon == std::string_view::npos) continue;
        e.major = ToUnsigned(fields[2].substr(0, colon));
        e.minor = ToUnsigned(fields[2].substr(colon + 1));
        e.mountPoint = Unescape(fields[4]);
        e.fsType = Unescape(fields[dash + 1]);
        e.source = Unescape(fields[dash + 2]);
        table.push_back(std::move(e));
    }
    return table;
}

std::string NearestExistingAncestor(std::string_view path) {
    std::string p(path);
    if (p.empty() || p[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return {};
        p = std::string(cwd) + (p.empty() ? "" : "/" + p);
    }
    for (;;) {
        std::string real = Realpath(p);
        if (!real.empty()) return real;
        auto slash = p.find_last_of('/');
        if (slash == std::string::npos) return {};
        if (slash == 0) {
            if (p == "/") return {};
            p = "/";
        } else {
            p.resize(slash);
        }
    }
}

std::optional<MountEntry> MountOf(std::string_view path) {
    const std::string real = NearestExistingAncestor(path);
    if (real.empty()) return std::nullopt;
    std::optional<MountEntry> best;
    for (MountEntry& e : ReadMountTable()) {
        if (!Holds(e.mountPoint, real)) continue;
        if (!best || e.mountPoint.size() >= best->mountPoint.size()) best = std::move(e);
    }
    return best;
}

std::string MountPointOf(std::string_view path) {
    auto m = MountOf(path);
    return m ? m->mountPoint : std::string();
}

std::string FileSystemType(std::string_view path) {
    auto m = MountOf(path);
    return m ? m->fsType : std::string();
}

unsigned long MaxNameLength(std::string_view path) {
    const std::string real = NearestExistingAncestor(path);
    struct statvfs sv;
    if (real.empty() || ::statvfs(real.c_str(), &sv) != 0 || sv.f_namemax == 0) return 255;
    return sv.f_namemax;
}

bool IsOnRemovableMedia(std::string_view path) {
    auto m = MountOf(path);
    if (!m) return false;
    if (m->fsType == "iso9660" || m->fsType == "udf") return true;
    if (m->major == 0) return false;   // no block device (tmpfs, proc, network file systems)
    const std::string link =
        g_sources.sysRoot + "/dev/block/" + std::to_string(m->major) + ":" + std::to_string(m->minor);
    return DeviceIsRemovable(Realpath(link), 0);
}

}  // namespace orvane
