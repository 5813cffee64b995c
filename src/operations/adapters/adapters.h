// The window-side adapters of the two engines. An operation offers its job
// to an engine through RunUnzipEngine or RunZipEngine first; a 0 answer
// means the engine must not do it and the operation builds the external
// archiver's command instead. The adapters fill the request from the open
// archive and the settings, mark the program busy, drive the meter, call the
// entry point and report what the host must report.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "operations/adapters/engine_host.h"
#include "engine/namelist.h"
#include "engine/orvane_engine.h"

namespace orvane {

class ListHost;

// Program-wide state of the adapters. Tests call ResetAdapters().
struct AdapterState {
    // The engines' host: the main window or the command-line tool. Null
    // gives a host without a window (texts to the output log, boxes through
    // the Ui service).
    EngineHost* host = nullptr;
    // The entry points the adapters call (tests put recorders here).
    int (*unzip)(UnzipRequest*) = &UNZIP;
    int (*zip)(ZipRequest*) = &ZIP;
    // A deflate level 1 to 9 in place of the one the compression setting
    // maps to (scripts may ask for the levels between the named choices);
    // 0 leaves the setting in charge.
    int zipLevel = 0;
};
AdapterState& Adapters();
void ResetAdapters();

// The host the adapters hand to the engines: Adapters().host, or else a
// standard host without a window.
EngineHost& CurrentEngineHost();

// RunZipEngine's operations, numbered as the Add dialog's action list.
enum ZipOperation : int {
    ZIPOP_ADD = 0,
    ZIPOP_FRESHEN = 1,
    ZIPOP_MOVE = 2,
    ZIPOP_UPDATE = 3,
    ZIPOP_DELETE = 4,
};

// The Add dialog's compression choice (`zipCompression`: 0 "Maximum
// (slowest)", 1 "Normal", 2 "Fast", 3 "Super Fast", 4 "None") as the zip
// engine's method and level. A value outside 0..4 counts as "Normal".
struct ZipCompression {
    int method;
    int level;
};
ZipCompression MapZipCompression(int zipCompression);

// The full stored names of the entries selected in `list`, in display
// order, with every "\" turned into "/", into an empty `out` (a list that
// is not empty is an internal error). False when there is no memory: message
// 334 has been shown and `out` is empty. `total` (optional) receives the sum
// of the known sizes.
bool NameListFromSelection(const ListHost& list, OwnedNameList& out, std::uint64_t* total = nullptr);

// Texts of the adapters.
inline constexpr std::string_view kEngineBusyText =
    "Another instance of Orvane is busy zipping or unzipping.  Please wait until this task is "
    "complete and re-try the operation";
inline constexpr int kEngineBusyHelpTopic = 109;
inline constexpr std::string_view kWarningsQuestion = "Warnings were issued.  View warnings and other messages?";
inline constexpr int kWarningsHelpTopic = 111;

// Extracts (target set) or tests (no target) members of the open archive.
// listWindow: its selected entries, or null for all entries; member: one
// member's stored name instead. Returns 0 when the engine was not used (the
// caller runs the external program), 1 when it was: `result` then holds the
// engine's result code (non-zero when the engine was busy).
int RunUnzipEngine(const ListHost* listWindow, std::optional<std::string_view> member,
                   std::optional<std::string_view> target, bool usePaths, bool overwrite, int& result);

// How the zip engine reads the names it is given.
enum class ZipNames {
    Patterns,   // a name that names no file is a DOS pattern ("*.txt")
    Literal,    // every name is exactly one member or file ("a*.txt" is that member)
};

// Adds, freshens, moves, updates or deletes (ZipOperation) in the open ZIP
// archive. namesText: typed file specifications (split at blanks, tabs, line
// ends and commas; double quotes group), or nullopt to use `names`. Returns
// as RunUnzipEngine.
int RunZipEngine(int operation, std::optional<std::string_view> namesText, const NameList* names, int& result,
                 bool dosNames, ZipNames nameMode = ZipNames::Patterns);

// Deletes the entries selected in `list` from the open ZIP archive. Their
// stored names go to the engine literally, so that a member called
// "a*.txt" takes no other member with it. Returns as RunZipEngine; 0 also
// when the names could not be listed (message 334 shown).
int RunZipDeleteSelection(const ListHost& list, int& result);

}  // namespace orvane
