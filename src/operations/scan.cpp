// The virus scan. The members are extracted into a private directory (the
// engines when they can, else the external extraction in the same batch as
// the scan), the scanner runs over it through the launcher, what it
// printed and the report it wrote land in the output log, and the
// directory goes again. The archive is never changed by a scan.
#include "operations/scan.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "catalogue/list.h"
#include "formats/program_header.h"
#include "operations/adapters/adapters.h"
#include "operations/archivers/archiver.h"
#include "operations/commands.h"
#include "operations/runner/runner.h"
#include "platform/ascii.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/progkind.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kHelpProgramNotFound = 72;
constexpr int kTextBatchFailed = 359;
constexpr int kHelpBatchFailed = 62;
constexpr int kTextDosCommands = 360;
constexpr int kHelpScanComplete = 112;
constexpr int kHelpLongNames = 171;

// What the scanner needs names handed in as: a DOS or Windows program looks
// for "*.*" inside a directory, a native one takes the directory itself.
enum class ScannerKind { Dos, Windows, Native };

ScannerKind KindOfScanner(std::string_view path) {
    const ProgramHeader h = ReadProgramHeaderOf(path);
    if (h.isWindows3Program()) return ScannerKind::Windows;
    if (h.isNative() && h.format != ProgramFormat::Pe) return ScannerKind::Native;
    return ScannerKind::Dos;
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string BaseNameOf(std::string_view path) {
    std::string name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string WithoutFinalSlash(std::string_view directory) { return StripBackslash(directory); }

// The "*.*" form of the directory for this scanner.
std::string AllFilesIn(std::string_view directory, ScannerKind kind, std::string_view baseName) {
    const std::string bare = WithoutFinalSlash(directory);
    if (kind == ScannerKind::Native) return bare;
    for (std::string_view own : {"MSAV", "CPAV", "WNCPAV", "WNAPVIR"})
        if (EqualsNoCase(baseName, own)) return bare;
    return AddBackslash(bare) + "*.*";
}

// A report name "QVS<n>" not yet taken in the run directory; the scanner
// makes the file itself.
std::optional<std::string> NewReportName(RunDirectory& files) {
    for (unsigned n = 1; n < 1000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "QVS%x", n);
        const std::string path = files.file(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return path;
    }
    return std::nullopt;
}

std::optional<std::string> NewListFile(RunDirectory& files, std::string_view content) {
    for (unsigned n = 1; n < 1000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "QVS%x", n);
        struct stat st {};
        if (::lstat(files.file(name).c_str(), &st) == 0) continue;
        return files.createFile(name, content);
    }
    return std::nullopt;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

bool ReportFileFailed() {
    ShowError(kHelpBatchFailed, nullptr, LoadText(kTextBatchFailed));
    return false;
}

// The members into `directory` with their paths, overwriting. 1: done, 0:
// the engines do not take this archive, -1: they failed (shown).
int ExtractWithEngine(std::string_view directory) {
    int result = 0;
    if (!RunUnzipEngine(nullptr, std::nullopt, directory, true, true, result)) return 0;
    return result == 0 ? 1 : -1;
}

void AfterCleanScan(bool showOutput) {
    if (!showOutput) return;
    BeepIfLong();
    if (Runner().viewLastOutput) Runner().viewLastOutput();
}

}  // namespace

std::span<const KnownScanner> KnownScanners() {
    static constexpr KnownScanner kScanners[] = {
        {"NAVW.EXE", "*.* /s", true},
        {"WNAPVIR.EXE", "/QM/M-/B- *.*", true},
        {"WNCPAV.EXE", "/QM/M-/B- *.*", true},
        {"WFINDVIR.EXE", "%d", false},
        {"WSCAN.EXE", "%wscan", false},
        {"SCAN.EXE", "/nomem *.* /all /sub /report %f", true},
        {"TBSCAN.EXE", "*.* %d ln=%f lo nb nm", false},
        {"NAV.EXE", "*.* /m- /s", true},
        {"CPAV.EXE", "*.* /P", true},
        {"MSAV.EXE", "*.* /P", true},
        {"F-PROT.EXE", "/NOBOOT /NOMEM /LIST *.* /REPORT=%f", true},
        // ClamAV: recursive, its log as the report, the directory last.
        {"clamscan", "-r --log=%f %d", false},
    };
    return kScanners;
}

std::optional<ScanCommand> BuildScanCommand(std::string_view scanner, std::string_view parameters,
                                            std::string_view directory, RunDirectory& files) {
    const ScannerKind kind = KindOfScanner(scanner);
    const std::string base = BaseNameOf(scanner);
    ScanCommand out;
    out.label = FileNameOf(scanner);
    std::vector<std::string> argv{std::string(scanner)};
    bool placeholder = false;
    for (const std::string& word : Words(parameters)) {
        std::string built;
        for (std::size_t i = 0; i < word.size();) {
            const std::string_view rest = std::string_view(word).substr(i);
            if (rest.starts_with("*.*")) {
                built += AllFilesIn(directory, kind, base);
                i += 3;
            } else if (rest.starts_with("%d")) {
                built += WithoutFinalSlash(directory);
                i += 2;
            } else if (rest.starts_with("%f")) {
                std::optional<std::string> report = NewReportName(files);
                if (!report) return ReportFileFailed(), std::nullopt;
                out.reportFile = *report;
                built += *report;
                i += 2;
            } else if (rest.starts_with("%wscan")) {
                const std::string list = AddBackslash(WithoutFinalSlash(directory)) + "*.*\n/all\n/sub\n/nomem";
                std::optional<std::string> file = NewListFile(files, list);
                if (!file) return ReportFileFailed(), std::nullopt;
                // "/LOAD" and the name are two words of the command.
                argv.push_back("/LOAD");
                built += *file;
                i += 6;
            } else {
                built += word[i++];
                continue;
            }
            placeholder = true;
        }
        argv.push_back(std::move(built));
    }
    if (!placeholder) argv.push_back(AllFilesIn(directory, kind, base));
    std::optional<std::string> text = JoinCommandText(argv);
    if (!text) return ReportFileFailed(), std::nullopt;
    out.text = std::move(*text);
    out.argv = std::move(argv);
    return out;
}

bool ScanDirectory(std::string_view directory, bool showOutput, Owner owner) {
    const Settings& settings = CurrentSettings();
    const Located scanner = LocateProgram(settings.programs.scan);
    if (!scanner.ok()) return false;
    const bool minimised = settings.scanMinimized;
    std::unique_ptr<RunDirectory> files = RunDirectory::Create();   // 358 when it cannot be made
    if (!files) return false;

    const int extracted = ExtractWithEngine(directory);
    if (extracted < 0) return false;

    if (KindOfScanner(scanner.path) == ScannerKind::Windows) {
        if (extracted == 0) {
            std::optional<DosCommand> extract = BuildExtractCommand(MemberSpec{}, directory, true, true, owner);
            if (!extract) return false;
            extract->directory = files.get();
            if (RunDosCommandAndReport(*extract) != 0) return false;
        }
        std::optional<ScanCommand> scan = BuildScanCommand(scanner.path, settings.scanParams, directory, *files);
        if (!scan) return false;
        StartWindowsProgram(false, owner, scan->argv, {}, minimised ? ShowMode::Minimised : ShowMode::Normal);
        const MsgResult answer = ShowMessage(kHelpScanComplete, owner,
                                             "Virus scanning operation complete.\n\nPress the Help button for "
                                             "information.",
                                             MsgIcon::Information, MsgButtons::OkCancel);
        return answer == MsgResult::Ok;
    }

    std::optional<ScanCommand> scan = BuildScanCommand(scanner.path, settings.scanParams, directory, *files);
    if (!scan) return false;
    DosCommand command;
    command.directory = files.get();
    command.secondOutput = scan->reportFile;
    if (extracted == 1) {
        command.text = scan->text;
        command.label = scan->label;
    } else {
        // The extraction and the scan in one batch: the scan runs only when
        // the extraction succeeded.
        std::optional<DosCommand> extract = BuildExtractCommand(MemberSpec{}, directory, true, true, owner);
        if (!extract) return false;
        const std::string batch = "@echo off\r\n" + extract->text + "\r\nif errorlevel 1 goto end\r\necho .\r\n" +
                                  scan->text + "\r\n:end\r\n";
        std::optional<std::string> written = files->createFile("qvscan.bat", batch);
        if (!written) {
            ShowError(kHelpBatchFailed, owner, kTextBatchFailed);
            return false;
        }
        command.batchFile = *written;
        command.password = extract->password;
        command.text = scan->text;
        command.label = LoadText(kTextDosCommands);
    }
    if (RunDosCommandAndShow(command, minimised) != 1) return false;
    AfterCleanScan(showOutput);
    return true;
}

void VirusScanCommand(Owner owner) {
    const OpenArchive& a = Open();
    if (a.path.empty()) return;
    const Located scanner = LocateProgram(CurrentSettings().programs.scan);
    if (!scanner.ok()) {
        if (!scanner.error.empty()) ShowError(kHelpProgramNotFound, owner, scanner.error);
        return;
    }
    // A DOS or Windows scanner would see the members under names it cannot
    // open; a native one takes any name.
    if (a.list.long_names && KindOfScanner(scanner.path) != ScannerKind::Native) {
        ShowError(kHelpLongNames, owner,
                  "This archive contains files with long filenames, which the virus scanner cannot scan.");
        return;
    }
    const std::optional<std::string> directory = MakeTempSubdirectory();   // 358 when none can be made
    if (!directory) return;
    ScanDirectory(*directory, true, owner);
    DeleteTree(*directory);
}

void RegisterVirusScanOperation() {
    RegisterOperation(CMD_VIRUS_SCAN, [](const CommandContext&) { VirusScanCommand(); });
}

}  // namespace orvane
