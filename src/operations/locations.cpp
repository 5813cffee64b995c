// Program locations: rows, suggestions and the checks of OK. Programs are
// found as everywhere else (LocateProgram); names compare without case and
// without their directory and extension ("/usr/bin/arj" is ARJ).
#include "operations/locations.h"

#include <sys/stat.h>

#include <ctime>

#include "catalogue/fileid.h"
#include "operations/commands.h"
#include "operations/scan.h"
#include "platform/ascii.h"
#include "platform/dialog_numbers.h"
#include "platform/files.h"
#include "platform/mime.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/progkind.h"
#include "platform/texts.h"

namespace orvane {
namespace {

// Fills, checks and stores the table of outside programs by walking LocationRows, where entry i of
// state.locations belongs to row i throughout. ProgramLocationsFromSettings copies the settings
// into a state, adds suggestions when asked and attaches the callbacks that the dialog calls back
// into. Accepting runs CheckProgramLocations over the rows and calls StoreProgramLocations only
// when none failed, so suggestions and edits stay in the state until then. Checks look at the
// program that was found, not just at the text that was entered.
constexpr int kHelpNotFound = 72;
constexpr int kTextNotDos = 476;
constexpr int kHelpNotDos = 130;
constexpr int kTextMustBe = 348;
constexpr int kHelpMustBe = 73;
constexpr int kTextNoLharc = 344;
constexpr int kTextInList = 345;
constexpr int kTextNavwTooOld = 347;
constexpr int kHelpNavwTooOld = 113;
constexpr int kTextNoAutoScan = 552;
constexpr int kHelpNoAutoScan = 164;
constexpr int kTextNoAssociation = 475;

struct Day {
    int year, month, day;
    // Compares year, then month, then day. Equal days are not less, so a file dated exactly on a
    // limit counts as new enough: 14 November 1993 is before {1993, 11, 15}, the 15th is not.
    friend bool operator<(const Day& a, const Day& b) {
        return a.year != b.year ? a.year < b.year : a.month != b.month ? a.month < b.month : a.day < b.day;
    }
};
constexpr Day kNavwAutomatic = {1993, 1, 3};     // scans without being asked
constexpr Day kNavwAutoSwitch = {1993, 11, 15};  // no longer needs "/auto"

// The file's modification day in local time, as DOS showed it.
std::optional<Day> FileDay(std::string_view path) {
    struct stat st {};
    if (::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
    std::tm local{};
    const std::time_t t = st.st_mtime;
    if (!::localtime_r(&t, &local)) return std::nullopt;
    // tm_year counts from 1900 and tm_mon from 0, so 93 and 0 become January 1993.
    return Day{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes, and a dot in first place is kept: "arj.exe" gives "arj",
    // "a.b.c" gives "a.b", ".arj" stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// Rows are looked up by key, so the callers do not depend on the order of the table. A key that is
// not in it is a programming error.
std::size_t RowIndex(std::string_view key) {
    for (std::size_t i = 0; i < kLocationRows; ++i)
        if (LocationRows()[i].key == key) return i;
    InternalError("dlgloc", __LINE__);
}

// The checks of one row's kind; false after the message (or a No).
bool CheckKind(const LocationRow& row, const std::string& found, Owner owner) {
    const std::string base = BaseName(found);
    switch (row.check) {
    case LocationCheck::KeyName:
        if (EqualsNoCase(base, row.key)) return true;
        ShowFormatted(kHelpMustBe, owner, MsgIcon::Error, MsgButtons::Ok, kTextMustBe,
                      {std::string_view(UpperAscii(row.key))});
        return false;
    case LocationCheck::NotLharc:
        // Judged by name alone: "lharc.exe" is refused, "lha" passes.
        if (!EqualsNoCase(base, "lharc")) return true;
        ShowError(kHelpMustBe, owner, kTextNoLharc);
        return false;
    case LocationCheck::ArcList:
        // Both names lose their extension before they are compared, so "/usr/bin/arc" matches
        // "ARC.EXE" as well as "arc".
        for (std::string_view arc : ArcPrograms())
            if (EqualsNoCase(base, BaseName(arc))) return true;
        ShowFormatted(kHelpMustBe, owner, MsgIcon::Error, MsgButtons::Ok, kTextMustBe,
                      {std::string_view(LoadText(kTextInList))});
        return false;
    case LocationCheck::Scanner:
        if (EqualsNoCase(base, "navw")) {
            const std::optional<Day> day = FileDay(found);
            // A file whose day cannot be read passes. One of 2 January 1993 is refused, one of the
            // 3rd is accepted.
            if (day && *day < kNavwAutomatic) {
                ShowError(kHelpNavwTooOld, owner, kTextNavwTooOld);
                return false;
            }
        }
        if (EqualsNoCase(base, "mwav")) {
            // A question rather than a refusal: Yes keeps the scanner, while another answer fails
            // the row.
            return ShowFormatted(kHelpNoAutoScan, owner, MsgIcon::Error, MsgButtons::YesNo, kTextNoAutoScan,
                                 {std::string_view(UpperAscii(base))}) == MsgResult::Yes;
        }
        return true;
    case LocationCheck::None: case LocationCheck::Nothing: return true;
    }
    return true;
}

}  // namespace

std::span<const std::string_view> ArcPrograms() {
    // Static, because the returned span only points at the array. The order is also the search
    // order of SuggestPrograms, where the first program found wins.
    static constexpr std::string_view kArc[] = {"ARC.EXE",    "ARCE.COM",    "ARC-E.COM", "PKXARC.COM",
                                                "PKXARC.EXE", "PKUNPAK.EXE", "arc"};
    return kArc;
}

void ChooseKnownScanner(ProgramLocationsState& state, std::size_t index) {
    const std::span<const KnownScanner> scanners = KnownScanners();
    // An index outside the list leaves the state as it was.
    if (index >= scanners.size()) return;
    const KnownScanner& s = scanners[index];
    state.scanParameters = std::string(s.parameters);
    state.scanMinimised = s.minimised;
    // This ties the first entry of KnownScanners to navw.exe, so the order of that list matters.
    // The date is that of the copy on PATH, whatever the scan row holds; when there is none, or
    // its day is unknown, the parameters set above stay.
    if (index == 0) {
        // Norton's Windows scanner of before November 1993 scanned only
        // when told "/auto".
        if (const auto navw = FindOnPath("navw.exe")) {
            const std::optional<Day> day = FileDay(*navw);
            if (day && *day < kNavwAutoSwitch) state.scanParameters = std::string(kOldNavwParameters);
        }
    }
}

void SuggestPrograms(ProgramLocationsState& state) {
    for (std::size_t i = 0; i < kLocationRows; ++i) {
        const LocationRow& row = LocationRows()[i];
        // Stored locations are left alone, and the ARC row is passed over because it has a list of
        // names to try below.
        if (!state.locations[i].empty() || row.suggestion.empty() || row.check == LocationCheck::ArcList) continue;
        // The bare name is stored, not the path found; LocateProgram resolves it again when the
        // row is checked.
        if (FindOnPath(row.suggestion)) state.locations[i] = std::string(row.suggestion);
    }
    std::string& arc = state.locations[RowIndex("arc")];
    for (std::string_view name : ArcPrograms()) {
        // Tested on each turn, so it both protects a stored location and ends the search after the
        // first hit.
        if (!arc.empty()) break;
        if (FindOnPath(name)) arc = std::string(name);
    }
    std::string& scan = state.locations[RowIndex("scan")];
    if (scan.empty()) {
        const std::span<const KnownScanner> scanners = KnownScanners();
        for (std::size_t i = 0; i < scanners.size(); ++i) {
            if (!FindOnPath(scanners[i].program)) continue;
            scan = std::string(scanners[i].program);
            // Reached only when the scanner itself was suggested, so a scanner already stored
            // keeps its own parameters.
            ChooseKnownScanner(state, i);
            break;
        }
    }
    // The self-extractor: Info-ZIP's stub, which the program joins to the
    // archive itself, else a maker of the old name.
    std::string& maker = state.locations[RowIndex("zip2exe")];
    // Tried in this order, so "zip2exe" is suggested only when "unzipsfx" is not found.
    for (std::string_view name : {"unzipsfx", "zip2exe"}) {
        if (!maker.empty()) break;
        if (FindOnPath(name)) maker = std::string(name);
    }
    std::string& viewer = state.locations[RowIndex("viewer")];
    if (viewer.empty()) {
        if (const std::optional<DefaultApp> app = DefaultApplicationFor("text/plain"); app && !app->executable.empty())
            viewer = app->executable;
    }
}

ProgramLocationsState ProgramLocationsFromSettings(bool suggest) {
    ProgramLocationsState state;
    const Settings& s = CurrentSettings();
    // Each row names its settings field by a pointer to member, so this loop and the one in
    // StoreProgramLocations need no code per program.
    for (std::size_t i = 0; i < kLocationRows; ++i) state.locations[i] = s.programs.*LocationRows()[i].member;
    state.scanParameters = s.scanParams;
    state.scanMinimised = s.scanMinimized;
    state.suggest = suggest;
    for (std::string_view arc : ArcPrograms()) state.arcChoices.emplace_back(arc);
    for (const KnownScanner& k : KnownScanners()) state.scannerChoices.emplace_back(k.program);
    if (suggest) SuggestPrograms(state);
    // Works on the state passed in and captures nothing, since the local one here is returned to
    // the caller. The result is the failing row, or -1 once everything is stored.
    state.accept = [](ProgramLocationsState& st, Owner owner) {
        const int failing = CheckProgramLocations(st, owner);
        if (failing < 0) StoreProgramLocations(st);
        return failing;
    };
    state.chooseScanner = ChooseKnownScanner;
    return state;
}

// Stops at the first failing row, so the user sees one message at a time and the index tells where
// the focus goes.
int CheckProgramLocations(const ProgramLocationsState& state, Owner owner) {
    for (std::size_t i = 0; i < kLocationRows; ++i) {
        const LocationRow& row = LocationRows()[i];
        const std::string& location = state.locations[i];
        const int failing = static_cast<int>(i);
        if (location.empty()) {
            // The viewer is the one row that may not be empty; the others simply pass.
            if (row.key == "viewer") {
                ShowError(kHelpProgramLocations, owner, kTextNoAssociation);
                return failing;
            }
            continue;
        }
        // The text is checked before the search, and the search before the checks of kind, which
        // need the path it found.
        if (!CheckCompleteFileId(location, owner)) return failing;
        const Located found = LocateProgram(location);
        if (!found.ok()) {
            ShowError(kHelpNotFound, owner, found.error);
            return failing;
        }
        // A Windows or OS/2 program in a DOS archiver's place would get
        // DOS switches it does not know. Only a real NE or PE header counts:
        // a native pkzip is welcome.
        if ((row.key == "pkzip" || row.key == "pkunzip") && HasNewHeader(found.path)) {
            ShowFormatted(kHelpNotDos, owner, MsgIcon::Error, MsgButtons::Ok, kTextNotDos, {location});
            return failing;
        }
        if (!CheckKind(row, found.path, owner)) return failing;
    }
    return -1;
}

void StoreProgramLocations(const ProgramLocationsState& state) {
    Settings& s = CurrentSettings();
    for (std::size_t i = 0; i < kLocationRows; ++i) s.programs.*LocationRows()[i].member = state.locations[i];
    // Longer parameters are cut without a message: of 120 characters the first 99 are kept.
    s.scanParams = state.scanParameters.substr(0, kScanParametersLimit);
    s.scanMinimized = state.scanMinimised;
    // In suggest mode the viewer also becomes the last one used; otherwise that setting is left
    // alone.
    if (state.suggest) s.lastViewer = state.locations[RowIndex("viewer")];
    SaveProgramLocations();
}

bool ShowProgramLocations(bool suggest, bool express, Owner owner) {
    ProgramLocationsState state = ProgramLocationsFromSettings(suggest);
    // Express alone is not enough: without suggestions the dialog is still shown.
    state.acceptAtOnce = suggest && express;
    return RunDialog(kDialogProgramLocations, state, owner) == 1;
}

void RegisterProgramLocationsOperation() {
    RegisterOperation(CMD_PROGRAM_LOCATIONS, [](const CommandContext&) { ShowProgramLocations(false); });
}

}  // namespace orvane
