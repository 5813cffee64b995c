// View, the double-click action, the check of a viewed copy and View Last
// Output. The copies live in a private directory (mode 0700) made for the
// command, under their stored paths, so that a changed copy can be added
// back as the member it came from.
#include "operations/view.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "engine/namelist.h"
#include "formats/cp437.h"
#include "operations/adapters/adapters.h"
#include "operations/external_job.h"
#include "platform/ascii.h"
#include "platform/dialog_numbers.h"
#include "platform/files.h"
#include "platform/mime.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/outlog.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Takes a member of the open archive from list position to a program or the text viewer, and
// decides afterwards what becomes of its extracted copy. ViewCommand and OpenListMember start a
// fresh session, ExtractForView fills it, and the viewing functions work from the shared g_session
// rather than passing the copy around. For outside programs RunOnCopy records a stamp before the
// start, and CheckViewedCopy compares it afterwards to choose between deleting, keeping or adding
// back. EndSession must come last, because it removes the directory according to what is left in
// the session.
constexpr int kTextChangedDelete = 321;
constexpr int kTextChangedUpdate = 322;
constexpr int kTextDeleteCopy = 323;
constexpr int kHelpChanged = 87;
constexpr int kHelpDeleteCopy = 89;
constexpr int kTextLastOutput = 336;
constexpr int kTextOpenError = 339;
constexpr int kTextReadError = 341;
constexpr int kHelpReadError = 79;
constexpr int kTextViewTitle = 342;
constexpr int kTextCopyExists = 343;
constexpr int kHelpCopyExists = 64;
constexpr int kTextCouldNotDelete = 459;
constexpr int kHelpCouldNotDelete = 115;
constexpr int kHelpNotFound = 72;
constexpr int kHelpRunProgram = 89;

// The one session that the functions here share. A non-empty copy means that an extracted file is
// still to be dealt with; a non-empty directory is reused for the next member of the same command.
ViewSessionState g_session;

// The stored path as the extraction writes it below its target: "/" for
// "\", empty, "." and ".." components dropped.
std::string SafeRelativePath(std::string_view stored) {
    std::string out;
    std::string part;
    auto flush = [&] {
        // Dropped components are not resolved: "..\docs//a.txt" becomes "docs/a.txt", and "a/../b"
        // becomes "a/b". A separator is added only between kept parts, so the result never starts
        // with "/" and stays below the target.
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty()) out += '/';
            out += part;
        }
        part.clear();
    };
    for (char c : stored) {
        if (c == '/' || c == '\\') flush();
        else part += c;
    }
    // The last component has no separator after it, so it is still waiting in part here.
    flush();
    return out;
}

// Changes only the separators and keeps "..", empty and "." components. CheckViewedCopy relies on
// that difference from SafeRelativePath to see whether the extraction altered the path.
std::string Normalised(std::string_view stored) {
    std::string s(stored);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// Expects the file part alone, since a dot in a directory name would be found too. "a.tar.gz"
// gives "gz"; "readme.", ".profile" and "readme" all give an empty string.
std::string ExtensionOf(std::string_view filePart) {
    const std::size_t dot = filePart.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(filePart.substr(dot + 1));
}

bool IsDosProgramExtension(std::string_view ext) {
    return EqualsNoCase(ext, "com") || EqualsNoCase(ext, "exe") || EqualsNoCase(ext, "pif") ||
           EqualsNoCase(ext, "bat");
}

// A copy whose content makes it a program here whatever its name: an ELF
// file or a "#!" script.
bool IsProgramContent(const std::string& path) {
    File f = File::Open(path);
    if (!f) return false;
    std::uint8_t head[4] = {};
    // Two bytes are read first so that a file holding nothing but "#!" still counts as a script;
    // the other two are needed only for the ELF mark. A file that is too short or cannot be opened
    // is taken as no program.
    if (!f.readExact(std::span<std::uint8_t>(head, 2))) return false;
    if (head[0] == '#' && head[1] == '!') return true;
    if (head[0] != 0x7F || head[1] != 'E') return false;
    return f.readExact(std::span<std::uint8_t>(head + 2, 2)) && head[2] == 'L' && head[3] == 'F';
}

// A member that is a program: by its extension, its type, or its content.
bool IsProgramMember(std::string_view filePart, const std::string& copy) {
    const std::string ext = ExtensionOf(filePart);
    if (IsDosProgramExtension(ext)) return true;
    if (IsExecutableType(MimeTypeOfName(filePart))) return true;
    // The name tests come first because they need no file. With an empty copy, before extraction,
    // a script without a telling name is therefore not recognised yet.
    return !copy.empty() && IsProgramContent(copy);
}

std::string FileNameOfProgram(std::string_view program) {
    const std::size_t slash = program.rfind('/');
    return std::string(slash == std::string_view::npos ? program : program.substr(slash + 1));
}

// Builds the command from the viewer set in the program settings. Nullopt when none is set or no
// command can be made; label may be null and is written only on success.
std::optional<ProgramArgv> DefaultAssociationCommand(const std::string& copy, std::string* label) {
    const std::string& configured = CurrentSettings().programs.viewer;
    if (configured.empty()) return std::nullopt;
    std::optional<ProgramArgv> argv = NamedViewerCommand(configured, copy);
    if (argv && label) *label = FileNameOfProgram(argv->front());
    return argv;
}

// The default application's command for the name's type.
std::optional<ProgramArgv> DocumentCommand(std::string_view filePart, const std::string& copy,
                                           std::string* label) {
    // The type comes from the name alone, never from the content. No application, or one without a
    // command line, gives nullopt, which the callers treat as nothing to start.
    const std::optional<DefaultApp> app = DefaultApplicationFor(MimeTypeOfName(filePart));
    if (!app || app->commandLine.empty()) return std::nullopt;
    std::optional<ProgramArgv> argv = ParseDesktopExec(app->commandLine, copy, app->name);
    if (argv && label) *label = FileNameOfProgram(argv->front());
    return argv;
}

// Nanoseconds are compared so that a save of equal size within the same second still shows as a
// change. The present flag is not compared; CheckViewedCopy tests it beforehand.
bool SameStamp(const CopyStamp& a, const CopyStamp& b) {
    return a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

void EndSession() {
    ViewSessionState& s = g_session;
    // The directory goes when it holds no copy the user chose to keep.
    if (!s.directory.empty()) {
        // An empty copy means it was deleted or never extracted. A path that still exists is one
        // CheckViewedCopy decided to keep, so its directory has to stay with it.
        if (s.copy.empty() || !PathExists(s.copy)) DeleteTree(s.directory);
    }
    g_session = ViewSessionState{};
}

// The selection at the start of a command: the selected display positions,
// or the first one when nothing is selected.
std::vector<std::size_t> TakeSelection(const ListHost& list) {
    std::vector<std::size_t> out;
    const std::size_t count = Open().list.display.size();
    for (std::size_t i = 0; i < count; ++i)
        if (list.isSelected(i)) out.push_back(i);
    // Only an empty list can give an empty result. ViewCommand turns that case away first, which
    // is what makes its front() and the later selection[0] valid.
    if (out.empty() && count > 0) out.push_back(0);
    return out;
}

// Null for a position past the end of the display list, so a position kept from earlier is checked
// again at each use.
const ArchiveEntry* MemberAt(std::size_t position) {
    const EntryList& list = Open().list;
    return position < list.display.size() ? list.display[position] : nullptr;
}

// Starts an outside program on the current copy and checks the copy after.
void RunOnCopy(const ProgramArgv& argv, std::size_t position) {
    EnterBusy();
    // The stamp must be taken before the program starts; taken later, it could already include the
    // program's changes and CheckViewedCopy would see none.
    g_session.stamp = StampOf(g_session.copy);
    const ViewerRun run = StartViewerProgram(argv, g_session.copy);
    LeaveBusy();
    // A program that did not start leaves nothing to ask about, so the copy goes at once.
    // Otherwise CheckViewedCopy decides: true keeps the copy, false deletes it.
    if (!run.started || !CheckViewedCopy(position, run)) DeleteViewCopy();
}

std::string ViewTitle(std::string_view filePart) { return LoadText(kTextViewTitle) + UpperAscii(filePart); }

// Takes the member at selection index `from` or the next one that can be
// extracted; false when none is left.
bool ExtractFrom(std::size_t from, Owner owner) {
    for (std::size_t i = from; i < g_session.selection.size(); ++i) {
        // Set before the attempt, so that after a success it names the member shown. With
        // selection {2, 5, 9} and from = 1, a failure on 5 moves current to 2 and member 9 is
        // shown.
        g_session.current = i;
        if (ExtractForView(owner, g_session.selection[i])) return true;
    }
    return false;
}

void FillMemberView(TextViewerState& state) {
    state.members = true;
    state.title = ViewTitle(g_session.filePart);
    // Tells only that another selected position follows, not that it can be extracted. With three
    // selected, current 1 gives 2 < 3, true, and current 2 gives 3 < 3, false.
    state.hasNext = g_session.current + 1 < g_session.selection.size();
    LoadViewText(g_session.copy, state);
}

// Shows the selected members one after another in a single dialog. Only one copy exists at a time:
// the next callback deletes the old one before extracting, and the last is deleted when the dialog
// closes.
void TextViewerOnMembers(Owner owner) {
    if (!ExtractFrom(0, owner)) return;
    TextViewerState state;
    FillMemberView(state);
    state.next = [owner](TextViewerState& s) {
        // Deleting first also keeps two selected members with the same path from raising the
        // question about an existing copy.
        DeleteViewCopy();
        if (!ExtractFrom(g_session.current + 1, owner)) return false;
        FillMemberView(s);
        return true;
    };
    RunDialog(kDialogTextViewer, state, owner);
    DeleteViewCopy();
}

// Opens only the first selected member, in the viewer last accepted by AcceptViewChoice. The
// program is located before extraction, so a missing viewer leaves no file behind.
void NamedViewer(Owner owner) {
    const std::string viewer = CurrentSettings().lastViewer;
    const Located located = LocateProgram(viewer);
    if (!located.ok()) {
        ShowError(kHelpNotFound, owner, located.error);
        return;
    }
    if (!ExtractForView(owner, g_session.selection[0])) return;
    // A separate string, because the dot is meant only for the viewer's argument: "README" is
    // passed as "README.", while the stamp and the deletion keep using the real path in g_session.
    std::string copy = g_session.copy;
    // A DOS viewer would add an extension of its own to a name without one.
    if (ExtensionOf(g_session.filePart).empty() && IsDosProgramFile(located.path)) copy += '.';
    RunOnCopy({located.path, copy}, g_session.selection[0]);
}

void AssociatedProgram(Owner owner) {
    const std::size_t position = g_session.selection[0];
    if (!ExtractForView(owner, position)) return;
    // Looked up after extraction so that the content can be examined too; a script without a
    // telling name is caught here although the dialog's lookup by name missed it.
    const std::optional<ProgramArgv> argv = FindAssociatedProgram(g_session.filePart, g_session.copy);
    if (!argv) {
        DeleteViewCopy();
        return;
    }
    RunOnCopy(*argv, position);
}

}  // namespace

ViewSessionState& ViewSession() { return g_session; }
// Forgets the session without touching the disk; removing the directory is the work of EndSession.
void ResetViewSession() { g_session = ViewSessionState{}; }

CopyStamp StampOf(const std::string& path) {
    CopyStamp s;
    struct stat st {};
    // An empty path or a failed stat returns the stamp before present is set, which
    // CheckViewedCopy reads as a copy that is gone.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
    s.present = true;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtime = st.st_mtim;
    return s;
}

void LoadViewText(const std::string& path, TextViewerState& state) {
    state.text.clear();
    state.truncatedAtZero = false;
    File f = File::Open(path);
    if (!f) {
        ShowError(kHelpReadError, nullptr, kTextOpenError);
        return;
    }
    std::string bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const std::ptrdiff_t n = f.read(buffer);
        if (n < 0) {
            ShowError(kHelpReadError, nullptr, kTextReadError);
            // What was read before the error is kept and still shown after the message.
            break;
        }
        if (n == 0) break;
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    // The text ends at the first zero byte: "AB", zero, "CD" shows "AB" and sets the flag.
    if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos) {
        bytes.resize(zero);
        state.truncatedAtZero = true;
    }
    // Converted only once all blocks are joined, since a UTF-8 character may lie across the border
    // of two 65536-byte reads.
    state.text = Utf8OrCp437(bytes);
}

bool AcceptViewChoice(ViewDialogState& state, Owner owner) {
    OptionsRecord& o = Options();
    if (state.viewUsing == VIEW_NAMED) {
        if (state.viewer.empty()) return false;
        // The viewer is located before anything is stored, so a refused choice leaves the
        // settings, the recent list and the options as they were.
        const Located located = LocateProgram(state.viewer);
        if (!located.ok()) {
            ShowError(kHelpNotFound, owner, located.error);
            return false;
        }
        Settings& s = CurrentSettings();
        s.lastViewer = state.viewer;
        s.viewerRecent.add(state.viewer);
        SaveRecentList(kRecentViewer, s.viewerRecent);
    }
    if (state.viewUsing != VIEW_ASSOCIATED && state.viewUsing != VIEW_TEXT && state.viewUsing != VIEW_NAMED)
        InternalError("view", __LINE__);
    // ViewCommand reads the choice back from the options after the dialog, so it has to be stored
    // here before true is returned.
    o.viewUsing = static_cast<std::int16_t>(state.viewUsing);
    return true;
}

bool ExtractForView(Owner owner, std::size_t position) {
    const ArchiveEntry* e = MemberAt(position);
    if (!e) return false;
    ViewSessionState& s = g_session;
    s.memberPath = e->path;
    s.relativePath = SafeRelativePath(e->path);
    const std::size_t slash = s.relativePath.rfind('/');
    s.filePart = slash == std::string::npos ? s.relativePath : s.relativePath.substr(slash + 1);
    // Cleared at the start and set again only at the very end, so after any failure the session
    // holds no copy for DeleteViewCopy or EndSession to act on.
    s.copy.clear();
    // A path made only of separators, "." and ".." leaves nothing to write, and is refused before
    // a directory is made.
    if (s.relativePath.empty()) return false;
    // Made with the first member and reused for the others of the session; EndSession removes it.
    if (s.directory.empty()) {
        const std::optional<std::string> dir = MakeTempSubdirectory();
        if (!dir) return false;
        s.directory = *dir;
    }
    const std::string copy = AddBackslash(s.directory) + s.relativePath;
    if (PathExists(copy) && ShowFormatted(kHelpCopyExists, owner, MsgIcon::Question, MsgButtons::YesNo,
                                          kTextCopyExists, {copy}, 2) != MsgResult::Yes)
        return false;

    MarkOperationStart();
    int result = 0;
    bool ok = false;
    // A false return means the built-in engine did not take the job, and the external archiver is
    // tried. Result counts only after a true return, where 0 is success.
    if (RunUnzipEngine(nullptr, e->path, s.directory, true, true, result)) {
        ok = result == 0;
    } else {
        ExternalJob job;
        job.operation = ArchiverOperation::Extract;
        job.members = {e->path};
        job.target = s.directory;
        job.usePaths = true;
        job.overwrite = true;
        const ExternalJobResult ran = RunExternalJob(job);
        ok = ran.ran && ran.exitCode == 0;
    }
    BeepIfLong();
    // A good exit code is not enough: the file must be at the path worked out from the member's
    // name, because everything later uses that path.
    if (!ok || !IsRegularFile(copy)) return false;
    // A copy is shown, not run: whatever mode bits the member carried, the
    // copy is the user's alone and executes for nobody.
    ::chmod(copy.c_str(), S_IRUSR | S_IWUSR);
    s.copy = copy;
    return true;
}

void DeleteViewCopy() {
    ViewSessionState& s = g_session;
    if (s.copy.empty()) return;
    // A copy already gone counts as deleted, for the viewer may have removed or renamed it.
    if (::unlink(s.copy.c_str()) != 0 && errno != ENOENT)
        ShowFormatted(kHelpCouldNotDelete, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextCouldNotDelete,
                      {s.copy});
    // Cleared even after a failed deletion, so the message comes once and EndSession goes on to
    // remove the whole directory.
    s.copy.clear();
}

namespace {

// Puts the changed copy back into the archive under the member's own path:
// the add runs in the private directory with paths stored, so the member is
// replaced, never joined by a new one at the root.
void UpdateArchiveFromCopy() {
    ViewSessionState& s = g_session;
    // The add takes its settings from the global options, so they are saved, overridden for this
    // one run, and restored below before the archive is read again.
    const OptionsRecord saved = Options();
    OptionsRecord& o = Options();
    o.addAction = 0;
    o.zipCompression = 1;  // "Normal"
    o.recurse = 0;
    o.saveDirInfo = 1;
    char here[4096];
    const bool haveHere = ::getcwd(here, sizeof here) != nullptr;
    // The member's name is relative, so it is found only from the private directory: "docs/a.txt"
    // must resolve to the copy below it and be stored under that same name.
    if (::chdir(s.directory.c_str()) == 0) {
        OwnedNameList names;
        int result = 0;
        if (names.add(s.relativePath) &&
            !RunZipEngine(ZIPOP_ADD, std::nullopt, names.get(), result, false, ZipNames::Literal)) {
            ExternalJob job;
            job.operation = ArchiverOperation::Add;
            job.members = {s.relativePath};
            job.usePaths = true;
            RunExternalJob(job);
        }
        if (haveHere && ::chdir(here) != 0) TraceLine("view: cannot return to the working directory");
    }
    Options() = saved;
    // The archive may have changed, so the displayed list is built again from it.
    ReadDirectory();
}

}  // namespace

// Returns true to keep the copy and false to have RunOnCopy delete it. An unchanged copy leads at
// most to a question about deletion; a changed one is first offered to the archive when that is
// possible.
bool CheckViewedCopy(std::size_t position, const ViewerRun& run) {
    (void)position;
    ViewSessionState& s = g_session;
    const CopyStamp now = StampOf(s.copy);
    if (!now.present) return true;  // nothing left to delete
    auto askDelete = [&] {
        return ShowFormatted(kHelpDeleteCopy, nullptr, MsgIcon::Question, MsgButtons::YesNo, kTextDeleteCopy,
                             {s.copy}, 2) == MsgResult::Yes;
    };
    if (SameStamp(now, s.stamp)) {
        // The viewer was seen to end, so an unchanged copy can go without a question. Otherwise it
        // may still have the file open, and the user is asked.
        if (run.endedWhileWaiting) return false;
        return !askDelete();
    }
    // The archive kind must allow updates and the extraction must not have altered the path. A
    // member "..\a.txt" is extracted as "a.txt" but normalises to "../a.txt"; adding it back would
    // create a second member instead of replacing the first.
    const bool canUpdate =
        Open().traits && Open().traits->can_update && s.relativePath == Normalised(s.memberPath);
    if (canUpdate) {
        if (ShowFormatted(kHelpChanged, nullptr, MsgIcon::Question, MsgButtons::YesNo, kTextChangedUpdate,
                          {s.memberPath}) == MsgResult::Yes) {
            UpdateArchiveFromCopy();
            // The archive now has its turn with the change, so the copy is no longer kept.
            return false;
        }
        return !askDelete();
    }
    return ShowFormatted(kHelpChanged, nullptr, MsgIcon::Question, MsgButtons::YesNo, kTextChangedDelete,
                         {s.copy}, 2) != MsgResult::Yes;
}

// An empty copy limits the lookup to the name, as ViewCommand does before anything is extracted.
// Nullopt means that there is nothing to open the member with.
std::optional<ProgramArgv> FindAssociatedProgram(std::string_view filePart, const std::string& copy,
                                                 std::string* label) {
    // A program from an archive is never what View starts: the Default
    // Association shows it instead, or nothing does.
    if (IsProgramMember(filePart, copy)) return DefaultAssociationCommand(copy, label);
    return DocumentCommand(filePart, copy, label);
}

void ViewCommand(const ListHost& list, bool fromButton, bool shift, Owner owner) {
    if (Open().path.empty() || Open().list.display.empty()) return;
    bool ask = true;
    // Shift reverses the option for this one click: prompt on without Shift asks, prompt on with
    // Shift does not, and prompt off with Shift asks. A call that is not from the button always
    // asks.
    if (fromButton) ask = (Options().promptOnView != 0) != shift;
    const std::vector<std::size_t> selection = TakeSelection(list);
    if (ask) {
        ViewDialogState state;
        const ArchiveEntry* first = MemberAt(selection.front());
        std::string label;
        const std::string name = first ? SafeRelativePath(first->path) : std::string();
        const std::string filePart =
            name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        // Looked up by name: for a program member only the Default
        // Association can be offered.
        if (FindAssociatedProgram(filePart, {}, &label)) state.associatedProgram = UpperAscii(label);
        state.viewUsing = Options().viewUsing;
        // An unknown stored value falls back to the associated program, and that falls back to the
        // text viewer when no program was found for the first member.
        if (state.viewUsing != VIEW_TEXT && state.viewUsing != VIEW_NAMED) state.viewUsing = VIEW_ASSOCIATED;
        if (state.viewUsing == VIEW_ASSOCIATED && state.associatedProgram.empty())
            state.viewUsing = VIEW_TEXT;
        Settings& s = CurrentSettings();
        state.recent = RecentChoices(kRecentViewer, s.viewerRecent, s.lastViewer);
        state.viewer = LowerAscii(s.lastViewer);
        state.accept = [owner](ViewDialogState& st) { return AcceptViewChoice(st, owner); };
        if (RunDialog(kDialogView, state, owner) != 1) return;
    }
    // Started only after the dialog, so cancelling leaves the earlier session record untouched.
    g_session = ViewSessionState{};
    g_session.selection = selection;
    // Reads the stored option rather than the dialog state, so the same path serves when the
    // dialog was skipped.
    switch (Options().viewUsing) {
    case VIEW_TEXT: TextViewerOnMembers(owner); break;
    case VIEW_ASSOCIATED: AssociatedProgram(owner); break;
    default: NamedViewer(owner); break;
    }
    EndSession();
}

// Tries in turn the Default Association for plain text named ".doc", the question for a program,
// and the default application for other members. Each way out after extraction begins goes through
// EndSession.
void OpenListMember(std::size_t position, Owner owner) {
    if (!MemberAt(position)) return;
    g_session = ViewSessionState{};
    g_session.selection = {position};
    if (!ExtractForView(owner, position)) {
        EndSession();
        return;
    }
    const std::string& copy = g_session.copy;
    std::optional<ProgramArgv> argv;
    const std::string ext = ExtensionOf(g_session.filePart);
    if (Options().smartDoc && EqualsNoCase(ext, "doc") && !CurrentSettings().programs.viewer.empty()) {
        // Plain text under a ".doc" name goes to the Default Association.
        File f = File::Open(copy);
        std::uint8_t head[5] = {};
        // All five bytes must be below 0x80: "Dear " passes, while a first byte of 0xD0 fails. A
        // shorter file fails the read and takes the ordinary way below.
        if (f && f.readExact(head) && std::none_of(head, head + 5, [](std::uint8_t b) { return b & 0x80; }))
            argv = DefaultAssociationCommand(copy, nullptr);
    }
    if (!argv && IsProgramMember(g_session.filePart, copy)) {
        // A program runs only when the user says so for this file.
        const std::string question = FormatText(
            "%s is a program from the archive.  Programs from archives can harm your files.  Run it?",
            {MessageName(g_session.memberPath)});
        if (ShowMessage(kHelpRunProgram, owner, question, MsgIcon::Warning, MsgButtons::YesNo, 2) ==
            MsgResult::Yes) {
            // A native program or script runs itself; a DOS or Windows
            // program goes to whatever the desktop runs such files with.
            if (IsProgramContent(copy)) {
                ::chmod(copy.c_str(), S_IRWXU);
                argv = ProgramArgv{copy};
            } else {
                argv = DocumentCommand(g_session.filePart, copy, nullptr);
            }
        }
        // Reached after a refusal or when no command was found. Without this return the lookup
        // below would run for a refused program and could start it after all.
        if (!argv) {
            DeleteViewCopy();
            EndSession();
            return;
        }
    }
    if (!argv) argv = DocumentCommand(g_session.filePart, copy, nullptr);
    if (!argv) {
        DeleteViewCopy();
        EndSession();
        return;
    }
    RunOnCopy(*argv, position);
    EndSession();
}

bool LastOutputAvailable() { return !OutputLog().lines.empty(); }

// Joins the log lines with CR LF into one text for the same dialog that shows members; an empty
// log gives an empty text, which LastOutputAvailable lets a caller find out beforehand.
int ViewLastOutput(Owner owner) {
    TextViewerState state;
    state.members = false;
    state.title = LoadText(kTextLastOutput);
    for (const std::string& line : OutputLog().lines) state.text += line + "\r\n";
    return RunDialog(kDialogTextViewer, state, owner);
}

}  // namespace orvane
