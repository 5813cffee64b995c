#include "platform/misc.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "platform/files.h"
#include "platform/intl.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/texts.h"
#include "platform/volume.h"

namespace orvane {
namespace {

ServiceState g_services;

constexpr int kTextNotFound = 314;
constexpr int kTextNotOnPath = 315;
constexpr int kTextIncompleteFileId = 316;
constexpr int kTextNoTempDirectory = 358;
constexpr int kTextIoError = 446;
constexpr int kHelpIncompleteFileId = 80;
constexpr int kHelpNoTempDirectory = 62;
constexpr int kHelpIoError = 103;
constexpr int kMaxUniqueNumber = 999;

std::string Hex(unsigned n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[n & 15]);
        n >>= 4;
    } while (n);
    return out;
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string Absolute(std::string_view path) {
    if (!path.empty() && path[0] == '/') return std::string(path);
    return AddBackslash(CurrentDirectory()) + std::string(path);
}

std::string Canonical(std::string_view path) {
    char* r = ::realpath(std::string(path).c_str(), nullptr);
    if (!r) return {};
    std::string out(r);
    std::free(r);
    return out;
}

// Creates "<dir><prefix><n>" exclusively for the first free n; the empty file
// stays as the reservation. A directory that refuses for another reason than
// a taken name refuses every name, so the search stops there.
std::optional<std::string> ReserveUniqueName(const std::string& dir, std::string_view prefix) {
    for (unsigned n = 1; n <= kMaxUniqueNumber; ++n) {
        std::string name = dir + std::string(prefix) + Hex(n);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Removing a tree: everything below `dir` that is on the root's device and
// not a mount point of its own.
struct TreeRemoval {
    dev_t device = 0;
    std::set<std::string> mountPoints;

    bool removeContents(const std::string& dir) {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != device) {
            ::close(fd);
            return false;
        }
        // Our own directory: make sure we may remove what is in it.
        if ((st.st_mode & 0700) != 0700) ::fchmod(fd, (st.st_mode & 07777) | 0700);
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            return false;
        }
        // Names are collected first so that only one directory is open at a
        // time, however deep the tree.
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string_view n = e->d_name;
            if (n != "." && n != "..") names.emplace_back(n);
        }
        ::closedir(d);
        for (const std::string& n : names) {
            const std::string child = dir + "/" + n;
            struct stat cs;
            if (::lstat(child.c_str(), &cs) != 0) {
                if (errno == ENOENT) continue;
                return false;
            }
            if (S_ISDIR(cs.st_mode)) {
                if (cs.st_dev != device || mountPoints.count(child)) return false;   // another file system
                if (!removeContents(child) || ::rmdir(child.c_str()) != 0) return false;
            } else if (::unlink(child.c_str()) != 0 && errno != ENOENT) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

ServiceState& Services() { return g_services; }

void ResetServices() {
    if (g_services.traceFile) std::fclose(g_services.traceFile);
    g_services = ServiceState{};
}

void EnterBusy() {
    ServiceState& s = g_services;
    if (!s.busy) {
        s.busy = true;
        if (s.window.busyChanged) s.window.busyChanged(true);
        if (s.window.dropPendingStatusRefresh) s.window.dropPendingStatusRefresh();
        if (s.window.refreshStatusBar) s.window.refreshStatusBar();
    }
}

void LeaveBusy() {
    ServiceState& s = g_services;
    const bool was = s.busy;
    s.busy = false;
    if (was && s.window.busyChanged) s.window.busyChanged(false);
    if (s.window.refreshStatusBar) s.window.refreshStatusBar();
}

std::string TraceLogPath() {
    return g_services.tracePath.empty() ? SettingsDirectory(false) + "/orvane.log" : g_services.tracePath;
}

void TraceLine(std::string_view text) {
    ServiceState& s = g_services;
    if (!s.traceOn) return;
    if (!s.traceFile) {
        if (s.tracePath.empty()) SettingsDirectory(true);
        const std::string path = TraceLogPath();
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return;
        s.traceFile = ::fdopen(fd, "a");
        if (!s.traceFile) {
            ::close(fd);
            return;
        }
    }
    std::fwrite(text.data(), 1, text.size(), s.traceFile);
    std::fputc('\n', s.traceFile);
    // Flushed at once: the log is read when something went wrong, perhaps a crash.
    std::fflush(s.traceFile);
}

void TraceCommandLine(std::span<const std::string_view> arguments) {
    if (!g_services.traceOn) return;
    std::string line = "cl:";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) line += ' ';
        const std::string_view a = arguments[i];
        const bool quote = a.empty() || a.find_first_of(" \t") != std::string_view::npos;
        if (quote) line += '"';
        line += a;
        if (quote) line += '"';
    }
    TraceLine(line);
}

std::optional<std::string> UsableTempDirectory(std::string_view candidate) {
    if (candidate.empty() || candidate[0] != '/') return std::nullopt;
    std::string dir = StripBackslash(candidate);
    if (!IsDirectory(dir)) return std::nullopt;
    dir = AddBackslash(dir);
    auto probe = ReserveUniqueName(dir, "QV");
    if (!probe) return std::nullopt;
    ::unlink(probe->c_str());
    return dir;
}

void ChooseTempDirectory(std::string_view tempDirSetting) {
    ServiceState& s = g_services;
    s.tempDirFromSetting = false;
    std::optional<std::string> chosen;
    if (!tempDirSetting.empty()) {
        chosen = UsableTempDirectory(tempDirSetting);
        s.tempDirFromSetting = chosen.has_value();
    }
    for (const char* var : {"QVTMP", "TMP", "TEMP", "PKTMP", "TMPDIR"}) {
        if (chosen) break;
        if (const char* v = std::getenv(var)) chosen = UsableTempDirectory(v);
    }
    s.tempDir = chosen ? *chosen : std::string("/tmp/");
    TraceLine(FormatText("Temp file prefix: %s", {std::string_view(s.tempDir)}));
}

const std::string& TempDirectory() {
    if (g_services.tempDir.empty()) ChooseTempDirectory("");
    return g_services.tempDir;
}

std::optional<std::string> MakeUniqueTempFile(std::string_view prefix) {
    return ReserveUniqueName(TempDirectory(), prefix);
}

std::optional<std::string> MakeTempSubdirectory() {
    std::string pattern = TempDirectory() + "qvXXXXXX";
    if (!::mkdtemp(pattern.data())) {
        ShowError(kHelpNoTempDirectory, nullptr, kTextNoTempDirectory);
        return std::nullopt;
    }
    AllowDeleteTree(pattern);
    return pattern;
}

std::optional<std::string> FindOnPath(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* env = std::getenv("PATH");
    std::string_view path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = path.find(':');
        std::string_view element = path.substr(0, colon);
        if (!element.empty()) {
            std::string candidate = AddBackslash(element) + std::string(name);
            if (IsExecutableFile(candidate)) return Absolute(candidate);
        }
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

Located LocateProgram(std::string_view configured) {
    Located out;
    // Nothing configured is not a name that was looked for: the caller says
    // that the program is not installed (318), not that it is missing.
    if (configured.empty()) return out;
    if (configured.find('/') != std::string_view::npos) {
        std::string path = Absolute(configured);
        if (IsRegularFile(path)) out.path = path;
        else out.error = FormatText(LoadText(kTextNotFound), {MessageName(configured)});
        return out;
    }
    if (auto found = FindOnPath(configured)) out.path = *found;
    else out.error = FormatText(LoadText(kTextNotOnPath), {MessageName(configured)});
    return out;
}

std::string ThousandsSeparator() { return Intl().thousands; }

std::string FormatNumber(std::uint64_t value) {
    if (value == UINT64_MAX) return "?";
    const std::string digits = std::to_string(value);
    const std::string sep = ThousandsSeparator();
    if (sep.empty()) return digits;
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

std::string AddBackslash(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

std::string StripBackslash(std::string_view path) {
    std::string out(path);
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool CheckCompleteFileId(std::string_view directory, Owner owner) {
    if (directory.empty() || directory[0] == '/' || directory.find('/') == std::string_view::npos) return true;
    ShowError(kHelpIncompleteFileId, owner, kTextIncompleteFileId);
    return false;
}

bool IsRemovableDrive(std::string_view path) { return IsOnRemovableMedia(path); }

void AllowDeleteTree(std::string_view directory) {
    std::string real = Canonical(directory);
    if (real.empty()) return;
    auto& owned = g_services.ownedDirectories;
    if (std::find(owned.begin(), owned.end(), real) == owned.end()) owned.push_back(real);
}

bool DeleteTree(std::string_view directory) {
    if (directory.size() < 4) InternalError("misc", __LINE__);
    const std::string given(directory);
    struct stat st;
    if (::lstat(given.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        ShowFormatted(kHelpIoError, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextIoError, {directory});
        return false;
    }
    const std::string root = Canonical(given);
    auto& owned = g_services.ownedDirectories;
    auto it = std::find(owned.begin(), owned.end(), root);
    // Removing a tree the program did not make would be a programming error
    // with the user's files at stake.
    if (root.empty() || root == "/" || it == owned.end() || S_ISLNK(st.st_mode)) InternalError("misc", __LINE__);

    TreeRemoval removal;
    removal.device = st.st_dev;
    for (const MountEntry& m : ReadMountTable()) removal.mountPoints.insert(m.mountPoint);

    const std::string cwd = CurrentDirectory();
    if (cwd == root || cwd.compare(0, root.size() + 1, root + "/") == 0) {
        std::string parent = root.substr(0, root.rfind('/'));
        if (::chdir(parent.empty() ? "/" : parent.c_str()) != 0) { /* the rmdir below reports it */ }
    }
    if (!S_ISDIR(st.st_mode) || removal.mountPoints.count(root) || !removal.removeContents(root) ||
        ::rmdir(root.c_str()) != 0) {
        ShowFormatted(kHelpIoError, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextIoError, {directory});
        return false;
    }
    owned.erase(std::find(owned.begin(), owned.end(), root));
    return true;
}

void MarkOperationStart() { g_services.operationStart = std::chrono::steady_clock::now(); }

void BeepIfLong() {
    if (!g_services.beepAfterLong) return;
    if (std::chrono::steady_clock::now() - g_services.operationStart > std::chrono::milliseconds(1000))
        ui().beep(BeepKind::Information);
}

}  // namespace orvane
