// The program's place in the desktop's file associations: a user-level
// desktop entry "orvane.desktop" that claims the archive types and offers
// "Extract To…" and "Add to Archive…", the user's default application for
// each of those types in mimeapps.list, and an empty ZIP in the templates
// folder (a file manager's "New Document" menu).
//
// Associating records what it replaced (associations.ini in the settings
// directory); removing puts back exactly that, and leaves alone anything the
// user or another program changed in the meantime. No Qt.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

struct AssociationPaths {
    std::filesystem::path applications;   // $XDG_DATA_HOME/applications
    std::filesystem::path mimeapps;       // $XDG_CONFIG_HOME/mimeapps.list
    std::filesystem::path templates;      // the TEMPLATES user directory; empty: none set
    std::filesystem::path record;         // what associating replaced
};
AssociationPaths UserAssociationPaths();

// The TEMPLATES entry of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an
// absolute path); empty when none is set or it names the home folder itself
// (the template would land among the user's own files).
std::filesystem::path TemplatesDirectory();

inline constexpr std::string_view kDesktopEntryName = "orvane.desktop";
inline constexpr std::string_view kZipTemplateName = "ZIP archive.zip";

// The archive types the program claims, in the order of the extensions it
// associates (ZIP, LZH, ARJ, ARC, TAR, TAZ, TGZ, GZ, Z).
std::span<const std::string_view> AssociatedMimeTypes();

// The text of the user-level desktop entry for the program at `program`.
std::string AssociationDesktopEntry(std::string_view program);

// On: writes the entry, makes it the default for every type, adds the
// template. Off: undoes what an earlier "on" did. False when a file could
// not be written (what was done stays recorded, so "off" still undoes it).
bool SetAssociations(bool on, std::string_view program, const AssociationPaths& paths = UserAssociationPaths());

// The default application mimeapps.list names for a type (the first of the
// list), empty when none.
std::string DefaultApplicationInList(const std::filesystem::path& mimeapps, std::string_view mimeType);

}  // namespace orvane
