// Naming many members to an external archiver: a list file with one name a
// line for the families that read one, blank-separated names on the
// command line for the ARC programs, which read none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <set>

#include "catalogue/list.h"
#include "formats/textformat.h"
#include "operations/archivers/archiver.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Turns the selected entries into something an external program can be given: the path of a
// freshly written list file, or strings of blank-separated names that each fit a length limit. A
// list file goes into the caller's directory or into a private temporary one, and private ones are
// remembered in a set shared by writing and removal. A path returned by the writing functions
// should therefore be handed to RemoveMemberListFile once the program is done, or the file and its
// directory stay behind.
constexpr int kTextIoError = 446;
constexpr int kTextArcName = 661;
constexpr int kTextLineBreak = 663;
constexpr int kHelpIoError = 103;
constexpr int kHelpExtractError = 74;
// 999 in decimal; the numbers are written in hexadecimal, so the names run from QVT1 to QVT3e7.
constexpr unsigned kMaxListNumber = 0x3E7;
// The longest specification an ARC command line was given at once.
constexpr std::size_t kArcSpecMax = 261;

// Private directories made for a list file, removed with it.
std::set<std::string>& MadeDirectories() {
    static std::set<std::string> made;
    return made;
}

void IoError(std::string_view path, Owner owner) {
    ShowFormatted(kHelpIoError, owner, MsgIcon::Error, MsgButtons::Ok, kTextIoError, {path});
}

// A write may take only part of the text: if 4 of 10 bytes go out, the loop continues with the
// remaining 6. An interrupted call is simply repeated.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Gives back exactly the directory WriteNameListFile put before "/QVT", which is the key stored in
// MadeDirectories.
std::string ParentOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string LabelOfOpenKind() {
    const KindDescriptor& d = DescriptorOf(Open().kind);
    const std::string label = ProgramLabel(d);
    return label.empty() ? std::string(d.display_name) : label;
}

}  // namespace

// All names are checked before anything is created, so a refused name leaves no file behind. An
// empty list of names still produces an empty file.
std::optional<std::string> WriteNameListFile(std::span<const std::string> names, std::string_view directory,
                                             Owner owner) {
    // One name a line: a name holding a line break would reach the program
    // as two names.
    for (const std::string& name : names) {
        if (name.find_first_of("\r\n") == std::string::npos) continue;
        // The label is a temporary string, so the view of it holds only until the end of this
        // statement.
        ShowFormatted(kHelpIoError, owner, MsgIcon::Error, MsgButtons::Ok, kTextLineBreak,
                      {std::string_view(name), std::string_view(LabelOfOpenKind())});
        return std::nullopt;
    }
    std::string dir(directory);
    bool made = false;
    if (dir.empty()) {
        std::optional<std::string> fresh = MakeTempSubdirectory();
        if (!fresh) return std::nullopt;
        dir = std::move(*fresh);
        // Marks the directory as ours to remove; one named by the caller is never removed here.
        made = true;
    }
    dir = StripBackslash(dir);
    for (unsigned n = 1; n <= kMaxListNumber; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%x", n);
        const std::string path = dir + "/QVT" + number;
        // O_EXCL makes the test for an existing file and its creation one step, so a file already
        // there is never overwritten. A taken name leads to the next number, while any other error
        // ends the search.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        bool ok = true;
        for (const std::string& name : names) ok = ok && WriteAll(fd, name + "\n");
        // close stands first so that it runs even after a failed write, and its own failure counts
        // because it can report a late write error.
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            ::unlink(path.c_str());
            IoError(path, owner);
            // rmdir takes only an empty directory, so the file has to be unlinked before this.
            if (made) ::rmdir(dir.c_str());
            return std::nullopt;
        }
        // Recorded only on success; the failing paths remove the directory themselves.
        if (made) MadeDirectories().insert(dir);
        return path;
    }
    // Reached when every number is taken or open failed for another reason, so the message names
    // the common stem.
    IoError(dir + "/QVT", owner);
    if (made) ::rmdir(dir.c_str());
    return std::nullopt;
}

std::vector<std::string> SelectedMemberNames() {
    std::vector<std::string> names;
    const EntryList& list = Open().list;
    for (std::size_t i = 0; i < list.display.size(); ++i)
        if (Host().isSelected(i)) names.push_back(EntryAt(i).path);
    return names;
}

std::optional<MemberSpec> WriteMemberListFile(std::string_view directory, Owner owner) {
    const std::vector<std::string> names = SelectedMemberNames();
    std::optional<std::string> path = WriteNameListFile(names, directory, owner);
    if (!path) return std::nullopt;
    MemberSpec spec;
    spec.listFile = std::move(*path);
    return spec;
}

// A file that is already gone counts as removed, so a second call does no harm. The directory is
// tried even when the unlink failed, and one that is not in the set is left alone.
bool RemoveMemberListFile(std::string_view listFile, Owner owner) {
    if (listFile.empty()) return true;
    const std::string path(listFile);
    bool ok = true;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        IoError(path, owner);
        ok = false;
    }
    const std::string dir = ParentOf(path);
    auto& made = MadeDirectories();
    if (auto it = made.find(dir); it != made.end()) {
        // Forgotten before the attempt, so a directory that cannot be removed is tried and
        // reported only once.
        made.erase(it);
        if (::rmdir(dir.c_str()) != 0 && errno != ENOENT) {
            IoError(dir, owner);
            ok = false;
        }
    }
    return ok;
}

// Packs the names in order, starting a new string when the next name would exceed room. With room
// 10, "abc", "defg" and "hi" give "abc defg" (8) and then "hi", since 8 + 1 + 2 is 11. A single
// name longer than room still gets a string of its own, and one unusable name refuses the whole
// list.
std::optional<std::vector<std::string>> ArcMemberSpecs(std::span<const std::string> names, std::size_t room,
                                                       Owner owner) {
    std::vector<std::string> specs;
    std::string current;
    for (const std::string& name : names) {
        // The program splits its command line at blanks and takes a leading
        // "-" for a switch: such a name cannot be named to it.
        const bool blank = name.find_first_of(" \t\r\n") != std::string::npos;
        if (name.empty() || blank || name.front() == '-' || !CanPass(name)) {
            ShowFormatted(kHelpExtractError, owner, MsgIcon::Error, MsgButtons::Ok, kTextArcName,
                          {std::string_view(name)});
            return std::nullopt;
        }
        if (!current.empty() && current.size() + 1 + name.size() > room) {
            specs.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is emptied before reuse.
            current.clear();
        }
        if (!current.empty()) current += ' ';
        current += name;
    }
    // Without names the result holds one empty string, so a returned list is never empty.
    if (!current.empty() || specs.empty()) specs.push_back(std::move(current));
    return specs;
}

std::size_t ArcSpecificationRoom() {
    const std::string& configured = ProgramLocation("arc");
    const Located program = LocateProgram(configured);
    if (configured.empty() || !program.ok()) return kArcSpecMax;
    // Beside the names: the program, the archive, the blanks between them
    // and the longest overwrite switch (" xo", " /r").
    const std::size_t fixed = QuoteArgument(program.path).size() + QuoteArgument(Open().path).size() + 8;
    // The unsigned subtraction below would wrap if fixed were larger. A room of 1 puts each name
    // into a string of its own.
    if (fixed >= kMaxDosCommandLength) return 1;
    return std::min(kArcSpecMax, kMaxDosCommandLength - fixed);
}

std::optional<std::vector<std::string>> ArcMemberNames(Owner owner) {
    const std::vector<std::string> names = SelectedMemberNames();
    return ArcMemberSpecs(names, ArcSpecificationRoom(), owner);
}

}  // namespace orvane
