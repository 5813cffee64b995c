#include "cli/clihost.h"

#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "catalogue/fileid.h"
#include "cli/cliui.h"
#include "cli/password.h"
#include "formats/dostime.h"
#include "platform/misc.h"
#include "platform/outlog.h"

namespace orvane::cli {

namespace {

std::string SizeText(std::uint64_t size) {
    return size == ENGINE_UNKNOWN_SIZE64 ? std::string("size unknown") : std::to_string(size) + " bytes";
}

}  // namespace

CliEngineHost::CliEngineHost(bool quiet) : quiet_(quiet), interactive_(::isatty(STDIN_FILENO) == 1) {}

int CliEngineHost::overwrite(const OverwriteQuery& q) {
    const char* path = q.existingPath ? q.existingPath : "";
    if (!interactive_) {
        std::fflush(stdout);
        std::fprintf(stderr, "orvane: %s exists: not replaced (use --overwrite)\n", EscapeControls(path).c_str());
        return ENGINE_OVERWRITE_NO;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "Replace File: %s\n    %s, %s\nWith File: %s\n    %s, %s\n", EscapeControls(path).c_str(),
                 SizeText(q.existingSize).c_str(), DosDateTimeText(q.existingDateTime).c_str(),
                 EscapeControls(q.memberName ? q.memberName : "").c_str(), SizeText(q.memberSize).c_str(),
                 DosDateTimeText(q.memberDateTime).c_str());
    for (;;) {
        std::fprintf(stderr, q.allowYesToAll ? "[y]es, [n]o, [A]ll, [c]ancel: " : "[y]es, [n]o, [c]ancel: ");
        std::fflush(stderr);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) return ENGINE_OVERWRITE_NO;
        switch (line[0]) {
        case 'y': case 'Y': return ENGINE_OVERWRITE_YES;
        case 'n': case 'N': case '\n': return ENGINE_OVERWRITE_NO;
        case 'A': case 'a':
            if (q.allowYesToAll) return ENGINE_OVERWRITE_YES_TO_ALL;
            break;
        case 'c': case 'C': case 'q': case 'Q': return ENGINE_OVERWRITE_CANCEL;
        default: break;
        }
    }
}

bool CliEngineHost::password(std::string_view memberName, std::string& out) {
    if (!interactive_) return false;
    std::fflush(stdout);
    std::optional<std::string> typed = AskOnTerminal("Password for " + TerminalText(memberName) + ": ");
    if (!typed) return false;
    out = *typed;
    ::explicit_bzero(typed->data(), typed->capacity());
    return true;
}

void CliEngineHost::warning(std::string_view text) {
    ++warnings_;
    MarkOutputWarnings();
    TraceLine(text);
    AppendOutputLine(text);
    const std::string shown = TerminalText(text);
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: %s\n", shown.c_str());
}

void CliEngineHost::statusLine(std::string_view text) {
    if (quiet_ || text.empty()) return;
    std::string line;
    AppendEscapedControls(line, text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace orvane::cli

// ---------------------------------------------------------------- commands

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "cli/cliui.h"
#include "cli/commands.h"
#include "operations/adapters/adapters.h"
#include "platform/ui.h"

namespace orvane::cli {

bool OpenArchiveForEngine(std::string_view archive) {
    const int before = Reported();
    Open().candidate = std::string(archive);
    // A new name, or one whose archive type would have to be asked for:
    // there is no such archive.
    const bool checked = CloseAndCheck(nullptr);
    if ((checked && Open().existence == CHECK_NEW) || (!checked && Reported() == before)) {
        std::fflush(stdout);
        std::fprintf(stderr, "orvane: %.*s: no such file\n", static_cast<int>(archive.size()), archive.data());
        CloseArchive();
        return false;
    }
    if (!checked) return false;
    const std::string completed = Open().candidate;
    if (OpenArchiveFile(false) && !Open().path.empty()) return true;
    Failure(before, completed + ": the archive could not be read");
    return false;
}

}  // namespace orvane::cli
