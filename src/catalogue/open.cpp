// Opening, re-reading and closing the archive: deciding a file's kind,
// completing and checking a name, and the read of its directory.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "catalogue/detect.h"
#include "catalogue/formatdlg.h"
#include "catalogue/list.h"
#include "catalogue/listzip.h"
#include "catalogue/readers.h"
#include "catalogue/readutil.h"
#include "formats/zip.h"
#include "settings/settings.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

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

bool HasZipEndRecordInTail(File& file, std::int64_t length) {
    const auto tail = static_cast<std::size_t>(std::min<std::int64_t>(length, formats::kZipEndSearch));
    std::vector<std::uint8_t> buf(tail);
    if (!file.seek(static_cast<std::uint64_t>(length) - tail) || !file.readExact(buf)) return false;
    return formats::FindZipEnd(buf).has_value();
}

ArchiveKind DefaultKind() {
    const int format = Options().defaultFormat;
    return (format >= KIND_ZIP && format <= KIND_ARJ) ? static_cast<ArchiveKind>(format) : KIND_NONE;
}

std::string DirectoryOf(const FileId& id) { return id.directory.empty() ? std::string("/") : id.directory; }

void SetStatus(std::string_view text) {
    if (Services().window.statusText) Services().window.statusText(text);
}

}  // namespace

ArchiveKind ClassifyArchive(const FileId& id) {
    const std::string& ext = id.extension;
    if (EqualsNoCase(ext, "arc")) return KIND_ARC;
    if (EqualsNoCase(ext, "lzh")) return KIND_LZH;
    if (EqualsNoCase(ext, "arj")) return KIND_ARJ;
    if (EqualsNoCase(ext, "zip")) return KIND_ZIP;
    if (EqualsNoCase(ext, "tar")) return KIND_TAR;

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

    if (HasZipEndRecordInTail(file, length)) return KIND_ZIP;

    std::uint8_t magic[2];
    if (file.seek(0) && file.readExact(magic) && magic[0] == 0x1F &&
        (magic[1] == 0x8B || magic[1] == 0x9E || magic[1] == 0x9D))
        return KIND_GZIP;

    if (IsMsCompressFile(file)) return KIND_MSCOMPRESS;
    if (file.seek(0) && FindArjHeader(file)) return KIND_ARJ;
    if (file.seek(0) && FindLzhHeader(file)) return KIND_LZH;
    return KIND_NONE;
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
        switch (DefaultKind()) {
        case KIND_ZIP: id.extension = "zip"; break;
        case KIND_LZH: id.extension = "lzh"; break;
        case KIND_ARJ: id.extension = "arj"; break;
        default: {
            ArchiveFormatDialog dialog;
            dialog.kind = KIND_ZIP;
            if (RunDialog(kDialogArchiveFormat, dialog, owner) != 1) {
                CloseArchive();
                return CHECK_FAILED;
            }
            switch (dialog.kind) {
            case KIND_LZH: id.extension = "LZH"; break;
            case KIND_ARJ: id.extension = "ARJ"; break;
            default: dialog.kind = KIND_ZIP; id.extension = "ZIP"; break;
            }
            a.kind = dialog.kind;
            break;
        }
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
    a.password.clear();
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

    // External programs get the short form of the name; here that is the
    // name itself, so this changes something only where short names exist.
    if (!BuiltInHandlesArchive()) {
        const std::string shortPath = ShortPath(a.path);
        if (shortPath != a.path) {
            a.path = shortPath;
            ParseFileId(a.path, a.file_id);
            a.display_path = ToDisplay(a.path);
            ShowFormatted(kHelpOpen, nullptr, MsgIcon::Information, MsgButtons::Ok, kTextNameShortened,
                          {a.display_path});
        }
    }
    Host().setTitle();

    if (Hooks().archiveDirectory) Hooks().archiveDirectory(directory);
    if (remember && Hooks().addRecent) Hooks().addRecent(a.path);
    a.candidate.clear();
    return true;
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
    bool (*reader)(File&) = nullptr;
    switch (a.kind) {
    case KIND_ZIP: reader = ReadZipDirectory; break;
    case KIND_LZH: reader = ReadLzhDirectory; break;
    case KIND_ARJ: reader = ReadArjDirectory; break;
    case KIND_ARC: reader = ReadArcDirectory; break;
    case KIND_TAR: reader = ReadTarDirectory; break;
    case KIND_GZIP: reader = ReadGzipDirectory; break;
    case KIND_MSCOMPRESS: reader = ReadMsCompressDirectory; break;
    default: InternalError("open", __LINE__);
    }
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
    a.password.clear();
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
