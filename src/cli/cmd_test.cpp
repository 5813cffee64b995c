// orvane-cli test: every member of an archive decoded and checked, nothing
// written, through the built-in unzip engine as the program runs it.
#include <string>
#include <vector>

#include "cli/clihost.h"
#include "cli/commands.h"
#include "cli/password.h"

namespace orvane::cli {

int RunTest(Args args) {
    std::string_view archive;
    bool quiet = false, options = true;
    PasswordMode passwordMode = PasswordMode::None;
    std::string optionError;
    for (std::string_view a : args) {
        if (options && PasswordOption(a, passwordMode, optionError)) {
            if (!optionError.empty()) return UsageError(optionError);
        } else if (options && a == "--") {
            options = false;
        } else if (options && (a == "--quiet" || a == "-q")) {
            quiet = true;
        } else if (options && a.starts_with("-") && a.size() > 1) {
            return UsageError("unknown option '" + std::string(a) + "'");
        } else if (archive.empty()) {
            archive = a;
        } else {
            return UsageError("test takes one archive");
        }
    }
    if (archive.empty()) return UsageError("test needs an archive");
    // Read before the archive opens, as opening clears the archive's password.
    CliPassword password;
    if (!ReadPassword(passwordMode, false, "Password: ", password, optionError)) return Failure(Reported(), optionError);
    if (!OpenArchiveForEngine(archive)) return 1;
    return RunEngineCommand({}, std::nullopt, false, false, quiet, password.has() ? &password.text() : nullptr);
}

}  // namespace orvane::cli
