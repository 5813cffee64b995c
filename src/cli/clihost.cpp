#include "cli/clihost.h"

#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "catalogue/fileid.h"
#include "cli/cliui.h"
#include "cli/password.h"
#include "formats/dostime.h"
#include "operations/external_programs.h"
#include "operations/runner/runner.h"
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

namespace {

// The members named on the command line, as the list box's selection.
class NamedMembers final : public ListHost {
public:
    explicit NamedMembers(std::vector<bool> selected) : selected_(std::move(selected)) {}
    bool isSelected(std::size_t position) const override {
        return position < selected_.size() && selected_[position];
    }

private:
    std::vector<bool> selected_;
};

}  // namespace

void UseCliExternalPrograms() {
    UseExternalPrograms();
    const std::string beside = LauncherPath();
    if (::access(beside.c_str(), X_OK) == 0) return;
    const std::size_t slash = beside.rfind('/');
    const std::string built = beside.substr(0, slash == std::string::npos ? 0 : slash + 1) + "../window/qv";
    if (::access(built.c_str(), X_OK) == 0) Runner().launcher = built;
}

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

int RunEngineCommand(const std::vector<std::string_view>& members, std::optional<std::string_view> target,
                     bool usePaths, bool overwrite, bool quiet, const std::string* password) {
    auto& cliUi = static_cast<CliUi&>(orvane::ui());
    const EntryList& list = Open().list;
    std::vector<bool> selected(list.display.size(), false);
    bool missing = false;
    for (std::string_view m : members) {
        bool found = false;
        for (std::size_t i = 0; i < list.display.size(); ++i) {
            if (list.display[i]->path == m) {
                selected[i] = true;
                found = true;
            }
        }
        if (!found) {
            std::fprintf(stderr, "orvane: %.*s: no such member\n", static_cast<int>(m.size()), m.data());
            missing = true;
        }
    }
    if (missing) {
        CloseArchive();
        return 1;
    }

    const int before = Reported();
    CliEngineHost host(quiet);
    Adapters().host = &host;
    NamedMembers selection(std::move(selected));
    int result = 0;
    if (password) Open().password = *password;
    const int used = RunUnzipEngine(members.empty() ? nullptr : &selection, std::nullopt, target, usePaths,
                                    overwrite, result);
    ::explicit_bzero(Open().password.data(), Open().password.capacity());
    Open().password.clear();
    Adapters().host = nullptr;
    std::fflush(stdout);
    const std::string path = Open().path;
    // The program the job belongs to is the kind's own: LHA for an LZH
    // archive, ARJ for ARJ; ZIP's is the unzip program.
    std::string program = ProgramLabel(DescriptorOf(Open().kind));
    if (program.empty()) program = "unzip";
    CloseArchive();
    if (!used) {
        std::fprintf(stderr,
                     "orvane: %s: the built-in engine does not handle this archive "
                     "(it needs the external %s program)\n",
                     MessageName(path).c_str(), program.c_str());
        return 1;
    }
    if (result != 0 || cliUi.failed()) {
        if (host.warnings() > 0) return 1;
        const std::string what = target ? "extraction" : "the test";
        return Failure(before, path + ": " + what + " failed (engine result " + std::to_string(result) + ")");
    }
    if (!target && !quiet) std::printf("No errors detected in %s\n", path.c_str());
    return 0;
}

}  // namespace orvane::cli
