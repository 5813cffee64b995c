// What the family files share inside operations/archivers: their factories
// for the registry, and the pieces of command text more than one family
// writes the same way.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "operations/archivers/archiver.h"

namespace orvane {

std::unique_ptr<ArchiverBackend> MakePkzipArchiver();
std::unique_ptr<ArchiverBackend> MakeLhaArchiver();
std::unique_ptr<ArchiverBackend> MakeArjArchiver();
std::unique_ptr<ArchiverBackend> MakeArcArchiver();

// Every path and the password of a request can be passed (CanPass); the
// member text is the user's own and goes in as it is.
bool RequestCanPass(const ArchiverRequest& request);

// The member specification as it goes into the command: the list file as
// "@" and its path, one argument; otherwise the text as it is.
std::string MemberText(const MemberSpec& members);

// The member specification names members one by one, so the program should
// match the whole stored path: not empty and without a "*".
bool NamesExactMembers(const MemberSpec& members);

// The target of an LHA or ARJ extraction before the members: nothing for
// the current directory, else the target ending in "/", then a blank.
std::string TargetPart(std::string_view target);

// The file name of a program without its directory and extension ("arc"
// for "/usr/bin/arc", "PKUNPAK" for "PKUNPAK.EXE").
std::string ProgramBaseName(std::string_view program);

}  // namespace orvane
