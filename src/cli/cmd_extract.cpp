// orvane-cli extract: the members of an archive into a directory, through
// the Extract operation as the program runs it: the built-in unzip engine,
// or the kind's archiver where the settings name one.
#include <string.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "cli/clihost.h"
#include "cli/cliops.h"
#include "cli/cliui.h"
#include "cli/commands.h"
#include "cli/password.h"
#include "operations/adapters/adapters.h"
#include "operations/extract.h"
#include "formats/textformat.h"

namespace orvane::cli {

int RunExtract(Args args) {
    std::vector<std::string_view> positional;
    bool paths = false, overwrite = false, quiet = false, options = true;
    PasswordMode passwordMode = PasswordMode::None;
    std::string optionError;
    std::optional<std::string> pattern;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (options && PasswordOption(a, passwordMode, optionError)) {
            if (!optionError.empty()) return UsageError(optionError);
        } else if (options && a == "--") {
            options = false;
        } else if (options && a == "--paths") {
            paths = true;
        } else if (options && a == "--overwrite") {
            overwrite = true;
        } else if (options && (a == "--quiet" || a == "-q")) {
            quiet = true;
        } else if (options && a == "--pattern") {
            if (i + 1 >= args.size()) return UsageError("--pattern needs a text");
            pattern = std::string(args[++i]);
        } else if (options && a.starts_with("--pattern=")) {
            pattern = std::string(a.substr(10));
        } else if (options && a.starts_with("-") && a.size() > 1) {
            return UsageError("unknown option '" + std::string(a) + "'");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2) return UsageError("extract needs an archive and a target directory");
    std::vector<std::string_view> members(positional.begin() + 2, positional.end());
    if (pattern && !members.empty()) return UsageError("give either --pattern or members, not both");
    // Opening an archive makes its directory the current one, as in the
    // program; a relative target means the directory the user was in.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(std::string(positional[1]), ec).lexically_normal().string();
    if (ec) return UsageError("bad target directory '" + std::string(positional[1]) + "'");
    // Read before the archive opens, as opening clears the archive's password.
    CliPassword password;
    if (!ReadPassword(passwordMode, false, "Password: ", password, optionError)) return Failure(Reported(), optionError);
    if (!OpenArchiveForEngine(positional[0])) return 1;

    ExtractChoice choice;
    choice.target = target;
    choice.usePaths = paths;
    choice.overwrite = overwrite;
    SelectionHost selection;
    if (pattern) {
        choice.files = ExtractFiles::Pattern;
        choice.pattern = *pattern;
    } else if (!members.empty()) {
        choice.files = ExtractFiles::Selected;
        const EntryList& list = Open().list;
        bool missing = false;
        for (std::string_view m : members) {
            bool found = false;
            for (std::size_t i = 0; i < list.display.size(); ++i) {
                if (list.display[i]->path != m) continue;
                selection.select(i, true);
                found = true;
            }
            if (found) continue;
            std::fprintf(stderr, "orvane: %.*s: no such member\n", static_cast<int>(m.size()), m.data());
            missing = true;
        }
        if (missing) {
            CloseArchive();
            return 1;
        }
    }
    PrepareExternalPrograms(false);
    auto& cliUi = static_cast<CliUi&>(orvane::ui());
    const int before = Reported();
    CliEngineHost host(quiet);
    Adapters().host = &host;
    // The engine takes the password from the open archive; it is wiped
    // there as soon as the extraction has run.
    if (password.has()) Open().password = password.text();
    const int result = ExtractMembers(choice, selection);
    ::explicit_bzero(Open().password.data(), Open().password.capacity());
    Open().password.clear();
    Adapters().host = nullptr;
    std::fflush(stdout);
    const std::string path = Open().path;
    std::string program = ProgramLabel(DescriptorOf(Open().kind));
    if (program.empty()) program = "unzip";
    CloseArchive();
    if (result == 1 && cliUi.failed()) {
        // No command could be built: the program the job needs is not configured.
        std::fprintf(stderr,
                     "orvane: %s: the built-in engine does not handle this archive "
                     "(it needs the external %s program)\n",
                     MessageName(path).c_str(), program.c_str());
        return 1;
    }
    if (result != 0 || cliUi.failed()) {
        if (host.warnings() > 0) return 1;
        return Failure(before, path + ": extraction failed (result " + std::to_string(result) + ")");
    }
    return 0;
}

}  // namespace orvane::cli
