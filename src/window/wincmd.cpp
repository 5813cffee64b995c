// The commands the main window carries out itself: New Archive, Open
// Archive, the recent archives, Archive Information, Close Archive, About,
// the list font, the settings commands, and mail.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "operations/open_gztar.h"
#include "formats/dostime.h"
#include "settings/settings.h"
#include "platform/ascii.h"
#include "platform/intl.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"
#include "window/hooks.h"
#include "window/listview.h"
#include "window/win.h"
#include "window/windlg.h"
#include "window/winmisc.h"

namespace orvane {
namespace {

constexpr int kTextCannotCreateKind = 354;
constexpr int kTextFileNotFound = 369;
constexpr int kTextCouldNotOpenFile = 414;
constexpr int kTextCannotCreateOrAdd = 326;
constexpr int kTextDoesNotExist = 463;
constexpr int kTextAlreadyExists = 464;
constexpr int kTextInformation = 504;
constexpr int kTextMailing = 540;
constexpr int kTextUnknown = 614;
constexpr int kHelpCannotCreate = 77;
constexpr int kHelpAlreadyExists = 150;
constexpr int kHelpDoesNotExist = 151;
constexpr int kHelpFileNotFound = 104;

// Extensions of the kinds that are read but never written.
bool CannotCreate(std::string_view extension) {
    if (EqualsNoCase(extension, "arc") || EqualsNoCase(extension, "tar")) return true;
    // An empty extension has to return here, because back() below needs at least one character.
    // Past this point the last character decides: "gz", "tgz" and "Z" are refused, and so is a
    // name ending in an underscore such as "tx_".
    if (extension.empty()) return false;
    const char last = extension.back();
    return last == 'z' || last == 'Z' || last == '_';
}

// A new archive was asked for in a kind that is never written: says so and
// returns true.
bool RefuseNewOfKind(std::string_view extension, Owner owner) {
    if (!CannotCreate(extension)) return false;
    ShowError(kHelpCannotCreate, owner, LoadText(kTextCouldNotOpenFile) + "\n" + LoadText(kTextCannotCreateOrAdd));
    return true;
}

// A hook that is not set counts as consent. When a set hook returns false, the calling command
// returns before it has touched the open archive or shown a dialog.
bool LeaveCheckOut() {
    const MainWindowHooks& hooks = WindowHooksOfMain();
    return !hooks.leaveCheckOutArchive || hooks.leaveCheckOutArchive();
}

// The result is empty when getcwd fails, for instance on a path that does not fit the buffer.
// ChangeDirectoryQuietly takes an empty string as "stay where you are", so the two can be paired
// without a check between them.
std::string CurrentDirectory() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

void ChangeDirectoryQuietly(const std::string& directory) {
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        // Quietly: the directory may have gone meanwhile.
    }
}

// The ratio of two 64-bit totals, rounded as the entries' ratios are.
int TotalRatio(std::uint64_t size, std::uint64_t packed) {
    // This also keeps the unsigned subtraction below from wrapping: entries that grew when packed
    // show 0, not a huge number.
    if (size == 0 || packed >= size) return 0;
    // Both totals lose the same eight bits per round until size * 200 fits into 64 bits, so their
    // ratio stays nearly the same.
    while (size > (UINT64_MAX / 200)) {
        size >>= 8;
        packed >>= 8;
    }
    if (size == 0) return 0;
    // The division yields half percents, and adding one before halving rounds a half upwards. With
    // size 1000 and packed 335 it is 665 * 200 / 1000 = 133, then 134 / 2 = 67 for a true 66.5
    // percent.
    return static_cast<int>(((size - packed) * 200 / size + 1) / 2);
}

}  // namespace

// The common end of the open and close commands, after failures too, so that the window shows
// whatever Open() holds by then. Passing false leaves out only the tar offer. The offer comes
// before the refreshes because they have to describe the archive that is open after it.
void MainWindow::afterOpen(bool opened) {
    // A gzip or compress file holding one tar: the offer to open the tar.
    if (opened) OfferTarInsideGzip();
    updateTitle();
    updateToolbarStates();
    updateMenuStates();
    layoutColumns();
    showCounts();
    list_->setFocus();
}

void MainWindow::newArchive() {
    if (!LeaveCheckOut()) return;
    // Taken before the dialog runs, so that stop can return to it when the archive is not opened
    // after all.
    const std::string previous = CurrentDirectory();
    FileDialogState state;
    state.title = LoadText(kDialogNewArchive);
    state.directory = previous;
    state.filterIndex = Options().newFilterIndex;
    state.offerAddDialog = true;
    state.addDialog = Options().newArchiveAddDialog != 0;
    state.helpTopic = kHelpNewDialog;
    state.save = true;
    if (RunDialog(kDialogNewArchive, state, AsOwner(this)) != 1) return;
    // The filter and the check box are remembered as soon as the dialog is accepted, even if the
    // chosen archive is refused further down. A cancelled dialog leaves both options as they were.
    Options().newFilterIndex = static_cast<std::int16_t>(state.filterIndex);
    Options().newArchiveAddDialog = state.addDialog ? 1 : 0;

    auto stop = [&] {
        ChangeDirectoryQuietly(previous);
        afterOpen(false);
    };
    FileId chosen;
    ParseFileId(state.path, chosen);
    struct stat st;
    // An existing file of a kind that cannot be written is refused here, while Open() still has
    // its old candidate. A name that does not exist yet passes and meets the same rule in
    // RefuseNewOfKind below.
    if (CannotCreate(chosen.extension) && ::stat(state.path.c_str(), &st) == 0) {
        ShowError(kHelpCannotCreate, AsOwner(this), kTextCannotCreateKind);
        stop();
        return;
    }
    // CloseAndCheck is given no path: the candidate has to be in Open() before the call, and
    // existence and file_id are read from there after it.
    Open().candidate = state.path;
    if (!CloseAndCheck(AsOwner(this))) {
        stop();
        return;
    }
    const bool isNew = Open().existence == CHECK_NEW;
    if (!isNew) {
        if (ShowFormatted(kHelpAlreadyExists, AsOwner(this), MsgIcon::Question, MsgButtons::YesNo, kTextAlreadyExists,
                          {ToDisplay(Open().candidate)}) != MsgResult::Yes) {
            stop();
            return;
        }
    } else if (RefuseNewOfKind(Open().file_id.extension, AsOwner(this))) {
        stop();
        return;
    }
    if (!OpenArchiveFile(true)) {
        stop();
        return;
    }
    afterOpen(true);
    // Add is posted, not dispatched, so that it starts from the event loop once this command has
    // returned. An existing archive picked in this dialog does not lead to Add, even with the box
    // checked.
    if (isNew && state.addDialog && HasOperation(CMD_ADD)) post(CMD_ADD);
}

void MainWindow::openArchive() {
    if (!LeaveCheckOut()) return;
    const std::string previous = CurrentDirectory();
    FileDialogState state;
    state.title = LoadText(kDialogOpenArchive);
    const DirectoryChoice& start = CurrentSettings().startDir;
    // The configured start directory counts only if its mode is not DIR_MODE_OTHER and its path is
    // filled in; otherwise the dialog starts in the current directory.
    state.directory = start.mode != DIR_MODE_OTHER && !start.path.empty() ? start.path : previous;
    state.filterIndex = Options().openFilterIndex;
    state.helpTopic = kHelpOpenDialog;
    if (RunDialog(kDialogOpenArchive, state, AsOwner(this)) != 1) return;
    Options().openFilterIndex = static_cast<std::int16_t>(state.filterIndex);

    auto stop = [&] {
        ChangeDirectoryQuietly(previous);
        afterOpen(false);
    };
    Open().candidate = state.path;
    if (!CloseAndCheck(AsOwner(this))) {
        stop();
        return;
    }
    // Open can also start a new archive: a missing name is offered for creation, and only after
    // Yes is its kind checked. A missing "new.tar" is therefore asked about first and then
    // refused.
    if (Open().existence == CHECK_NEW) {
        if (ShowFormatted(kHelpDoesNotExist, AsOwner(this), MsgIcon::Question, MsgButtons::YesNo, kTextDoesNotExist,
                          {ToDisplay(Open().candidate)}) != MsgResult::Yes) {
            stop();
            return;
        }
        if (RefuseNewOfKind(Open().file_id.extension, AsOwner(this))) {
            stop();
            return;
        }
    }
    if (!OpenArchiveFile(true)) {
        stop();
        return;
    }
    afterOpen(true);
}

void MainWindow::openRecent(int command) {
    // A command below CMD_RECENT_FIRST becomes a very large unsigned index, so the single
    // comparison below rejects numbers on both sides of the range. CMD_RECENT_FIRST + 2 picks the
    // third path.
    const std::size_t index = static_cast<std::size_t>(command - CMD_RECENT_FIRST);
    if (index >= recentPaths_.size()) return;
    if (!LeaveCheckOut()) return;
    // A copy, so that the path stays valid if recentPaths_ is rebuilt while the archive is opened
    // or the entry removed.
    const std::string path = recentPaths_[index];
    Open().candidate = path;
    if (!CloseAndCheck(AsOwner(this))) {
        afterOpen(false);
        return;
    }
    // Declining to create a missing archive also drops it from the recent list, if that hook is
    // set. Yes goes on to OpenArchiveFile with the same path.
    if (Open().existence == CHECK_NEW &&
        ShowFormatted(kHelpDoesNotExist, AsOwner(this), MsgIcon::Question, MsgButtons::YesNo, kTextDoesNotExist,
                      {ToDisplay(path)}) != MsgResult::Yes) {
        if (Hooks().removeRecent) Hooks().removeRecent(path);
        afterOpen(false);
        return;
    }
    afterOpen(OpenArchiveFile(true));
}

void MainWindow::openDroppedArchive(const std::string& path) {
    if (!LeaveCheckOut()) return;
    Open().candidate = path;
    // The order matters: existence is read only after CloseAndCheck has succeeded, and the open is
    // tried only for an existing file. A dropped name that has vanished is thus not created, and
    // the window is refreshed in either case.
    afterOpen(CloseAndCheck(AsOwner(this)) && Open().existence == CHECK_EXISTING && OpenArchiveFile(true));
}

void MainWindow::receiveDrop(int mode, const std::vector<std::string>& names) {
    if (Services().busy || names.empty()) return;
    // The flag stays set while the drop is handled, which can include dialogs with their own event
    // loop. A second drop arriving then gets an error and does not start inside the first.
    if (dropActive_) {
        ShowError(91, AsOwner(this), 301);
        return;
    }
    dropActive_ = true;
    const MainWindowHooks& hooks = WindowHooksOfMain();
    // A set hook receives the whole drop, whatever the mode or number of names. The fallback
    // ignores several names at once and the add mode.
    if (hooks.receiveDrop) {
        hooks.receiveDrop(mode, names);
    } else if (names.size() == 1 && mode != kDropModeAdd) {
        // Without the drop handling of the shell a single archive is opened;
        // a name that does not exist, or a file that is no archive, is left
        // alone (adding files needs the Add operation).
        const std::string& name = names.front();
        struct stat st;
        FileId id;
        ParseFileId(name, id);
        if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ClassifyArchive(id) != KIND_NONE)
            openDroppedArchive(name);
    }
    dropActive_ = false;
}

void MainWindow::archiveInformation() {
    const OpenArchive& a = Open();
    if (a.path.empty() || a.list.display.empty()) return;
    struct stat st;
    // The file is asked again because it may have gone since it was opened; size and date below
    // come from this call, not from the list.
    if (::stat(a.path.c_str(), &st) != 0) {
        ShowError(kHelpFileNotFound, AsOwner(this), kTextFileNotFound);
        return;
    }
    InformationState state;
    state.caption = std::string(DescriptorOf(a.kind).display_name) + " " + LoadText(kTextInformation);
    // The names as the file system has them: "Lowercase File Names" is for
    // the members of the list; another case names another file here.
    state.path = ToDisplay(AddBackslash(a.file_id.directory));
    state.name = ToDisplay(BuildPath(a.file_id, false));
    state.fileSize = FormatNumber(static_cast<std::uint64_t>(st.st_size));
    state.files = FormatNumber(a.list.display.size());
    // A single entry of unknown size makes the total useless for a ratio, so the text for unknown
    // replaces the percentage. Otherwise totals of 1000 and 250 show as "75%".
    bool unknown = false;
    for (const ArchiveEntry* e : a.list.display)
        if (e->size == kUnknownSize) unknown = true;
    state.compression = unknown ? LoadText(kTextUnknown)
                                : std::to_string(TotalRatio(a.list.total_size, a.list.total_packed)) + "%";
    // Shown, never compared with a stored time: the clock minute as it is.
    const std::uint32_t when = UnixToDosTime(st.st_mtime, DosSeconds::Truncate);
    state.dateTime = FormatDosDate(when) + "  " + FormatDosTime(when);
    RunDialog(kDialogInformation, state, AsOwner(this));
}

void MainWindow::closeArchiveCommand() {
    const MainWindowHooks& hooks = WindowHooksOfMain();
    // An unset hook lets the close go ahead; a set one that returns false leaves the archive open
    // and the window as it is.
    if (hooks.confirmCheckOutCleanup && !hooks.confirmCheckOutCleanup()) return;
    CloseArchive();
    afterOpen(false);
}

void MainWindow::aboutBox() {
    AboutState state;
    RunDialog(kDialogAbout, state, AsOwner(this));
}

void MainWindow::chooseListFont() {
    FontDialogState state;
    // The dialog works on a copy of the keys, so cancelling leaves the setting alone.
    state.keys = CurrentSettings().font;
    if (RunDialog(kDialogFont, state, AsOwner(this)) != 1) return;
    CurrentSettings().font = state.keys;
    applyListFont();
    // The widths of the open list are measured again in the new font.
    if (!Open().list.display.empty()) {
        // The busy state makes dispatch refuse commands while the entries are being sorted.
        EnterBusy();
        SortEntries();
        LeaveBusy();
    }
    layoutColumns();
    list_->redraw();
    update();
}

void MainWindow::restoreDefaults() {
    if (!RestoreInstallationDefaults(AsOwner(this))) return;
    applyAlwaysOnTop();
    applyToolbarStyle();
    layoutColumns();
    // The sort command is read after the defaults are back, so the restored order is the one
    // applied. The menus come last, to reflect the calls above.
    setSortOrder(Options().sortCommand);
    updateMenuStates();
}

void MainWindow::toggleReuseWindows() {
    // A missing setting reads as "0", and whatever is not "1" counts as off, so the first toggle
    // writes "1".
    const bool newInstance = SettingString(kMainSection, "newinstance", "0") == "1";
    WriteSetting(kMainSection, "newinstance", newInstance ? "0" : "1");
    updateMenuStates();
}

void MainWindow::mailArchive() {
    const OpenArchive& a = Open();
    if (a.path.empty()) return;
    const std::optional<std::string> mailer = FindOnPath("xdg-email");
    if (!mailer) return;
    suspendAlwaysOnTop();
    EnterBusy();
    status_->setStatusText(LoadText(kTextMailing), std::string());
    // Painted at once, since control does not return to the event loop before the mail program has
    // been started.
    status_->repaint();
    const QString name = QString::fromStdString(ToDisplay(BuildPath(a.file_id, false)));
    // An argument vector, never a shell: the path is one argument.
    QProcess::startDetached(QString::fromStdString(*mailer),
                            {"--subject", name, "--body", " ", "--attach", QString::fromStdString(a.path)});
    // startDetached does not wait for the mail program to end, so the busy state covers only its
    // launch.
    LeaveBusy();
}

}  // namespace orvane
