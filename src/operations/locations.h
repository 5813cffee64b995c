// Program locations: the table of outside programs the optional features
// rely on (dialog 2500, "Program &Locations..."), the suggestions of the
// first run, and the checks a location passes before it is stored.
//
// The logic is here; the dialog (platform/qt/dlgloc) only shows the state
// and hands OK and the choice of a scanner back to it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "settings/settings.h"

namespace orvane {

enum class LocationCheck : std::uint8_t {
    None = 0,       // any program (but not empty: the default association)
    KeyName = 1,    // the file name must be the key ("arj" for the ARJ row)
    ArcList = 2,    // the name of one of the ARC programs
    Scanner = 3,    // the scanner checks
    NotLharc = 4,   // the old LHARC is refused
    Nothing = 5,
};

struct LocationRow {
    int control;
    std::string_view key;          // [Programs] key
    std::string_view suggestion;   // offered in suggest mode when found on PATH; empty: none
    LocationCheck check;
    std::string_view label;
    std::string ProgramLocations::*member;
};

inline constexpr std::size_t kLocationRows = 8;
// The rows in the order they are read, shown and checked.
inline constexpr LocationRow kLocationRowTable[kLocationRows] = {
    {2503, "pkzip", "pkzip", LocationCheck::KeyName, "PK&ZIP:", &ProgramLocations::pkzip},
    {2502, "pkunzip", "pkunzip", LocationCheck::KeyName, "PK&UNZIP:", &ProgramLocations::pkunzip},
    {2507, "zip2exe", "", LocationCheck::Nothing, "Make &EXE:", &ProgramLocations::zip2exe},
    {2508, "lha", "lha", LocationCheck::NotLharc, "&LHA:", &ProgramLocations::lha},
    {2511, "arj", "arj", LocationCheck::KeyName, "&ARJ:", &ProgramLocations::arj},
    {2505, "arc", "arc", LocationCheck::ArcList, "AR&C Extraction:", &ProgramLocations::arc},
    {2504, "scan", "", LocationCheck::Scanner, "&Scan Program:", &ProgramLocations::scan},
    {2506, "viewer", "", LocationCheck::None, "&Default Association:", &ProgramLocations::viewer},
};
inline std::span<const LocationRow, kLocationRows> LocationRows() { return kLocationRowTable; }
// The rows whose control is a drop-down list as well as an edit field.
inline constexpr int kControlArcLocation = 2505;
inline constexpr int kControlScanLocation = 2504;

inline constexpr int kControlScanParameters = 2509;
inline constexpr int kControlScanMinimised = 2510;
inline constexpr int kControlLocationsHelp = 2512;
inline constexpr int kHelpProgramLocations = 42;
inline constexpr std::size_t kScanParametersLimit = 99;

// The ARC programs of the drop-down list: the DOS ones, then Debian's.
std::span<const std::string_view> ArcPrograms();

struct ProgramLocationsState : DialogState {
    std::array<std::string, kLocationRows> locations;   // in the rows' order
    std::string scanParameters;
    bool scanMinimised = false;
    bool suggest = false;          // the first-run setup's suggestions
    bool acceptAtOnce = false;     // the express setup: no dialog is shown
    std::vector<std::string> arcChoices;
    std::vector<std::string> scannerChoices;
    // OK: checks every row and stores them; -1 when the dialog may end,
    // else the row whose control takes the focus.
    std::function<int(ProgramLocationsState&, Owner)> accept;
    // A scanner chosen from the list (its index): parameters and the
    // run-minimised box follow.
    std::function<void(ProgramLocationsState&, std::size_t)> chooseScanner;
};

// The state as the dialog opens: the stored locations, and in suggest mode
// what is found for the empty ones.
ProgramLocationsState ProgramLocationsFromSettings(bool suggest);
// Suggest mode: empty rows get the programs found on PATH.
void SuggestPrograms(ProgramLocationsState& state);
// The scanner at `index` of the known scanners: parameters and run-minimised.
void ChooseKnownScanner(ProgramLocationsState& state, std::size_t index);
// The checks of OK, with their messages; -1 when every row passes, else the
// failing row.
int CheckProgramLocations(const ProgramLocationsState& state, Owner owner);
// Stores the state in the settings and the settings file.
void StoreProgramLocations(const ProgramLocationsState& state);

// Runs dialog 2500; true when it ended with OK.
bool ShowProgramLocations(bool suggest, bool express = false, Owner owner = nullptr);

void RegisterProgramLocationsOperation();

}  // namespace orvane
