// Profile files: the INI files in which the program keeps its settings, read
// and written with the semantics the rest of the program relies on.
//
//   - Section and key names compare without regard to (ASCII) case.
//   - A missing file, section or key reads as the caller's default.
//   - Writing no value deletes the key; writing no key deletes the section.
//   - Values come back byte for byte as they were written (a value with
//     blanks at either end, or in double quotes, is quoted on disk).
//
// A bare file name ("orvanent.ini", "win.ini") lives in the settings
// directory; "system.ini" and "winfile.ini" do not exist on this platform
// and read as empty. A name containing "/" is used as a path.
//
// Every write replaces the file atomically: the new text goes to a temporary
// file in the same directory, is flushed to disk and renamed over the old
// one, so a crash leaves either the old file or the new one. Parsed files are
// cached and re-read when their modification time, size or inode changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// "$XDG_CONFIG_HOME/orvane" (default "~/.config/orvane"), without a final
// "/". With `create`, the directory (and missing parents) is made with mode
// 0700 when it does not exist yet.
std::string SettingsDirectory(bool create = true);

// The path a profile file name stands for; empty for the files that do not
// exist on this platform.
std::string ProfilePath(std::string_view file);

std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view defaultValue);
// A decimal integer with an optional sign; the default when the key is
// missing or empty; the leading number (0 when none) when it holds other text.
int GetProfileInt(std::string_view file, std::string_view section, std::string_view key, int defaultValue);

// Sets a key (value given), deletes a key (no value) or a whole section (no
// key). False when the file cannot be written, or when a name or value could
// not be stored faithfully (a line break in it, a key with "=" or starting
// with "[" or ";", a section name with "]"); the file is then unchanged.
bool WriteProfileString(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value);
inline bool DeleteProfileKey(std::string_view file, std::string_view section, std::string_view key) {
    return WriteProfileString(file, section, key, std::nullopt);
}
inline bool DeleteProfileSection(std::string_view file, std::string_view section) {
    return WriteProfileString(file, section, std::nullopt, std::nullopt);
}

// Replaces a whole section by the given keys and values in one write (the
// section moves to the end of the file). No entries deletes the section.
struct ProfileEntry {
    std::string key;
    std::string value;
};
bool WriteProfileSection(std::string_view file, std::string_view section, const std::vector<ProfileEntry>& entries);

// The key names of a section and the section names of a file, in file order.
std::vector<std::string> GetProfileKeys(std::string_view file, std::string_view section);
std::vector<std::string> GetProfileSections(std::string_view file);

// Forgets every cached file (tests; after renaming a profile file away).
void ForgetProfileCache();

// A process that must leave every profile file as it is (the command-line
// tool reads the user's settings but never changes them) turns writing off:
// every write then returns false and touches nothing on disk, not even the
// settings directory.
void SetProfileReadOnly(bool readOnly);
bool ProfileReadOnly();

}  // namespace orvane
