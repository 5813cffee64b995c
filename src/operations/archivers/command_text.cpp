// The pieces every family's command text shares: passing one argument
// through the launcher's splitting, and the exit-code lookup.
#include "formats/textformat.h"
#include "operations/archivers/archiver.h"
#include "operations/archivers/families.h"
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
    bool blank = false;
    for (char c : text) blank = blank || IsBlank(c);
    if (!blank) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

bool RequestCanPass(const ArchiverRequest& r) {
    for (std::string_view text :
         {std::string_view(r.program), std::string_view(r.archive), std::string_view(r.members.listFile),
          std::string_view(r.target), std::string_view(r.workDirectory), std::string_view(r.password)})
        if (!CanPass(text)) return false;
    return true;
}

std::string MemberText(const MemberSpec& members) {
    return members.listFile.empty() ? members.text : QuoteArgument("@" + members.listFile);
}

bool NamesExactMembers(const MemberSpec& members) {
    const std::string spec = members.logical();
    return !spec.empty() && spec.find('*') == std::string::npos;
}

std::string TargetPart(std::string_view target) {
    if (target.empty()) return {};
    std::string t(target);
    if (t.back() != '/') t += '/';
    return QuoteArgument(t) + " ";
}

std::string ProgramBaseName(std::string_view program) {
    const std::size_t slash = program.find_last_of('/');
    if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
    const std::size_t dot = program.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) program = program.substr(0, dot);
    return std::string(program);
}

std::string ExitCodeText(const ArchiverBackend& backend, std::string_view programLabel, int exitCode) {
    if (exitCode == 0 || exitCode == kExitNotReported) return {};
    const std::span<const ExitCodePair> table = backend.exitCodeTable(programLabel);
    if (table.empty()) return LoadText(kTextErrorExtracting);
    int carried = kTextUnrecognized;
    for (const ExitCodePair& pair : table) {
        if (pair.message != 0) carried = pair.message;
        if (pair.code == exitCode)
            return FormatText(LoadText(kTextErrorCode),
                              {std::int64_t{exitCode}, std::string_view(LoadText(carried))});
    }
    return FormatText(LoadText(kTextUnknownError), {std::int64_t{exitCode}});
}

}  // namespace orvane
