// What a non-zero exit code of an external archiver means, in the words of
// that archiver's documentation, and the "DOS Command Error" dialog that
// says it and offers the command's output.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "catalogue/kinds.h"
#include "operations/archivers/archiver.h"
#include "platform/ui.h"

namespace orvane {

// The "DOS Command Error" dialog (2400): the text in a read-only edit box,
// OK, "View Command Output" (focused) and "&Help" (topic 999).
struct DosCommandErrorState : DialogState {
    static constexpr int kEdit = 2402;
    static constexpr int kViewOutput = 2403;
    static constexpr int kHelp = 2401;
    static constexpr int kHelpTopic = 999;
    std::string text;
    bool viewOutput = false;   // set when the user chose "View Command Output"
};

// The "Error" dialog (900) of a run whose output the user should read:
// "Non-zero error level from command" and "View Command Output".
struct NonZeroLevelState : DialogState {
    static constexpr int kViewOutput = 1;
    static constexpr const char* kText = "Non-zero error level from command";
};

// The walk of an exit-code table: the carried text number (388
// "Unrecognized error" until a pair gives one) at the first pair whose code
// is `exitCode`; 0 when no pair has it.
int ExitCodeTextNumber(std::span<const ExitCodePair> table, int exitCode);

// The text ReportExitCode shows for a code of this table: "Error %u:\r\n%s"
// (387) or "Unknown error %d" (386); empty for 219 when no pair has it (the
// runner has shown its message already).
std::string ExitCodeReport(std::span<const ExitCodePair> table, int exitCode);

// Tells the user what the exit code of the program `programLabel` means for
// an archive of `kind`: the table of the kind's archiver backend (for ZIP
// told apart by the label: PKUNZIP or PKZIP); ARC shows "Error extracting"
// (406, help topic 74) and opens View Last Output. A kind without an
// archiver is an internal error. Returns 1.
int ReportExitCode(ArchiveKind kind, std::string_view programLabel, int exitCode);

// Traces the text, leaves the busy state and shows the "DOS Command Error"
// dialog; "View Command Output" opens View Last Output.
void ShowDosCommandError(std::string_view text);

}  // namespace orvane
