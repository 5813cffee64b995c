// The Add command (see add.h).
#include "operations/add.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "catalogue/fileid.h"
#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "engine/namelist.h"
#include "operations/adapters/adapters.h"
#include "operations/archivers/archiver.h"
#include "operations/commands.h"
#include "operations/runner/runner.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kTextNoFileid = 439;
constexpr int kHelpNoFileid = 1;
constexpr int kTextAddWithPassword = 438;
constexpr int kTextCannotChangeDirectory = 501;
constexpr int kHelpDirectory = 139;
constexpr int kTextNotPassable = 660;
constexpr int kHelpNotPassable = 70;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ';' || c == '\n' || c == '\r'; }

std::string WorkingDirectory() {
    std::string buf(4096, '\0');
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

std::string ArchiveDirectory() {
    const std::string& d = Open().file_id.directory;
    return d.empty() ? std::string("/") : d;
}

void ArchiveDirectoryCurrent() {
    if (!Open().path.empty() && ::chdir(ArchiveDirectory().c_str()) != 0) {
        // The archive's directory may have gone meanwhile; the next command finds out.
    }
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The external zip program's generation for the options panel: asked of
// the program only when one is configured (asking shows a message when it
// cannot be found, and without one the built-in engine does the work).
int ExternalZipGeneration() {
    if (Open().kind != KIND_ZIP || ProgramLocation("pkzip").empty()) return 0;
    return CheckZipGeneration(true);
}

ArchiverOperation ExternalAction(int action) {
    switch (action) {
    case 1: return ArchiverOperation::Freshen;
    case 2: return ArchiverOperation::Move;
    case 3: return ArchiverOperation::Update;
    default: return ArchiverOperation::Add;
    }
}

// LZH and ARJ take a base directory before the names: with recurse on and
// no directory information, the names are stored relative to it.
bool TakesBaseDirectory(ArchiveKind kind) {
    const OptionsRecord& o = Options();
    return (kind == KIND_LZH || kind == KIND_ARJ) && o.recurse && !o.saveDirInfo;
}

// The file specification for the external program, as the names were
// given in `directory` (the current directory now).
std::optional<MemberSpec> ExternalFiles(const AddChoice& choice, std::string& listFile) {
    const ArchiveKind kind = Open().kind;
    const bool saveDirInfo = Options().saveDirInfo != 0 && choice.qualifyBareNames;
    const std::string base = AddBackslash(choice.directory);
    MemberSpec spec;
    for (const std::string& n : choice.names) {
        if (CanPass(n)) continue;
        ShowFormatted(kHelpNotPassable, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextNotPassable,
                      {std::string_view(n), std::string_view(ProgramLabel(DescriptorOf(kind)))});
        return std::nullopt;
    }
    if (choice.names.size() > 1) {
        std::vector<std::string> lines;
        for (const std::string& n : choice.names)
            lines.push_back(saveDirInfo && n.find('/') == std::string::npos ? base + n : n);
        std::optional<std::string> path = WriteNameListFile(lines);
        if (!path) return std::nullopt;
        listFile = *path;
        if (TakesBaseDirectory(kind))
            spec.text = QuoteArgument(base) + " @" + QuoteArgument(*path);
        else
            spec.listFile = *path;
        return spec;
    }
    const std::string& name = choice.names.front();
    if (TakesBaseDirectory(kind)) {
        const std::string full = name.front() == '/' ? name : base + name;
        const std::size_t slash = full.rfind('/');
        spec.text = QuoteArgument(full.substr(0, slash + 1)) + " " + QuoteArgument(full.substr(slash + 1));
    } else {
        spec.text = QuoteArgument(saveDirInfo && name.find('/') == std::string::npos ? base + name : name);
    }
    return spec;
}

// ARJ names the first volume of an archive that outgrew its media with an
// "A" extension of its own: the archive is then that file.
void FollowArjVolumeName() {
    OpenArchive& a = Open();
    struct stat st;
    if (a.kind != KIND_ARJ || IsRemovableDrive(a.path) || ::stat(a.path.c_str(), &st) == 0) return;
    FileId id = a.file_id;
    for (const std::string ext : {"A01", "a01"}) {
        id.extension = ext;
        id.has_extension = true;
        const std::string candidate = BuildPath(id, true);
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            a.file_id = id;
            a.path = candidate;
            a.display_path = ToDisplay(candidate);
            return;
        }
    }
}

// The kind's own archiver does the work the zip engine may not do.
// Returns whether it ran; `failed` when it reported a failure.
bool RunExternalAdd(const AddChoice& choice, bool& failed) {
    std::string listFile;
    const std::optional<MemberSpec> files = ExternalFiles(choice, listFile);
    if (!files) return false;
    const std::optional<DosCommand> command = BuildAddCommand(ExternalAction(choice.action), *files);
    if (command) {
        MarkOperationStart();
        failed = RunDosCommandAndReport(*command) != 0;
    }
    RemoveMemberListFile(listFile);
    if (!command) return false;
    FollowArjVolumeName();
    if (!failed) BeepIfLong();
    return true;
}

}  // namespace

std::vector<std::string> SplitTypedNames(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) {
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

std::string QuoteTypedName(std::string_view name) {
    for (char c : name)
        if (IsSeparator(c)) return "\"" + std::string(name) + "\"";
    return std::string(name);
}

std::string JoinTypedNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        if (!text.empty()) text += ' ';
        text += QuoteTypedName(n);
    }
    return text;
}

bool IsPatternText(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::string NormaliseAddText(std::string_view text) {
    const std::vector<std::string> items = SplitTypedNames(text);
    if (!IsPatternText(text)) return JoinTypedNames(items);
    std::string out;
    for (const std::string& n : items) {
        if (!out.empty()) out += ';';
        out += QuoteTypedName(n);
    }
    return out;
}

std::string QualifyNames(std::string_view text, std::string_view directory) {
    const std::string base = AddBackslash(directory);
    std::vector<std::string> items = SplitTypedNames(text);
    for (std::string& n : items)
        if (n.find('/') == std::string::npos) n = base + n;
    return JoinTypedNames(items);
}

bool AcceptAddDialog(AddDialogState& state, const std::vector<std::string>& selection) {
    const std::vector<std::string> typed = SplitTypedNames(state.namesText);
    if (typed.empty()) {
        ShowError(kHelpNoFileid, nullptr, kTextNoFileid);
        return false;
    }
    const ArchiveKind kind = Open().kind;
    SaveAddOptions(state.panel, kind);
    Options().dosNames = state.panel.dosNames ? 1 : 0;
    if (CheckSpanningAction(state.panel, state.archivePath)) return false;
    // A name picked in the list may hold a double quote or anything else the
    // typed form cannot carry: while the box shows exactly the picked names,
    // the names are the picked ones.
    state.fromSelection = !selection.empty() && JoinTypedNames(selection) == state.namesText;
    state.names = state.fromSelection ? selection : typed;
    TraceLine("cd Add dlg: " + state.directory);
    return true;
}

AddOutcome AddFiles(const AddChoice& choice) {
    AddOutcome outcome;
    if (choice.names.empty()) return outcome;
    if (!choice.directory.empty() && ::chdir(choice.directory.c_str()) != 0) {
        ShowError(kHelpDirectory, nullptr, kTextCannotChangeDirectory);
        ArchiveDirectoryCurrent();
        return outcome;
    }
    // A name typed as a pattern is one only when it names no file; picked
    // names are always files.
    OwnedNameList list;
    for (auto it = choice.names.rbegin(); it != choice.names.rend(); ++it) {
        if (!list.add(*it)) {
            ShowError(62, nullptr, 334);
            ArchiveDirectoryCurrent();
            return outcome;
        }
    }
    if (RunZipEngine(choice.action, std::nullopt, list.get(), outcome.result, choice.dosNames,
                     choice.literal ? ZipNames::Literal : ZipNames::Patterns)) {
        outcome.ran = true;
    } else {
        bool failed = false;
        outcome.ran = RunExternalAdd(choice, failed);
        outcome.result = failed ? 1 : 0;
    }
    ArchiveDirectoryCurrent();
    if (outcome.ran) {
        // A new archive that a failed run never made is still new and
        // empty: reading it would report a file that was never there.
        struct stat st;
        if (::stat(Open().path.c_str(), &st) != 0 && errno == ENOENT) {
            ClearEntries();
            outcome.reread = true;
        } else {
            outcome.reread = ReadDirectory();
        }
        // A new archive's first members make Extract, View and Delete available.
        Host().refreshToolbar();
    }
    return outcome;
}

bool AddCommand() {
    OpenArchive& a = Open();
    if (a.path.empty() || !a.traits || !a.traits->can_update) return false;
    Settings& s = CurrentSettings();

    AddDialogState state;
    state.archivePath = a.path;
    state.caption = a.password.empty() ? LoadText(566) : LoadText(kTextAddWithPassword);
    state.longNamesKept = BuiltInHandlesArchive();
    state.panel.zipGeneration = ExternalZipGeneration();
    FillAddOptions(state.panel, a.path);
    state.panel.dosNames = !state.longNamesKept || Options().dosNames != 0;
    state.panel.dosNamesEnabled = state.longNamesKept;

    if (s.addDir.mode == DIR_MODE_OTHER) {
        s.addDir.path = WorkingDirectory();
    } else if (!s.addDir.path.empty() && ::chdir(s.addDir.path.c_str()) != 0) {
        // A remembered directory that has gone: the dialog starts where we are.
    }
    state.directory = IsDirectory(s.addDir.path) ? s.addDir.path : WorkingDirectory();

    if (RunDialog(kDialogAdd, state, nullptr) != 1) {
        ArchiveDirectoryCurrent();
        return false;
    }
    if (s.addDir.mode == DIR_MODE_LAST) s.addDir.path = state.directory;

    AddChoice choice;
    choice.action = Options().addAction;
    choice.directory = state.directory;
    choice.names = state.names;
    choice.literal = state.fromSelection;
    choice.dosNames = Options().dosNames != 0;
    return AddFiles(choice).reread;
}

void RegisterAddOperation() {
    ResetAddAction();
    Hooks().resetAddAction = ResetAddAction;
    RegisterOperation(CMD_ADD, [](const CommandContext&) { AddCommand(); });
}

}  // namespace orvane
