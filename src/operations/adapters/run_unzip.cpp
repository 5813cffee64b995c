// RunUnzipEngine: extraction and testing through the built-in unzip engine,
// or "not done" when the job belongs to the external unzip program.
#include <algorithm>
#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "engine/namelist.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/outlog.h"

namespace orvane {
namespace {

// The request carries the catalogue's kind value as it is.
constexpr bool SameNumber(ArchiveKind kind, int engineKind) { return static_cast<int>(kind) == engineKind; }
static_assert(SameNumber(KIND_ZIP, UNZIP_KIND_ZIP) && SameNumber(KIND_LZH, UNZIP_KIND_LZH) &&
                  SameNumber(KIND_ARJ, UNZIP_KIND_ARJ) && SameNumber(KIND_ARC, UNZIP_KIND_ARC) &&
                  SameNumber(KIND_TAR, UNZIP_KIND_TAR) &&
                  SameNumber(KIND_GZIP, UNZIP_KIND_GZIP) &&
                  SameNumber(KIND_MSCOMPRESS, UNZIP_KIND_MSCOMPRESS),
              "the engine's kind numbers are the catalogue's");

constexpr int kTextOutOfMemory = 334;
constexpr int kOutOfMemoryHelpTopic = 110;

std::string ForwardSlashes(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

const char* YesNo(bool on) { return on ? "yes" : "no"; }

// Whether the engine may do this job (a test when `testing`) at all.
bool EngineMayUnzip(const OpenArchive& a, bool testing) {
    const KindDescriptor& d = DescriptorOf(a.kind);
    if (!(testing ? d.built_in.test : d.built_in.extract)) return false;
    // A kind without an external program has nobody else to hand the job to.
    if (d.programs.role == ProgramRole::None) return true;
    // LZH, ARJ and ARC: our decoders, unless the user chose a program.
    if (d.programs.gated) return OwnDecodersServe(d);
    const OptionsRecord& o = Options();
    if (a.zip.needs_external_unzip) return false;   // the archive spans disks
    if (!o.internalUnzip) return false;
    if (Zip64GoesExternal(a, "pkunzip")) return false;
    if (!ZipMethodsBuiltIn(a)) return false;
    // Encrypted members and a password: ours unless the external program is configured.
    if ((a.list.any_encrypted || !a.password.empty()) && !BuiltInUnzipDecrypts()) return false;
    return true;
}

const ArchiveEntry* FindEntry(const EntryList& list, std::string_view path) {
    for (const auto& e : list.entries)
        if (e->path == path) return e.get();
    return nullptr;
}

std::uint64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// A name list that could not be built: message 334, and the job goes to
// the external program as the caller's fallback.
int NoMemory() {
    ShowError(kOutOfMemoryHelpTopic, nullptr, kTextOutOfMemory);
    return 0;
}

}  // namespace

bool NameListFromSelection(const ListHost& listWindow, OwnedNameList& out, std::uint64_t* total) {
    if (!out.empty()) InternalError("iunzip", __LINE__);
    const EntryList& list = Open().list;
    std::uint64_t sum = 0;
    // Pushed from the last to the first, so the list runs in display order.
    for (std::size_t i = list.display.size(); i-- > 0;) {
        if (!listWindow.isSelected(i)) continue;
        const ArchiveEntry& e = *list.display[i];
        if (!out.add(ForwardSlashes(e.path))) {
            out.reset();
            NoMemory();
            return false;
        }
        if (e.size != kUnknownSize) sum += e.size;
    }
    if (total) *total = sum;
    return true;
}

int RunUnzipEngine(const ListHost* listWindow, std::optional<std::string_view> member,
                   std::optional<std::string_view> target, bool usePaths, bool overwrite, int& result) {
    const OpenArchive& a = Open();
    if (!EngineMayUnzip(a, !target)) return 0;
    const OptionsRecord& o = Options();
    const Settings& settings = CurrentSettings();
    const EntryList& list = a.list;
    const bool singleFile = DescriptorOf(a.kind).single_member;

    // A gzip, compress or Microsoft-compress file holds one member: the
    // engine needs its name for the output file.
    std::optional<std::string> memberName;
    if (member) memberName = std::string(*member);
    else if (singleFile && !list.entries.empty()) memberName = list.entries.front()->path;

    // The names, and the byte total behind the meter.
    OwnedNameList names;
    std::uint64_t total = 0;
    if (memberName) {
        if (!names.add(ForwardSlashes(*memberName))) return NoMemory();
        if (const ArchiveEntry* e = FindEntry(list, *memberName); e && e->size != kUnknownSize) total = e->size;
    } else if (listWindow) {
        if (!NameListFromSelection(*listWindow, names, &total)) return 0;
        // An empty name list means "every member" to the engine; a
        // selection of nothing must not become that.
        if (names.empty()) {
            result = 0;
            return 1;
        }
    } else {
        for (const auto& e : list.entries)
            if (e->size != kUnknownSize) total += e->size;
    }
    // gzip and compress count the bytes they read from the archive.
    if (a.kind == KIND_GZIP) total = FileSize(a.path);

    ClearOutputLog();
    if (target) {
        const std::string where = FormatText("Extracting to %Fs", {*target});
        const std::string how = FormatText("Use Path: %s   Overlay Files: %s",
                                           {std::string_view(YesNo(usePaths)), std::string_view(YesNo(overwrite))});
        AppendOutputLine(where);
        TraceLine(where);
        AppendOutputLine(how);
        TraceLine(how);
    } else {
        AppendOutputLine("Testing ...");
    }

    const std::string archive = a.path;
    const std::string targetText = target ? std::string(*target) : std::string();
    EngineHost& host = CurrentEngineHost();
    HostBridge bridge(host);

    UnzipRequest request{};
    request.kind = static_cast<std::uint16_t>(a.kind);
    request.archive = archive.c_str();
    request.target = target ? targetText.c_str() : nullptr;
    request.names = names.get();
    request.usePaths = usePaths ? 1 : 0;
    request.overwrite = overwrite ? 1 : 0;
    request.startOffset = a.data_offset;
    bridge.attach(request);
    request.dosAlloc = settings.dosAlloc;
    request.lowercaseNames = o.lowercaseNames ? 1 : 0;
    if (a.kind == KIND_TAR) {
        request.kindValue = o.tarCrLf ? 1 : 0;
    } else if (singleFile && !list.entries.empty()) {
        const ArchiveEntry& only = *list.entries.front();
        // A Microsoft-compress header holds a 32-bit size; one it does not
        // record travels as the engine's unknown size.
        const std::uint32_t size = only.size == kUnknownSize || only.size > 0xFFFFFFFFu
                                       ? ENGINE_UNKNOWN_SIZE
                                       : static_cast<std::uint32_t>(only.size);
        request.kindValue = a.kind == KIND_GZIP ? only.date_time : size;
    }
    request.skipEmpty = a.zip.dir_without_slash ? 1 : 0;
    // The password goes to the engine only; no log line names it.
    if (!a.password.empty()) request.password = a.password.c_str();

    const std::uint64_t units = total / ENGINE_PROGRESS_UNIT;
    EnterBusy();
    host.meterRange(units);
    host.meterPosition(0);
    host.statusLine("Searching ...");
    MarkOperationStart();
    const int ran = Adapters().unzip(&request);

    LeaveBusy();
    host.meterPosition(units);
    host.hideMeter();
    Host().setTitle();
    names.reset();
    result = request.result;
    TraceLine(FormatText("unzip dosalloc %d %d",
                         {std::int64_t{settings.dosAlloc}, std::int64_t{request.dosAlloc}}));
    bridge.rethrowPending();

    if (ran == ENGINE_BUSY) {
        if (!settings.programs.pkunzip.empty()) return 0;
        ShowError(kEngineBusyHelpTopic, nullptr, kEngineBusyText);
        result = 1;
        return 1;
    }
    return 1;
}

}  // namespace orvane
