// The Extract command (see extract.h).
#include "operations/extract.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "catalogue/fileid.h"
#include "catalogue/kinds.h"
#include "catalogue/list.h"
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

constexpr int kTextNoMatch = 456;
constexpr int kHelpNoMatch = 114;
constexpr int kTextCouldNotCreate = 500;
constexpr int kTextCouldNotEnter = 501;
constexpr int kTextNotDirectory = 405;

std::string WorkingDirectory() {
    std::string buf(4096, '\0');
    // The buffer doubles from 4096 bytes while getcwd reports ERANGE. The size is checked before
    // doubling, so 2 MiB is the last one tried; after that, or on any other error, the result is
    // empty.
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
    // The string still has the buffer's full size and is cut at the terminating zero.
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

// Makes the open archive's directory the process's current one, which relative paths and empty
// targets are resolved against. An empty stored directory stands for the root, as chdir("") would
// fail.
void ArchiveDirectoryCurrent() {
    const OpenArchive& a = Open();
    if (a.path.empty()) return;
    const std::string dir = a.file_id.directory.empty() ? std::string("/") : a.file_id.directory;
    if (::chdir(dir.c_str()) != 0) {
        // The archive's directory may have gone; the next command finds out.
    }
}

// Only blanks and tabs at the ends go: " A B " becomes "A B", and text of blanks alone becomes
// empty.
std::string Trimmed(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    std::size_t start = 0;
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    return std::string(text.substr(start, end - start));
}

// An empty path stays empty, so that callers can still see that no target was given. A relative
// one depends on the current directory at the time of the call, so it must be resolved before any
// chdir.
std::string Absolute(std::string_view path) {
    if (path.empty() || path.front() == '/') return std::string(path);
    return AddBackslash(WorkingDirectory()) + std::string(path);
}

bool AnySelected(const ListHost& list) {
    const std::size_t n = Open().list.display.size();
    for (std::size_t i = 0; i < n; ++i)
        if (list.isSelected(i)) return true;
    return false;
}

// The pattern items: blanks and ";" separate, double quotes group.
std::vector<std::string> PatternItems(std::string_view text) {
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            // The quote itself is not kept: "A B";*.C gives the items A B and *.C. A quote left
            // open runs to the end of the text.
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t' || c == ';')) {
            // The test drops the empty items between neighbouring separators. The clear is needed
            // because a moved-from string has no guaranteed content.
            if (!current.empty()) items.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) items.push_back(std::move(current));
    return items;
}

// A stored name as a FileId: both separators count inside member names.
FileId MemberId(std::string_view stored) {
    std::string name(stored);
    for (char& c : name)
        if (c == '\\') c = '/';
    FileId id;
    ParseFileId(name, id);
    return id;
}

bool ItemMatches(const FileId& item, const FileId& entry) {
    // An item without a directory matches in every directory. A given directory must be equal to
    // the entry's: wildcards do not work in it and its subdirectories are not included.
    if (!item.directory.empty() && item.directory != entry.directory) return false;
    if (!PatternPartMatches(item.name, entry.name)) return false;
    // An item without an extension leaves the entry's extension unchecked.
    return !item.has_extension || PatternPartMatches(item.extension, entry.extension);
}

// The kind's own archiver does what the engine may not do: every member,
// or the selected ones through a list file (ARC programs take names on
// their command line, in as many commands as the names need).
int RunExternalExtract(const ExtractChoice& choice, bool selected) {
    // Each spec becomes one command. ARC kinds may need several; the others have exactly one, with
    // a list file for selected members or empty for every member.
    std::vector<MemberSpec> specs;
    if (DescriptorOf(Open().kind).programs.role == ProgramRole::Arc) {
        // One empty text makes a single command without names, which stands for every member.
        std::optional<std::vector<std::string>> texts = selected ? ArcMemberNames() : std::vector<std::string>{""};
        if (!texts) return 0;
        for (std::string& t : *texts) {
            MemberSpec spec;
            spec.text = std::move(t);
            specs.push_back(std::move(spec));
        }
    } else if (selected) {
        std::optional<MemberSpec> spec = WriteMemberListFile();
        if (!spec) return 0;
        specs.push_back(std::move(*spec));
    } else {
        specs.emplace_back();
    }
    bool built = true;
    MarkOperationStart();
    for (const MemberSpec& spec : specs) {
        const std::optional<DosCommand> command =
            BuildExtractCommand(spec, choice.target, choice.usePaths, choice.overwrite);
        if (command) RunDosCommandAndReport(*command);
        // Removed before the check below, so a command that could not be built leaves no file
        // behind. Only ARC kinds have further specs, and those carry no list file, so the break
        // loses none.
        RemoveMemberListFile(spec.listFile);
        if (!command) {
            built = false;
            break;
        }
    }
    // 1 means that a command could not be built. The programs' own exit codes do not enter into
    // the return value.
    if (!built) return 1;
    BeepIfLong();
    return 0;
}

}  // namespace

bool PatternPartMatches(std::string_view pattern, std::string_view text) {
    std::size_t t = 0;
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        const char c = pattern[p];
        if (c == '*') return true;
        if (c == '?') {
            if (t < text.size()) ++t;
            continue;
        }
        if (t >= text.size() || text[t] != c) return false;
        ++t;
    }
    return t == text.size();
}

// Replaces the list's selection with the entries that match at least one item and returns their
// number; with no match nothing stays selected. Drawing is off while the marks change one by one.
std::size_t SelectByPattern(ListHost& list, std::string_view patternText) {
    const EntryList& entries = Open().list;
    list.setRedraw(false);
    for (std::size_t i = 0; i < entries.display.size(); ++i) list.select(i, false);
    std::vector<FileId> items;
    for (const std::string& item : PatternItems(patternText)) {
        FileId id = MemberId(item);
        items.push_back(std::move(id));
    }
    std::size_t matches = 0;
    for (std::size_t i = 0; i < entries.display.size(); ++i) {
        const FileId entry = MemberId(entries.display[i]->path);
        for (const FileId& item : items) {
            if (!ItemMatches(item, entry)) continue;
            list.select(i, true);
            ++matches;
            // An entry that matches two items is counted once.
            break;
        }
    }
    list.setRedraw(true);
    UpdateSelectionTotals();
    list.redraw();
    return matches;
}

ExtractDialogState ExtractDialogFor(const std::string& target, bool selectedOnly) {
    const OptionsRecord& o = Options();
    ExtractDialogState state;
    Settings& s = CurrentSettings();
    state.recent = RecentChoices(kRecentExtract, s.extractRecent, target);
    state.anySelected = AnySelected(Host());
    state.selectedOnly = selectedOnly;
    if (selectedOnly && !state.anySelected) InternalError("extract", __LINE__);
    state.choice.target = target.empty() ? WorkingDirectory() : target;
    // DefaultExtractAll matters only with a selection and without selectedOnly: set to 1, it
    // preselects All, but with selectedOnly the choice is still Selected.
    if (state.anySelected)
        state.choice.files = SettingInt(kMainSection, "DefaultExtractAll", 0) != 0 && !selectedOnly
                                 ? ExtractFiles::All
                                 : ExtractFiles::Selected;
    else
        state.choice.files = ExtractFiles::All;
    state.usePathsEnabled = Open().kind != KIND_ARC;
    state.choice.overwrite = o.extractOverwrite != 0;
    state.choice.usePaths = o.extractUsePaths != 0;
    return state;
}

bool AcceptExtractDialog(ExtractDialogState& state) {
    ExtractChoice& c = state.choice;
    // Made absolute before it enters the recent list, where a relative path would later mean
    // another directory. An empty target stays empty, and ExtractMembers then uses the working
    // directory.
    c.target = Absolute(Trimmed(c.target));
    struct stat st;
    // Only something that exists and is not a directory is refused. A target that does not exist
    // yet passes, because stat fails for it.
    if (!c.target.empty() && ::stat(c.target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        ShowFormatted(kExtractHelpTopic, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextNotDirectory,
                      {ToDisplay(c.target)});
        return false;
    }
    // A blank pattern means every member. The selectedOnly line must come after this one, so that
    // it overrules the result.
    if (c.files == ExtractFiles::Pattern && Trimmed(c.pattern).empty()) c.files = ExtractFiles::All;
    if (state.selectedOnly) c.files = ExtractFiles::Selected;
    Settings& s = CurrentSettings();
    RecentListAdd(s.extractRecent, c.target);
    SaveRecentList(kRecentExtract, s.extractRecent);
    return true;
}

bool AcceptCreateDir(CreateDirState& state) {
    const std::string name = Trimmed(state.name);
    if (name.empty()) return false;
    const std::string path = name.front() == '/' ? name : AddBackslash(state.current) + name;
    // An existing directory is simply entered. If the existing thing is a file, mkdir gives EEXIST
    // too, and the chdir below then fails with its own message.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        ShowError(kCreateDirHelpTopic, nullptr, kTextCouldNotCreate);
        return false;
    }
    if (::chdir(path.c_str()) != 0) {
        ShowError(kCreateDirHelpTopic, nullptr, kTextCouldNotEnter);
        return false;
    }
    // Read back from the system, so the state gets an absolute path even when the typed name was
    // relative or held "..".
    state.created = WorkingDirectory();
    return true;
}

// Takes the choice by value, since target and files are adjusted on the way. The overwrite and
// path flags go into the options before anything is extracted, so they are kept even when no
// member matches or the extraction fails.
int ExtractMembers(ExtractChoice choice, ListHost& list) {
    OptionsRecord& o = Options();
    Settings& s = CurrentSettings();
    o.extractOverwrite = choice.overwrite ? 1 : 0;
    o.extractUsePaths = choice.usePaths ? 1 : 0;
    if (choice.target.empty()) choice.target = WorkingDirectory();
    choice.target = AddBackslash(Absolute(choice.target));
    if (s.extractDir.mode == DIR_MODE_LAST) s.extractDir.path = StripBackslash(choice.target);

    if (choice.files == ExtractFiles::Pattern) {
        // The matches become the list's selection, so from here on a pattern is handled just like
        // selected files. No match ends the command with 2, the same code as a cancelled dialog.
        if (SelectByPattern(list, choice.pattern) == 0) {
            ShowError(kHelpNoMatch, nullptr, kTextNoMatch);
            return 2;
        }
        choice.files = ExtractFiles::Selected;
    }
    const bool selected = choice.files == ExtractFiles::Selected;
    int result = 0;
    // A null list asks for every member. True means that the engine took the job, with its code in
    // result; only when it did not does the kind's own archiver get the same choice.
    if (RunUnzipEngine(selected ? &list : nullptr, std::nullopt, choice.target, choice.usePaths, choice.overwrite,
                       result)) {
        if (result == 0) BeepIfLong();
        return result;
    }
    return RunExternalExtract(choice, selected);
}

int ExtractCommand(ExtractMode mode, bool selectedOnly) {
    const OpenArchive& a = Open();
    const Settings& s = CurrentSettings();
    const OptionsRecord& o = Options();
    if (a.path.empty()) return 0;
    const bool archiveDir = s.extractDir.mode == DIR_MODE_OTHER;
    // Copied, because ExtractMembers may change the remembered path in the settings.
    std::string target = archiveDir ? WorkingDirectory() : s.extractDir.path;
    ListHost& list = Host();

    ExtractChoice choice;
    switch (mode) {
    case ExtractMode::ExtractAndClose:
        choice.target = target;
        choice.files = ExtractFiles::All;
        choice.overwrite = true;
        choice.usePaths = o.extractUsePaths != 0;
        break;
    case ExtractMode::NoPrompt:
        choice.target = target;
        // Without a dialog the selection decides: selected entries if there are any, otherwise
        // every member.
        choice.files = AnySelected(list) ? ExtractFiles::Selected : ExtractFiles::All;
        choice.overwrite = o.extractOverwrite != 0;
        choice.usePaths = o.extractUsePaths != 0;
        break;
    case ExtractMode::Dialog: {
        ExtractDialogState state = ExtractDialogFor(target, selectedOnly);
        const int answer = RunDialog(kDialogExtract, state, nullptr);
        // AcceptCreateDir changes the process's directory, so the archive's is restored before the
        // answer is looked at, and thus after a cancel too.
        ArchiveDirectoryCurrent();
        if (answer != 1) return 2;
        choice = state.choice;
        break;
    }
    }
    const int result = ExtractMembers(choice, list);
    ArchiveDirectoryCurrent();
    return result;
}

ExtractMode ExtractModeFor(const CommandContext& context, bool extractAndClose) {
    if (extractAndClose) return ExtractMode::ExtractAndClose;
    if (context.source != CommandSource::Toolbar) return ExtractMode::Dialog;
    bool prompt = Options().promptOnExtract != 0;
    // Shift reverses the option for this one click: with promptOnExtract 0 it brings up the
    // dialog, with 1 it skips it. Commands from elsewhere than the toolbar have already returned
    // Dialog above.
    if (context.shift) prompt = !prompt;
    return prompt ? ExtractMode::Dialog : ExtractMode::NoPrompt;
}

void RegisterExtractOperation(std::function<bool()> extractAndClose, std::function<void()> closeWindow) {
    RegisterOperation(CMD_EXTRACT, [extractAndClose, closeWindow](const CommandContext& context) {
        // Asked once and kept, so the extraction mode and the closing of the window agree even if
        // the answer changes meanwhile. Both callbacks may be empty; without the first, nothing is
        // closed.
        const bool closing = extractAndClose && extractAndClose();
        ExtractCommand(ExtractModeFor(context, closing));
        if (closing && closeWindow) closeWindow();
    });
}

}  // namespace orvane
