// The pieces every family's command text shares: passing one argument
// through the launcher's splitting, and the exit-code lookup.
#include "formats/textformat.h"
#include "operations/archivers/archiver.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextUnknownError = 386;
constexpr int kTextErrorCode = 387;
constexpr int kTextUnrecognized = 388;
constexpr int kTextErrorExtracting = 406;
// The runner's own code for a command that reported no exit code: it has
// shown its message already.
constexpr int kExitNotReported = 219;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool CanPass(std::string_view text) {
    return text.find('"') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

std::string QuoteArgument(std::string_view text) {
    bool blank = text.empty();
    for (char c : text) blank = blank || IsBlank(c);
    if (!blank) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string ExitCodeText(const ArchiverBackend& backend, std::string_view programLabel, int exitCode) {
    if (exitCode == 0 || exitCode == kExitNotReported) return {};
    const std::span<const ExitCodePair> table = backend.exitCodeTable(programLabel);
    if (table.empty()) return LoadText(kTextErrorExtracting);
    int carried = kTextUnrecognized;
    for (const ExitCodePair& pair : table) {
        if (pair.message != 0) carried = pair.message;
        if (pair.code == exitCode)
            return FormatText(LoadText(kTextErrorCode), {std::int64_t{exitCode}, std::string_view(LoadText(carried))});
    }
    return FormatText(LoadText(kTextUnknownError), {std::int64_t{exitCode}});
}

}  // namespace orvane
