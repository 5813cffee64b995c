// The checks before an external archiver's command is built: the program
// gate, locating a family's programs with their messages, the zip program
// generation and the ARJ version. Programs are told apart by their file's
// date and size, as the programs' own releases were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "catalogue/list.h"
#include "formats/textformat.h"
#include "operations/archivers/archiver.h"
#include "platform/ascii.h"
#include "platform/misc.h"
#include "platform/progkind.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kTextNotInstalled = 318;
constexpr int kTextArjTooOld = 401;
constexpr int kTextArcExtraction = 404;
constexpr int kTextNeedsPkzip2 = 412;
constexpr int kTextNeedsProgram = 452;
constexpr int kTextForPasswords = 611;
constexpr int kTextForSpanning = 612;
constexpr int kHelpNeedsProgram = 70;
constexpr int kHelpNotInstalled = 71;
constexpr int kHelpNotFound = 72;
constexpr int kHelpArjTooOld = 92;
constexpr int kHelpNeedsPkzip2 = 94;

// The releases the checks know, by file date and size.
struct Day {
    int year, month, day;
    auto operator<=>(const Day&) const = default;
};
constexpr Day kPkzip2Release = {1992, 12, 28};
constexpr Day kArj23Release = {1992, 1, 19};
constexpr std::int64_t kPkzip110Size = 34296;
constexpr std::int64_t kPkunzip110Size = 23528;

bool g_arjVersionChecked = false;

struct ProgramFile {
    Day date{};
    std::int64_t size = 0;
};

// The file's modification date in local time, as DOS showed it.
std::optional<ProgramFile> StatProgram(std::string_view path) {
    struct stat st;
    if (::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
    std::tm local{};
    const std::time_t t = st.st_mtime;
    if (!::localtime_r(&t, &local)) return std::nullopt;
    return ProgramFile{{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                       static_cast<std::int64_t>(st.st_size)};
}

// Only a DOS program understands the DOS memory-manager switches; a native
// program would take them for file names.
bool IsDosProgram(std::string_view path) { return HasMzSignature(ReadProgramHeaderOf(path).head); }

std::string ProgramName(std::string_view key) {
    if (key == "arc") return LoadText(kTextArcExtraction);
    return UpperAscii(key);
}

// The operations our own decoders do for a gated kind when no program is
// configured: everything that only reads the archive.
bool ReadsOnly(std::string_view operation) {
    for (std::string_view reading : {"Extract", "View", "Install", "CheckOut", "Test"})
        if (operation == reading) return true;
    return false;
}

}  // namespace

bool CheckExternalProgram(std::string_view operationName, Owner owner) {
    const OpenArchive& a = Open();
    if (a.path.empty()) return true;
    const KindDescriptor& d = DescriptorOf(a.kind);
    if (!d.programs.gated) return true;
    if (ReadsOnly(operationName) && OwnDecodersServe(d)) return true;
    const std::string& configured = ProgramLocation(d.programs.read_key);
    if (!configured.empty() && LocateProgram(configured).ok()) return true;
    ShowFormatted(kHelpNeedsProgram, owner, MsgIcon::Error, MsgButtons::Ok, kTextNeedsProgram,
                  {d.display_name, operationName, std::string_view(ProgramLabel(d))});
    return false;
}

std::optional<std::string> LocateArchiver(std::string_view key, Owner owner) {
    const std::string& configured = ProgramLocation(key);
    if (configured.empty()) {
        std::string text = FormatText(LoadText(kTextNotInstalled), {std::string_view(ProgramName(key))});
        const OpenArchive& a = Open();
        // The built-in engines do no passwords: for such an archive the
        // program is the only way, and the message says why it is needed.
        const bool zipProgram = key == "pkzip" || key == "pkunzip";
        if (zipProgram && a.kind == KIND_ZIP && (!a.password.empty() || a.list.any_encrypted))
            text += LoadText(kTextForPasswords);
        else if (zipProgram && a.kind == KIND_ZIP && a.zip.needs_external_unzip)
            text += LoadText(kTextForSpanning);
        ShowError(kHelpNotInstalled, owner, text, kTextNotInstalled);
        return std::nullopt;
    }
    Located located = LocateProgram(configured);
    if (!located.ok()) {
        ShowError(kHelpNotFound, owner, located.error);
        return std::nullopt;
    }
    return located.path;
}

int CheckZipGeneration(bool zipProgram, std::string* switches, Owner owner) {
    const std::optional<std::string> program = LocateArchiver(zipProgram ? "pkzip" : "pkunzip", owner);
    if (!program) return 0;
    const std::optional<ProgramFile> file = StatProgram(*program);
    const std::int64_t release1Size = zipProgram ? kPkzip110Size : kPkunzip110Size;
    if (file && file->date >= kPkzip2Release && file->size != release1Size) {
        if (switches && IsDosProgram(*program)) {
            const OptionsRecord& o = Options();
            if (!o.pkDpmi) *switches += " -)";
            if (!o.pkEms) *switches += " -+";
            if (!o.pkXms) *switches += " --";
            if (zipProgram && o.pkSlowMemcopy) *switches += " -(";
        }
        return 2;
    }
    // Deflate and the methods after it came with PKZIP 2.
    if (!zipProgram && Open().kind == KIND_ZIP && Open().zip.method_above_6)
        ShowError(kHelpNeedsPkzip2, owner, kTextNeedsPkzip2);
    return 1;
}

bool CheckArjVersion(std::string_view arjProgram, Owner owner) {
    if (g_arjVersionChecked) return true;
    const std::optional<ProgramFile> file = StatProgram(arjProgram);
    if (!file || file->date < kArj23Release) {
        ShowError(kHelpArjTooOld, owner, kTextArjTooOld);
        return false;
    }
    g_arjVersionChecked = true;
    return true;
}

void ForgetArjVersionCheck() { g_arjVersionChecked = false; }

std::string WorkDirectoryFor(std::string_view archivePath) {
    const Settings& s = CurrentSettings();
    if (s.workDir.empty()) return {};
    if (s.workDirRemovableOnly && !IsRemovableDrive(archivePath)) return {};
    return s.workDir;
}

}  // namespace orvane
