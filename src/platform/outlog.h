// The output log: the text lines of the last archive operation, and whether
// warnings were issued during it. The engines' host and the DOS command
// runner fill it; "View Last Output" shows it. Each archive operation starts
// by clearing it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct OutputLogState {
    std::vector<std::string> lines;   // UTF-8, in the order they were logged
    bool warnings = false;            // "warnings were issued"
};

OutputLogState& OutputLog();

// Empties the log and clears the warnings mark: the start of an operation.
void ClearOutputLog();
// The same, for tests.
void ResetOutputLog();

// Appends one line. A text holding line ends becomes one line per piece.
void AppendOutputLine(std::string_view line);
void MarkOutputWarnings();

// The whole log as one text, each line followed by "\n".
std::string OutputLogText();

}  // namespace orvane
