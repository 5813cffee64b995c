#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/ascii.h"
#include "platform/files.h"

namespace orvane {
namespace {

// A profile file is kept as its lines, so that comments, blank lines and the
// order of everything the program does not touch survive a rewrite.
struct Line {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string raw;    // the line as stored, without its line end
    std::string name;   // section or key name, blanks trimmed
    std::string lower;  // the name in ASCII lower case, for comparisons
    std::string value;  // a key's value, unquoted
};

struct Parsed {
    std::vector<Line> lines;
};

struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};

    bool operator==(const FileStamp& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct CacheEntry {
    FileStamp stamp;
    bool readable = true;   // false: the file exists but cannot be read
    Parsed parsed;
};

// Larger files are not settings files; they read as empty and are never
// overwritten.
constexpr std::size_t kMaxProfileSize = 64u << 20;

bool g_readOnly = false;

std::map<std::string, CacheEntry>& Cache() {
    static std::map<std::string, CacheEntry> cache;
    return cache;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsQuoted(std::string_view s) {
    return s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
}

// The stored form of a value: quoted when reading it back would otherwise
// change it (blanks at either end are trimmed and one pair of quotes is
// removed by the reader).
std::string EncodeValue(std::string_view value) {
    bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
    if (!quote) return std::string(value);
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    out += value;
    out += '"';
    return out;
}

std::string DecodeValue(std::string_view stored) {
    stored = Trim(stored);
    if (IsQuoted(stored)) stored = stored.substr(1, stored.size() - 2);
    return std::string(stored);
}

Line ParseLine(std::string_view text) {
    Line line;
    line.raw = std::string(text);
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '[') {
        std::string_view name = t.substr(1);
        if (auto close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
        line.kind = Line::Kind::Section;
        line.name = std::string(Trim(name));
    } else if (!t.empty() && t.front() != ';') {
        auto eq = t.find('=');
        if (eq == std::string_view::npos) return line;
        std::string_view key = Trim(t.substr(0, eq));
        if (key.empty()) return line;
        line.kind = Line::Kind::Key;
        line.name = std::string(key);
        line.value = DecodeValue(t.substr(eq + 1));
    }
    line.lower = LowerAscii(line.name);
    return line;
}

Parsed ParseText(std::string_view text) {
    Parsed p;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view one = text.substr(0, nl);
        if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
        p.lines.push_back(ParseLine(one));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return p;
}

std::string Serialise(const Parsed& p) {
    std::string out;
    for (const Line& l : p.lines) {
        out += l.raw;
        out += '\n';
    }
    return out;
}

FileStamp StampOf(const std::string& path) {
    FileStamp s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

// The parsed file, from the cache when the file on disk has not changed.
CacheEntry& Load(const std::string& path) {
    CacheEntry& e = Cache()[path];
    FileStamp now = StampOf(path);
    if (now == e.stamp) return e;
    e = CacheEntry{};
    e.stamp = now;
    if (!now.exists) return e;
    std::string text;
    if (!ReadWholeFile(path, text, kMaxProfileSize)) {
        e.readable = false;
        return e;
    }
    e.parsed = ParseText(text);
    return e;
}

// Index range [begin, end) of the lines of the section starting at `header`.
std::size_t SectionEnd(const Parsed& p, std::size_t header) {
    std::size_t i = header + 1;
    while (i < p.lines.size() && p.lines[i].kind != Line::Kind::Section) ++i;
    return i;
}

const Line* FindKey(const Parsed& p, const std::string& lsection, const std::string& lkey) {
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        const Line& l = p.lines[i];
        if (l.kind != Line::Kind::Section || l.lower != lsection) continue;
        std::size_t end = SectionEnd(p, i);
        for (std::size_t k = i + 1; k < end; ++k)
            if (p.lines[k].kind == Line::Kind::Key && p.lines[k].lower == lkey) return &p.lines[k];
    }
    return nullptr;
}

bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool ValidSection(std::string_view s) {
    s = Trim(s);
    return !s.empty() && !HasLineBreakOrNul(s) && s.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view k) {
    k = Trim(k);
    return !k.empty() && !HasLineBreakOrNul(k) && k.find('=') == std::string_view::npos && k.front() != '[' &&
           k.front() != ';';
}

// The directory part of a path, "." when it has none.
std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Replaces the file at `path` by `text` so that a crash at any moment leaves
// either the old or the new content.
bool ReplaceFileAtomically(const std::string& path, std::string_view text, mode_t mode) {
    const std::string dir = DirectoryOf(path);
    const auto slash = path.rfind('/');
    std::string tmp = dir + "/." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself is made durable by flushing the directory.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Applies one write to the parsed file; false when nothing changed.
bool Apply(Parsed& p, std::string_view section, std::optional<std::string_view> key,
           std::optional<std::string_view> value) {
    const std::string lsection = LowerAscii(Trim(section));
    if (!key) {
        bool changed = false;
        for (std::size_t i = 0; i < p.lines.size();) {
            if (p.lines[i].kind == Line::Kind::Section && p.lines[i].lower == lsection) {
                std::size_t end = SectionEnd(p, i);
                p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(i),
                              p.lines.begin() + static_cast<std::ptrdiff_t>(end));
                changed = true;
            } else {
                ++i;
            }
        }
        return changed;
    }
    const std::string keyName(Trim(*key));
    const std::string lkey = LowerAscii(keyName);
    if (!value) {
        // Every copy goes, also in repeated sections, so that no older copy
        // shows through after the delete.
        bool changed = false;
        bool inSection = false;
        for (std::size_t i = 0; i < p.lines.size();) {
            const Line& l = p.lines[i];
            if (l.kind == Line::Kind::Section) inSection = l.lower == lsection;
            if (inSection && l.kind == Line::Kind::Key && l.lower == lkey) {
                p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            } else {
                ++i;
            }
        }
        return changed;
    }
    Line fresh = ParseLine(keyName + "=" + EncodeValue(*value));
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind != Line::Kind::Section || p.lines[i].lower != lsection) continue;
        const std::size_t end = SectionEnd(p, i);
        std::size_t lastKey = i;
        for (std::size_t k = i + 1; k < end; ++k) {
            Line& l = p.lines[k];
            if (l.kind != Line::Kind::Key) continue;
            if (l.lower == lkey) {
                if (l.value == *value && l.name == keyName) return false;
                l = std::move(fresh);
                return true;
            }
            lastKey = k;
        }
        // A new key goes after the section's last key, so that blank lines
        // and comments at the section's end stay where they were.
        p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1), std::move(fresh));
        return true;
    }
    p.lines.push_back(ParseLine("[" + std::string(Trim(section)) + "]"));
    p.lines.push_back(std::move(fresh));
    return true;
}

// Writes the new content of a cached file and keeps the cache in step.
bool Store(const std::string& path, CacheEntry& e, Parsed next);

}  // namespace

std::string SettingsDirectory(bool create) {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] == '/' ? home : "") + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string dir = base + "/orvane";
    if (create && !IsDirectory(dir)) {
        // Missing parents are made too (a fresh account has no ~/.config).
        for (std::size_t pos = 1; pos != std::string::npos;) {
            pos = dir.find('/', pos + 1);
            std::string part = dir.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) break;
        }
    }
    return dir;
}

std::string ProfilePath(std::string_view file) {
    if (file.find('/') != std::string_view::npos) return std::string(file);
    std::string name = LowerAscii(file);
    if (name.empty() || name == "system.ini" || name == "winfile.ini") return {};
    return SettingsDirectory(false) + "/" + name;
}

std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
    const std::string path = ProfilePath(file);
    if (path.empty()) return std::string(defaultValue);
    const CacheEntry& e = Load(path);
    const Line* l = FindKey(e.parsed, LowerAscii(Trim(section)), LowerAscii(Trim(key)));
    return l ? l->value : std::string(defaultValue);
}

int GetProfileInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue) {
    const std::string path = ProfilePath(file);
    if (path.empty()) return defaultValue;
    const CacheEntry& e = Load(path);
    const Line* l = FindKey(e.parsed, LowerAscii(Trim(section)), LowerAscii(Trim(key)));
    if (!l || l->value.empty()) return defaultValue;
    std::string_view v = Trim(l->value);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    long long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > 0x80000000LL) n = 0x80000000LL;   // saturate instead of overflowing
    }
    if (negative) n = -n;
    if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
    return static_cast<int>(n);
}

bool WriteProfileString(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
    if (g_readOnly || !ValidSection(section)) return false;
    if (key && !ValidKey(*key)) return false;
    if (key && value && HasLineBreakOrNul(*value)) return false;
    std::string path = ProfilePath(file);
    if (path.empty()) return false;
    if (file.find('/') == std::string_view::npos) SettingsDirectory(true);

    CacheEntry& e = Load(path);
    if (!e.readable) return false;   // never replace a file we could not read
    if (!e.stamp.exists && !(key && value)) return true;   // nothing to delete
    Parsed next = e.parsed;
    if (!Apply(next, section, key, value) && e.stamp.exists) return true;   // already so
    return Store(path, e, std::move(next));
}

namespace {

bool Store(const std::string& path, CacheEntry& e, Parsed next) {
    mode_t mode = 0600;
    std::string target = path;
    if (e.stamp.exists) {
        // A settings file kept elsewhere behind a symbolic link stays there:
        // the new file replaces the link's target, not the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        struct stat st;
        if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 0777;
    }
    if (!ReplaceFileAtomically(target, Serialise(next), mode)) return false;
    e.parsed = std::move(next);
    e.stamp = StampOf(path);
    e.readable = true;
    return true;
}

}  // namespace

bool WriteProfileSection(std::string_view file, std::string_view section, const std::vector<ProfileEntry>& entries) {
    if (g_readOnly || !ValidSection(section)) return false;
    for (const ProfileEntry& en : entries)
        if (!ValidKey(en.key) || HasLineBreakOrNul(en.value)) return false;
    std::string path = ProfilePath(file);
    if (path.empty()) return false;
    if (file.find('/') == std::string_view::npos) SettingsDirectory(true);
    CacheEntry& e = Load(path);
    if (!e.readable) return false;
    if (!e.stamp.exists && entries.empty()) return true;
    Parsed next = e.parsed;
    Apply(next, section, std::nullopt, std::nullopt);
    for (const ProfileEntry& en : entries) Apply(next, section, std::string_view(en.key), std::string_view(en.value));
    if (e.stamp.exists && Serialise(next) == Serialise(e.parsed)) return true;
    return Store(path, e, std::move(next));
}

std::vector<std::string> GetProfileKeys(std::string_view file, std::string_view section) {
    std::vector<std::string> keys;
    const std::string path = ProfilePath(file);
    if (path.empty()) return keys;
    const Parsed& p = Load(path).parsed;
    const std::string lsection = LowerAscii(Trim(section));
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind != Line::Kind::Section || p.lines[i].lower != lsection) continue;
        std::size_t end = SectionEnd(p, i);
        for (std::size_t k = i + 1; k < end; ++k)
            if (p.lines[k].kind == Line::Kind::Key) keys.push_back(p.lines[k].name);
    }
    return keys;
}

std::vector<std::string> GetProfileSections(std::string_view file) {
    std::vector<std::string> sections;
    const std::string path = ProfilePath(file);
    if (path.empty()) return sections;
    for (const Line& l : Load(path).parsed.lines)
        if (l.kind == Line::Kind::Section) sections.push_back(l.name);
    return sections;
}

void ForgetProfileCache() { Cache().clear(); }

void SetProfileReadOnly(bool readOnly) { g_readOnly = readOnly; }
bool ProfileReadOnly() { return g_readOnly; }

}  // namespace orvane
