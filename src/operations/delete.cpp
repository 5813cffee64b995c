// Delete: the dialog's choice carried out, through the zip engine or the
// kind's external archiver.
#include "operations/delete.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <unistd.h>

#include "catalogue/list.h"
#include "engine/namelist.h"
#include "operations/adapters/adapters.h"
#include "operations/external_job.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

constexpr int kTextConfirmEntire = 349;
constexpr int kHelpConfirmEntire = 75;
constexpr int kTextCouldNotDelete = 459;
constexpr int kHelpCouldNotDelete = 103;
constexpr int kTextNoFilename = 509;
constexpr int kHelpNoFilename = 63;

}  // namespace

// isSelected takes display positions, so the walk goes over the display order and the names come
// out in that order.
std::vector<std::string> SelectedStoredNames(const ListHost& list) {
    std::vector<std::string> out;
    const EntryList& entries = Open().list;
    for (std::size_t i = 0; i < entries.display.size(); ++i)
        if (list.isSelected(i)) out.push_back(entries.display[i]->path);
    return out;
}

bool DeleteEntireArchive(Owner owner) {
    const std::string path = Open().path;
    if (path.empty()) return false;
    if (ShowFormatted(kHelpConfirmEntire, owner, MsgIcon::Error, MsgButtons::YesNo, kTextConfirmEntire,
                      {path}) != MsgResult::Yes)
        return false;
    // A file that is already gone (ENOENT) counts as deleted, so the archive is still closed
    // below. After any other failure it stays open.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        ShowFormatted(kHelpCouldNotDelete, owner, MsgIcon::Error, MsgButtons::Ok, kTextCouldNotDelete,
                      {path});
        return false;
    }
    CloseArchive();
    return true;
}

bool AcceptDeleteChoice(DeleteDialogState& state, Owner owner) {
    switch (state.choice) {
    case DeleteChoice::EntireArchive:
        // Asked before the question and the unlink: once the file is removed, a pending CheckOut
        // could no longer keep it.
        if (state.leaveCheckOut && !state.leaveCheckOut()) return false;
        return DeleteEntireArchive(owner);
    case DeleteChoice::SelectedFiles: return true;
    case DeleteChoice::Files:
        if (state.specification.find_first_not_of(" \t") == std::string::npos) {
            ShowError(kHelpNoFilename, owner, kTextNoFilename);
            return false;
        }
        return true;
    case DeleteChoice::None: break;
    }
    // Nothing is returned past this point, so InternalError is relied on not to come back.
    InternalError("dlgdel", __LINE__);
}

int DeleteMembers(DeleteChoice choice, const std::vector<std::string>& names, int* outcome) {
    int unused = 0;
    // With no outcome wanted, the result goes to a local, so the code below needs no null checks.
    // The -1 is set before the first return and stays until an engine or a program has really run.
    int& done = outcome ? *outcome : unused;
    done = -1;
    if (Open().path.empty() || names.empty()) return 0;
    const bool literal = choice == DeleteChoice::SelectedFiles;
    OwnedNameList list;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // Stored names may use "\" as their separator; the engine compares with "/".
        std::string name = *it;
        // A stored "DOC\A.TXT" goes to the engine as "DOC/A.TXT". Typed patterns are passed
        // unchanged. The change is made on a copy, because the external job further down needs the
        // names as they are stored.
        if (literal) std::replace(name.begin(), name.end(), '\\', '/');
        if (!list.add(name)) {
            ShowError(110, nullptr, 334);
            return 0;
        }
    }
    int result = 0;
    // True means that the engine took the job, not that it succeeded: its code is in result and
    // reaches the caller only through outcome. The return value tells just whether the directory
    // could be read again, so a caller that cares about the deletion must pass outcome.
    if (RunZipEngine(ZIPOP_DELETE, std::nullopt, list.get(), result, false,
                     literal ? ZipNames::Literal : ZipNames::Patterns)) {
        done = result;
        list.reset();
        return ReadDirectory() ? 1 : 0;
    }
    list.reset();
    ExternalJob job;
    job.operation = ArchiverOperation::Delete;
    job.members = names;
    job.literalNames = literal;
    // This mark and BeepIfLong enclose both the program's run and the directory read after it.
    MarkOperationStart();
    const ExternalJobResult ran = RunExternalJob(job);
    // Without a run there is nothing to read again, and outcome keeps its -1.
    if (!ran.ran) return 0;
    done = ran.exitCode;
    const int read = ReadDirectory() ? 1 : 0;
    BeepIfLong();
    return read;
}

int DeleteCommand(const ListHost& list, Owner owner, std::function<bool()> leaveCheckOut) {
    DeleteDialogState state;
    state.leaveCheckOut = std::move(leaveCheckOut);
    // The names are copied before the dialog opens, so the deletion uses the selection as it was
    // when the command began.
    std::vector<std::string> selected = SelectedStoredNames(list);
    state.haveSelection = !selected.empty();
    // The whole archive is deleted inside this callback, while the dialog is still open; member
    // deletion waits until the dialog has ended with 1.
    state.accept = [owner](DeleteDialogState& s) { return AcceptDeleteChoice(s, owner); };
    if (RunDialog(kDialogDelete, state, owner) != 1) return 0;
    switch (state.choice) {
    case DeleteChoice::EntireArchive: return 0;  // the archive is gone and closed
    case DeleteChoice::SelectedFiles: return DeleteMembers(state.choice, selected);
    case DeleteChoice::Files: return DeleteMembers(state.choice, {state.specification});
    case DeleteChoice::None: break;
    }
    InternalError("dlgdel", __LINE__);
}

}  // namespace orvane
