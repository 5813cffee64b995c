// Associations (see associations.h). mimeapps.list is edited line by line:
// only the keys of our types in [Default Applications] are touched, every
// other line (comments, other sections, other types) stays as the user had
// it. The record of what was replaced is a profile file of its own, so that
// setting the program's settings aside ("/install") does not lose it.
#include "platform/associations.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/menus.h"
#include "platform/profile.h"

namespace orvane {
namespace fs = std::filesystem;
namespace {

// Both the entry's MimeType line and the loop in SetAssociations run over this list. Removing goes
// through it too, so a type taken out of the list would no longer get its recorded default back.
constexpr std::array<std::string_view, 10> kMimeTypes = {
    "application/zip",          "application/x-lha",  "application/x-arj",
    "application/x-arc",        "application/x-tar",  "application/x-tarz",
    "application/x-compressed-tar", "application/gzip", "application/x-compress",
    "application/x-lzh-compressed",
};

// Compared with the whole trimmed line, case included.
constexpr std::string_view kDefaultSection = "[Default Applications]";
// Sections of the record file.
constexpr std::string_view kRecordReplaced = "replaced";   // type = the value that was there
// Kept apart from the replaced values because removal differs: a type listed here has its line
// deleted, while a replaced one gets its old text back.
constexpr std::string_view kRecordAbsent = "absent";       // type = 1: there was none
// Holds the keys `entry`, `entryKept` and `template`, which tell removal what was put on disk.
constexpr std::string_view kRecordFiles = "files";

fs::path HomeDirectory() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

// A relative value in the variable is ignored, as the XDG base directory rules demand, and the
// fallback below the home directory is used.
fs::path BaseDirectory(const char* variable, const char* fallbackUnderHome) {
    if (const char* v = std::getenv(variable); v && *v == '/') return v;
    return HomeDirectory() / fallbackUnderHome;
}

// Nullopt means the file could not be opened; an empty file gives an empty string. SetAssociations
// relies on the difference to know whether mimeapps.list was there before.
std::optional<std::string> ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteWhole(const fs::path& file, std::string_view text) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The text goes to a hidden neighbour first, for example `.mimeapps.list.orvane-new`, and is
    // then renamed over the target. Being in the same directory keeps the rename within one file
    // system, and a reader meets either the old text or the new one, not a half-written file.
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + ".orvane-new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushed explicitly so that a full disk shows up here, before the old file is replaced.
        if (!out.flush()) return false;
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

// Drops the "\n" but leaves a "\r" on the line, so untouched lines keep their ending when written
// back. Joined ends every line with "\n", so a last line without one gains it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// Also strips a trailing "\r", which lets files with CR LF line ends match the same keys and
// section names.
std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// The line of `key` in [Default Applications] and where that section ends.
struct Place {
    std::optional<std::size_t> line;
    std::optional<std::size_t> sectionEnd;   // one past its last line; none: no such section
};
// Only the first [Default Applications] section is searched; the next header of any kind ends the
// search. The indexes hold only until `lines` is changed, which is why SetValue looks them up anew
// on each call.
Place Find(const std::vector<std::string>& lines, std::string_view key) {
    Place p;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string t = Trimmed(lines[i]);
        if (!t.empty() && t.front() == '[') {
            if (inSection) return p;
            inSection = t == kDefaultSection;
            if (inSection) p.sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        // Blank lines and comments do not move the end, so a new key lands right after the last
        // entry. With the header at index 0, an entry at 1, a blank at 2 and another header at 3,
        // the end is 2 and the blank line still separates the sections.
        if (!t.empty() && t.front() != '#') p.sectionEnd = i + 1;
        const auto eq = t.find('=');
        // The first line with the key wins. A commented-out entry does not match, since its "#" is
        // part of the text before the "=".
        if (eq != std::string::npos && Trimmed(t.substr(0, eq)) == key && !p.line) p.line = i;
    }
    return p;
}

// A key with nothing after the "=" gives an empty string, not nullopt.
std::optional<std::string> ValueOf(const std::vector<std::string>& lines, std::string_view key) {
    const Place p = Find(lines, key);
    if (!p.line) return std::nullopt;
    const std::string& l = lines[*p.line];
    return Trimmed(std::string_view(l).substr(l.find('=') + 1));
}

// Nullopt deletes the key's line; otherwise the line is replaced, added to the section, or added
// along with a new section at the end of the file.
void SetValue(std::vector<std::string>& lines, std::string_view key, const std::optional<std::string>& value) {
    const Place p = Find(lines, key);
    if (!value) {
        if (p.line) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*p.line));
        return;
    }
    const std::string line = std::string(key) + "=" + *value;
    if (p.line) {
        lines[*p.line] = line;
    } else if (p.sectionEnd) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*p.sectionEnd), line);
    } else {
        // Sets the new section off with one blank line, unless the file is empty or already ends
        // in one.
        if (!lines.empty() && !Trimmed(lines.back()).empty()) lines.emplace_back();
        lines.emplace_back(kDefaultSection);
        lines.push_back(line);
    }
}

// "orvane.desktop;" ahead of what was there (without another copy of it),
// so the user's earlier choice stays the next in line.
std::string OursFirst(const std::optional<std::string>& old) {
    // `foo.desktop;orvane.desktop` becomes `orvane.desktop;foo.desktop;`, and no previous value
    // gives just `orvane.desktop;`.
    std::string value = std::string(kDesktopEntryName) + ";";
    if (!old) return value;
    std::istringstream in(*old);
    std::string item;
    while (std::getline(in, item, ';')) {
        item = Trimmed(item);
        if (!item.empty() && item != kDesktopEntryName) value += item + ";";
    }
    return value;
}

// Only the first item counts, as that is the one in effect. If the user has put another program
// ahead of ours, the default is no longer regarded as ours.
bool FirstIsOurs(const std::optional<std::string>& value) {
    if (!value) return false;
    const std::string first = Trimmed(value->substr(0, value->find(';')));
    return first == kDesktopEntryName;
}

// A file holding nothing but the section this module added.
bool OnlyEmptySection(const std::vector<std::string>& lines) {
    // A comment line counts as content, so a file the user has annotated is not taken for an empty
    // one.
    for (const std::string& l : lines)
        if (const std::string t = Trimmed(l); !t.empty() && t != kDefaultSection) return false;
    return true;
}

std::string Record(const AssociationPaths& p) { return p.record.string(); }

// The empty ZIP archive: an end-of-central-directory record and nothing else.
std::string EmptyZip() {
    // These 22 bytes are also what removal compares the template with; if they changed, a template
    // written earlier would no longer be recognised and would stay behind.
    std::string z("PK\x05\x06", 4);
    z.append(18, '\0');
    return z;
}

}  // namespace

AssociationPaths UserAssociationPaths() {
    const fs::path data = BaseDirectory("XDG_DATA_HOME", ".local/share");
    const fs::path config = BaseDirectory("XDG_CONFIG_HOME", ".config");
    return {data / "applications", config / "mimeapps.list", TemplatesDirectory(),
            fs::path(SettingsDirectory(false)) / "associations.ini"};
}

fs::path TemplatesDirectory() {
    const fs::path file = BaseDirectory("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
    const auto text = ReadWhole(file);
    if (!text) return {};
    for (const std::string& raw : Lines(*text)) {
        const std::string line = Trimmed(raw);
        if (!line.starts_with("XDG_TEMPLATES_DIR=")) continue;
        // 18 is the length of `XDG_TEMPLATES_DIR=`. The first line that starts with it decides the
        // result.
        std::string value = line.substr(18);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        fs::path dir;
        if (value.starts_with("$HOME/")) dir = HomeDirectory() / value.substr(6);
        else if (value.starts_with("/")) dir = value;
        else return {};
        std::error_code ec;
        // Both paths are resolved first, so that a symbolic link or a ".." leading back to the
        // home folder is noticed too. `$HOME/` alone, the usual way of switching the folder off,
        // ends here as well.
        if (fs::weakly_canonical(dir, ec) == fs::weakly_canonical(HomeDirectory(), ec)) return {};
        return dir;
    }
    return {};
}

std::span<const std::string_view> AssociatedMimeTypes() { return kMimeTypes; }

// The names in `Actions` must match the `[Desktop Action ...]` headers below, or the desktop does
// not offer them.
std::string AssociationDesktopEntry(std::string_view program) {
    const std::string exec = ExecValue({std::string(program)});
    std::string mime;
    for (const std::string_view t : kMimeTypes) mime += std::string(t) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvane\n"
           "GenericName=Archive Manager\n"
           "Comment=Open, extract and change ZIP, TAR, gzip, LZH, ARJ and ARC archives\n"
           "Exec=" + exec + " %f\n"
           "Icon=orvane\n"
           "Terminal=false\n"
           "StartupWMClass=orvanent\n"
           "Categories=Qt;Utility;Archiving;Compression;\n"
           "MimeType=" + mime + "\n"
           "Actions=ExtractTo;AddToArchive;\n"
           "\n"
           "[Desktop Action ExtractTo]\n"
           "Name=Extract To\u2026\n"
           "Exec=" + exec + " /extract %f\n"
           "\n"
           "[Desktop Action AddToArchive]\n"
           "Name=Add to Archive\u2026\n"
           "Exec=" + exec + " /add %f\n";
}

std::string DefaultApplicationInList(const fs::path& mimeapps, std::string_view mimeType) {
    const auto text = ReadWhole(mimeapps);
    if (!text) return {};
    const auto value = ValueOf(Lines(*text), mimeType);
    if (!value) return {};
    return Trimmed(value->substr(0, value->find(';')));
}

// Works through the desktop entry, the defaults and the template in turn, collecting failures in
// `ok` so that one failed write does not stop the later steps. Each change is noted in the record
// before or right after it is made, and removal acts on these notes.
bool SetAssociations(bool on, std::string_view program, const AssociationPaths& paths) {
    bool ok = true;
    const std::string record = Record(paths);
    const fs::path entry = paths.applications / kDesktopEntryName;
    const fs::path keptEntry = fs::path(record).parent_path() / "orvane.desktop.before";
    std::error_code ec;
    if (on) {
        SettingsDirectory(true);   // private (0700) when it is made here
        // The caller may have given a record path outside the settings directory, so its own
        // folder is made as well.
        fs::create_directories(fs::path(record).parent_path(), ec);
    }

    // The desktop entry. A user copy that is not ours is kept aside and
    // comes back on removal.
    const std::string ours = AssociationDesktopEntry(program);
    if (on) {
        const auto existing = ReadWhole(entry);
        // Once this is noted, the entry on disk is taken to be ours. Without the check,
        // associating again after the program has moved would keep our own older entry aside as if
        // it were the user's.
        const bool recorded = GetProfileInt(record, kRecordFiles, "entry", 0) == 1;
        if (existing && !recorded && *existing != ours) {
            // Gives up before anything is overwritten, since the user's entry could not be brought
            // back without this copy.
            if (!WriteWhole(keptEntry, *existing)) return false;
            WriteProfileString(record, kRecordFiles, "entryKept", "1");
        }
        // Noted before the write, so that removal still cleans up if the write fails.
        if (!recorded) WriteProfileString(record, kRecordFiles, "entry", "1");
        // The write stands to the left of `&&` so that it is carried out even when `ok` is already
        // false.
        ok = WriteWhole(entry, ours) && ok;
    } else if (GetProfileInt(record, kRecordFiles, "entry", 0) == 1) {
        if (GetProfileInt(record, kRecordFiles, "entryKept", 0) == 1) {
            if (const auto kept = ReadWhole(keptEntry); kept && WriteWhole(entry, *kept)) fs::remove(keptEntry, ec);
            else ok = false;
        } else {
            fs::remove(entry, ec);
        }
    }

    // The defaults.
    const auto text = ReadWhole(paths.mimeapps);
    std::vector<std::string> lines = text ? Lines(*text) : std::vector<std::string>{};
    // Compared at the end, so that mimeapps.list is not rewritten when no default has changed.
    const std::vector<std::string> before = lines;
    for (const std::string_view type : kMimeTypes) {
        const auto current = ValueOf(lines, type);
        if (on) {
            if (FirstIsOurs(current)) continue;   // already ours: the record holds what came before
            // With `foo.desktop;` as the current value, that text is recorded and the line becomes
            // `orvane.desktop;foo.desktop;`. Removal later writes the recorded text back.
            if (current) WriteProfileString(record, kRecordReplaced, type, *current);
            else WriteProfileString(record, kRecordAbsent, type, "1");
            SetValue(lines, type, OursFirst(current));
            continue;
        }
        const std::string replaced = GetProfileString(record, kRecordReplaced, type, "");
        const bool absent = GetProfileInt(record, kRecordAbsent, type, 0) == 1;
        // Only a default that is still ours is given back; a newer choice stays.
        if (FirstIsOurs(current) && (absent || !replaced.empty()))
            SetValue(lines, type, absent ? std::nullopt : std::optional<std::string>(replaced));
        // The notes are dropped even when the user's newer choice was left alone, so that a later
        // association starts from a fresh record.
        DeleteProfileKey(record, kRecordReplaced, type);
        DeleteProfileKey(record, kRecordAbsent, type);
    }
    if (lines != before) {
        if (!on && !text) {
            // nothing to write back
        } else if (!on && OnlyEmptySection(lines) && GetProfileInt(record, "mimeapps", "created", 0) == 1) {
            // Reached only if the record says the file was created here and nothing but blank
            // lines and the section header is left in it.
            fs::remove(paths.mimeapps, ec);   // we made the file; it goes as it came
        } else {
            if (on && !text) WriteProfileString(record, "mimeapps", "created", "1");
            ok = WriteWhole(paths.mimeapps, Joined(lines)) && ok;
        }
    }
    // Must come after the `created` note has been read above.
    if (!on) DeleteProfileSection(record, "mimeapps");

    // The template: never over a file of the user's, and removed only when
    // it is still the empty archive we put there.
    if (on && !paths.templates.empty()) {
        const fs::path zip = paths.templates / kZipTemplateName;
        if (!fs::exists(zip, ec)) {
            // The full path is recorded, so removal finds the template even if the user has since
            // chosen another templates folder.
            if (WriteWhole(zip, EmptyZip())) WriteProfileString(record, kRecordFiles, "template", zip.string());
            else ok = false;
        }
    }
    if (!on) {
        const std::string zip = GetProfileString(record, kRecordFiles, "template", "");
        // A file that is missing reads as nullopt, which does not equal the archive, so nothing is
        // removed then.
        if (!zip.empty() && ReadWhole(zip) == EmptyZip()) fs::remove(zip, ec);
        // Comes last because `entry`, `entryKept` and `template` are all read from this section
        // earlier in the removal.
        DeleteProfileSection(record, kRecordFiles);
    }
    return ok;
}

}  // namespace orvane
