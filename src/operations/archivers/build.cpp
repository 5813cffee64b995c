// The commands of the open archive: the request filled from the archive,
// the settings and the located program, after the checks of its family.
// The family files then only turn the request into text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "catalogue/list.h"
#include "formats/textformat.h"
#include "operations/archivers/archiver.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kTextCannotEnter = 405;
constexpr int kTextPasswordQuote = 680;  // the runner refuses such a password with it too
constexpr int kHelpPasswordQuote = 67;
constexpr int kTextNameQuote = 660;
constexpr int kTextLeavesTarget = 662;
constexpr int kHelpNotInstalled = 71;
constexpr int kHelpExtractError = 74;

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The request as far as the open archive and the options decide it.
ArchiverRequest BaseRequest(ArchiverOperation operation, std::string program) {
    const OpenArchive& a = Open();
    const OptionsRecord& o = Options();
    ArchiverRequest r;
    r.operation = operation;
    r.program = std::move(program);
    r.archive = a.path;
    r.archiveExists = Exists(a.path);
    r.removable = IsRemovableDrive(a.path);
    r.password = TraitsOf(a.kind).password_allowed ? a.password : std::string();
    r.recurse = o.recurse != 0;
    r.saveDirInfo = o.saveDirInfo != 0;
    r.zipCompression = o.zipCompression;
    r.altCompression = o.altCompression;
    return r;
}

// What the launcher cannot pass as one argument is refused by name, so the
// user knows which path or the password to change.
bool CheckPassable(const ArchiverRequest& r, std::string_view label, Owner owner) {
    if (!CanPass(r.password)) {
        ShowError(kHelpPasswordQuote, owner, kTextPasswordQuote);
        return false;
    }
    for (const std::string* path :
         {&r.program, &r.archive, &r.target, &r.workDirectory, &r.members.listFile}) {
        if (CanPass(*path)) continue;
        ShowFormatted(kHelpNotInstalled, owner, MsgIcon::Error, MsgButtons::Ok, kTextNameQuote,
                      {std::string_view(*path), label});
        return false;
    }
    return true;
}

std::optional<DosCommand> Finish(const ArchiverRequest& r, std::string_view label, Owner owner) {
    const ArchiverBackend* backend = ArchiverForKind(Open().kind);
    if (!backend || !CheckPassable(r, label, owner)) return std::nullopt;
    return backend->command(r);
}

// A member name that is absolute or climbs out with ".." would make the
// program write outside the target.
bool LeavesTarget(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "..") return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

// The names the program will extract: those of the list file, the names an
// ARC command gives one by one, or every member (a typed specification may
// match any of them).
bool CheckExtractedNames(const MemberSpec& members, bool namesGiven, std::string_view label, Owner owner) {
    std::vector<std::string> names;
    if (!members.listFile.empty()) {
        std::ifstream in(members.listFile);
        for (std::string line; std::getline(in, line);) names.push_back(line);
    } else if (namesGiven && !members.text.empty()) {
        std::istringstream words(members.text);
        for (std::string word; words >> word;) names.push_back(word);
    } else {
        for (const auto& entry : Open().list.entries) names.push_back(entry->path);
    }
    for (const std::string& name : names) {
        if (!LeavesTarget(name)) continue;
        ShowFormatted(kHelpExtractError, owner, MsgIcon::Error, MsgButtons::Ok, kTextLeavesTarget,
                      {std::string_view(name), label});
        return false;
    }
    return true;
}

// The family's program for a command, with the family's own checks: the
// ARJ version, the zip generation and its memory switches (from the
// program the table names for that command).
struct Program {
    std::string path;
    std::string label;
    int generation = 2;
    std::string switches;
};

std::optional<Program> ProgramFor(ArchiverOperation operation, Owner owner) {
    const ArchiveKind kind = Open().kind;
    const bool writes = operation != ArchiverOperation::Extract && operation != ArchiverOperation::Test;
    Program p;
    switch (DescriptorOf(kind).programs.role) {
    case ProgramRole::Zip: {
        p.label = writes ? "PKZIP" : "PKUNZIP";
        if (operation == ArchiverOperation::Delete) {
            p.generation = CheckZipGeneration(true, &p.switches, owner);
        } else if (writes) {
            // The method letters follow PKZIP's generation; the memory
            // switches are PKUNZIP's, and without PKUNZIP nothing is built.
            p.generation = CheckZipGeneration(true, nullptr, owner);
            if (p.generation == 0 || CheckZipGeneration(false, &p.switches, owner) == 0) return std::nullopt;
        } else {
            p.generation = CheckZipGeneration(false, &p.switches, owner);
        }
        if (p.generation == 0) return std::nullopt;
        std::optional<std::string> path = LocateArchiver(writes ? "pkzip" : "pkunzip", owner);
        if (!path) return std::nullopt;
        p.path = std::move(*path);
        return p;
    }
    case ProgramRole::Lha: {
        p.label = "LHA";
        std::optional<std::string> path = LocateArchiver("lha", owner);
        if (!path) return std::nullopt;
        p.path = std::move(*path);
        return p;
    }
    case ProgramRole::Arj: {
        p.label = "ARJ";
        std::optional<std::string> path = LocateArchiver("arj", owner);
        if (!path || !CheckArjVersion(*path, owner)) return std::nullopt;
        p.path = std::move(*path);
        return p;
    }
    case ProgramRole::Arc: {
        if (writes) return std::nullopt;
        std::optional<std::string> path = LocateArchiver("arc", owner);
        if (!path) return std::nullopt;
        p.path = std::move(*path);
        p.label = ProgramLabel(DescriptorOf(kind));
        return p;
    }
    case ProgramRole::None: break;
    }
    return std::nullopt;
}

ArchiverRequest RequestFor(ArchiverOperation operation, const Program& p) {
    ArchiverRequest r = BaseRequest(operation, p.path);
    r.generation = p.generation;
    r.memorySwitches = p.switches;
    return r;
}

}  // namespace

std::optional<DosCommand> BuildAddCommand(ArchiverOperation action, const MemberSpec& files, Owner owner) {
    if (action != ArchiverOperation::Add && action != ArchiverOperation::Freshen &&
        action != ArchiverOperation::Update && action != ArchiverOperation::Move)
        return std::nullopt;
    if (DescriptorOf(Open().kind).programs.write_key.empty()) return std::nullopt;
    const std::optional<Program> p = ProgramFor(action, owner);
    if (!p) return std::nullopt;
    ArchiverRequest r = RequestFor(action, *p);
    r.members = files;
    r.workDirectory = WorkDirectoryFor(r.archive);
    return Finish(r, p->label, owner);
}

std::optional<DosCommand> BuildDeleteCommand(const MemberSpec& members, Owner owner) {
    if (DescriptorOf(Open().kind).programs.write_key.empty()) return std::nullopt;
    const std::optional<Program> p = ProgramFor(ArchiverOperation::Delete, owner);
    if (!p) return std::nullopt;
    ArchiverRequest r = RequestFor(ArchiverOperation::Delete, *p);
    r.members = members;
    r.workDirectory = WorkDirectoryFor(r.archive);
    return Finish(r, p->label, owner);
}

std::optional<DosCommand> BuildExtractCommand(const MemberSpec& members, std::string_view target,
                                              bool usePaths, bool overwrite, Owner owner) {
    const std::optional<Program> p = ProgramFor(ArchiverOperation::Extract, owner);
    if (!p) return std::nullopt;
    ArchiverRequest r = RequestFor(ArchiverOperation::Extract, *p);
    r.members = members;
    r.target = std::string(target);
    r.usePaths = usePaths;
    r.overwrite = overwrite;
    const bool arc = DescriptorOf(Open().kind).programs.role == ProgramRole::Arc;
    if (arc && !r.archive.empty() && r.archive.front() != '/') {
        // The program runs elsewhere: the archive is named absolutely.
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd) r.archive = AddBackslash(cwd) + r.archive;
        std::free(cwd);
    }
    if (!CheckExtractedNames(members, arc, p->label, owner)) return std::nullopt;
    std::optional<DosCommand> command = Finish(r, p->label, owner);
    // The ARC programs extract into the current directory: the target
    // becomes it, once nothing else can stop the command.
    if (command && arc && !r.target.empty() && ::chdir(AddBackslash(r.target).c_str()) != 0) {
        ShowFormatted(kHelpExtractError, owner, MsgIcon::Error, MsgButtons::Ok, kTextCannotEnter,
                      {std::string_view(r.target)});
        return std::nullopt;
    }
    return command;
}

std::optional<DosCommand> BuildTestCommand(Owner owner) {
    if (DescriptorOf(Open().kind).programs.role == ProgramRole::Arc) return std::nullopt;
    const std::optional<Program> p = ProgramFor(ArchiverOperation::Test, owner);
    if (!p) return std::nullopt;
    return Finish(RequestFor(ArchiverOperation::Test, *p), p->label, owner);
}

}  // namespace orvane
