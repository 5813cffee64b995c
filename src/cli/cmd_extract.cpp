// orvane-cli extract: the members of an archive into a directory, through
// the built-in unzip engine as the program runs it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/clihost.h"
#include "cli/commands.h"
#include "cli/password.h"

namespace orvane::cli {

int RunExtract(Args args) {
    std::vector<std::string_view> positional;
    bool paths = false, overwrite = false, quiet = false, options = true;
    PasswordMode passwordMode = PasswordMode::None;
    std::string optionError;
    for (std::string_view a : args) {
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
        } else if (options && a.starts_with("-") && a.size() > 1) {
            return UsageError("unknown option '" + std::string(a) + "'");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2) return UsageError("extract needs an archive and a target directory");
    std::vector<std::string_view> members(positional.begin() + 2, positional.end());
    // Opening an archive makes its directory the current one, as in the
    // program; a relative target means the directory the user was in.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(std::string(positional[1]), ec).lexically_normal().string();
    if (ec) return UsageError("bad target directory '" + std::string(positional[1]) + "'");
    // Read before the archive opens, as opening clears the archive's password.
    CliPassword password;
    if (!ReadPassword(passwordMode, false, "Password: ", password, optionError)) return Failure(Reported(), optionError);
    if (!OpenArchiveForEngine(positional[0])) return 1;
    return RunEngineCommand(members, target, paths, overwrite, quiet, password.has() ? &password.text() : nullptr);
}

}  // namespace orvane::cli
