// Opening, re-reading and closing the archive: deciding a file's kind,
// completing and checking a name, and the read of its directory.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "catalogue/detect.h"
#include "catalogue/formatdlg.h"
#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "catalogue/listzip.h"
#include "catalogue/readers.h"
#include "catalogue/readutil.h"
#include "formats/gzip.h"
#include "settings/settings.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

// The password's bytes are overwritten before the string lets them go.
void ForgetPassword(OpenArchive& a) {
    ::explicit_bzero(a.password.data(), a.password.capacity());
    a.password.clear();
}

constexpr int kTextSelfExtractingHint = 304;
constexpr int kTextInvalidFileId = 305;
constexpr int kTextIsDirectory = 306;
constexpr int kTextCouldNotOpen = 307;
constexpr int kTextCouldNotChange = 312;
constexpr int kTextNoFilename = 509;
constexpr int kTextNameShortened = 610;
constexpr int kHelpOpen = 1;
constexpr int kHelpNoFilename = 63;

constexpr int kCommandInstall = 35;
constexpr int kCommandCheckOut = 63;

ArchiveKind DefaultKind() { return CreatableKind(Options().defaultFormat); }

std::string DirectoryOf(const FileId& id) { return id.directory.empty() ? std::string("/") : id.directory; }

void SetStatus(std::string_view text) {
    if (Services().window.statusText) Services().window.statusText(text);
}

}  // namespace

ArchiveKind ClassifyArchive(const FileId& id) {
    if (const ArchiveKind byName = KindOfExtension(id.extension); byName != KIND_NONE) return byName;

    File file = File::Open(BuildPath(id, true));
    if (!file) return KIND_NONE;
    const std::int64_t length = file.size();
    if (length <= 0) return KIND_NONE;

    // A floppy boot record: 512-byte sectors and at most two FATs, and not a
    // DOS program. Nothing else is tried on it.
    std::uint8_t boot[62];
    if (file.read(boot) == static_cast<std::ptrdiff_t>(sizeof boot) && Le16(boot + 11) == 512 &&
        Le16(boot + 26) <= 2 && boot[0] != 'M' && boot[1] != 'Z')
        return KIND_NONE;

    return KindOfContent(file, length);
}

CheckResult CheckArchiveName(bool fromDialog, Owner owner, std::string_view controlText) {
    OpenArchive& a = Open();
    if (fromDialog) {
        a.candidate = ToInternal(controlText);
        if (a.candidate.empty()) {
            ShowError(kHelpNoFilename, owner, kTextNoFilename);
            return CHECK_FAILED;
        }
    }
    FileId& id = a.file_id;
    ParseFileId(a.candidate, id);
    // ".." above the root stays at the root, as the system resolves it.
    NormaliseFileId(id, false);

    // An existing file without an extension is taken as it is (its content
    // decides its kind); only a new name gets the default extension.
    if (!id.has_extension && !PathExists(BuildPath(id, true))) {
        if (const ArchiveKind kind = DefaultKind(); kind != KIND_NONE) {
            id.extension = NewArchiveExtension(kind);
        } else {
            ArchiveFormatDialog dialog;
            dialog.kind = KIND_ZIP;
            if (RunDialog(kDialogArchiveFormat, dialog, owner) != 1) {
                CloseArchive();
                return CHECK_FAILED;
            }
            if (CreatableKind(dialog.kind) == KIND_NONE) dialog.kind = KIND_ZIP;
            // The answer to the question is written in capitals.
            id.extension = UpperAscii(NewArchiveExtension(dialog.kind));
            a.kind = dialog.kind;
        }
        id.has_extension = true;
    }
    a.candidate = BuildPath(id, true);

    if (!IsValidFileName(id)) {
        ShowFormatted(kHelpOpen, owner, MsgIcon::Error, MsgButtons::Ok, kTextInvalidFileId, {a.candidate});
        CloseArchive();
        return CHECK_FAILED;
    }
    struct stat st;
    if (::stat(a.candidate.c_str(), &st) != 0) {
        if (EqualsNoCase(id.extension, "exe")) {
            ShowError(kHelpOpen, owner, kTextSelfExtractingHint);
            CloseArchive();
            return CHECK_FAILED;
        }
        return CHECK_NEW;
    }
    if (S_ISDIR(st.st_mode)) {
        ShowFormatted(kHelpOpen, owner, MsgIcon::Error, MsgButtons::Ok, kTextIsDirectory, {a.candidate});
        return CHECK_FAILED;
    }
    return CHECK_EXISTING;
}

bool CloseAndCheck(Owner owner) {
    CloseArchive();
    OpenArchive& a = Open();
    a.existence = CheckArchiveName(false, owner);
    if (a.existence == CHECK_FAILED) return false;
    if (a.existence == CHECK_EXISTING) {
        File probe = File::Open(a.candidate);
        if (!probe) {
            ShowFormatted(kHelpOpen, owner, MsgIcon::Error, MsgButtons::Ok, kTextCouldNotOpen,
                          {ToDisplay(a.candidate)});
            CloseArchive();
            return false;
        }
    }
    return true;
}

bool OpenArchiveFile(bool remember) {
    OpenArchive& a = Open();
    if (a.temporary_tar) InternalError("open", __LINE__);
    a.is_exe = EqualsNoCase(a.file_id.extension, "exe");
    a.path = BuildPath(a.file_id, true);
    a.kind = ClassifyArchive(a.file_id);
    if (a.kind == KIND_NONE) a.kind = DefaultKind();
    if (a.kind == KIND_NONE) a.kind = KIND_ZIP;
    a.traits = &TraitsOf(a.kind);
    a.display_path = ToDisplay(a.path);

    const std::string directory = DirectoryOf(a.file_id);
    TraceLine(FormatText("chdir %s", {std::string_view(directory)}));
    if (::chdir(directory.c_str()) != 0) {
        ShowFormatted(kHelpOpen, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextCouldNotChange,
                      {ToDisplay(directory), a.display_path});
        if (Hooks().removeRecent) Hooks().removeRecent(a.path);
        CloseArchive();
        return false;
    }
    ForgetPassword(a);
    if (Hooks().resetAddAction) Hooks().resetAddAction();

    if (a.existence == CHECK_EXISTING) {
        if (!ReadDirectory()) {
            CloseArchive();
            return false;
        }
    } else {
        ClearEntries();
    }
    Host().refreshToolbar();

    UseShortNameForExternalPrograms();
    Host().setTitle();

    if (Hooks().archiveDirectory) Hooks().archiveDirectory(directory);
    if (remember && Hooks().addRecent) Hooks().addRecent(a.path);
    a.candidate.clear();
    return true;
}

void UseShortNameForExternalPrograms() {
    OpenArchive& a = Open();
    // External programs get the short form of the name; here that is the
    // name itself, so this changes something only where short names exist.
    if (a.path.empty() || BuiltInHandlesArchive()) return;
    const std::string shortPath = ShortPath(a.path);
    if (shortPath == a.path) return;
    a.path = shortPath;
    ParseFileId(a.path, a.file_id);
    a.display_path = ToDisplay(a.path);
    ShowFormatted(kHelpOpen, nullptr, MsgIcon::Information, MsgButtons::Ok, kTextNameShortened, {a.display_path});
}

bool ReadDirectory() {
    OpenArchive& a = Open();
    if (a.path.empty()) return false;
    SetStatus("Reading Directory");
    EnterBusy();
    a.list.list_empty = true;

    File file = File::Open(a.path);
    if (!file) {
        ShowFormatted(kHelpOpen, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextCouldNotOpen, {a.display_path});
        LeaveBusy();
        return false;
    }
    const DirectoryReader reader = DescriptorOf(a.kind).read_directory;
    if (!reader) InternalError("open", __LINE__);
    const bool ok = RunReader([&] { return reader(file); });
    file.close();

    ListHost& host = Host();
    if (!ok) {
        host.clear();
        host.refreshToolbar();
        LeaveBusy();
        return false;
    }
    host.redraw();
    host.setCheckOutButton(a.list.install_entry ? kCommandInstall : kCommandCheckOut);
    host.refreshToolbar();
    LeaveBusy();
    return true;
}

void CloseArchive() {
    OpenArchive& a = Open();
    RemoveTemporaryTar();
    a.path.clear();
    a.display_path.clear();
    ForgetPassword(a);
    a.file_id = FileId{};
    a.is_exe = false;
    a.data_offset = 0;
    a.zip = ZipReaderFlags{};
    Host().setTitle();
    a.list.list_empty = true;
    ClearEntries();
    if (Hooks().resetAddAction) Hooks().resetAddAction();
    a.kind = KIND_NONE;
    a.traits = nullptr;
}

}  // namespace orvane
