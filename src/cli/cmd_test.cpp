// orvane-cli test: every member of an archive decoded and checked, nothing
// written, through the built-in unzip engine as the program runs it.
#include <string>
#include <vector>

#include "cli/clihost.h"
#include "cli/commands.h"

namespace orvane::cli {

int RunTest(Args args) {
    std::string_view archive;
    bool quiet = false, options = true;
    for (std::string_view a : args) {
        if (options && a == "--") {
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
    if (!OpenArchiveForEngine(archive)) return 1;
    return RunEngineCommand({}, std::nullopt, false, false, quiet);
}

}  // namespace orvane::cli
