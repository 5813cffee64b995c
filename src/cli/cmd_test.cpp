// orvane-cli test: every member of an archive decoded and checked, nothing
// written, through the program's Test: the built-in unzip engine, or the
// kind's configured archiver (through qv), whose output is printed.
#include <cstdio>
#include <string>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "cli/clihost.h"
#include "cli/cliops.h"
#include "cli/cliui.h"
#include "cli/commands.h"
#include "cli/password.h"
#include "formats/textformat.h"
#include "operations/adapters/adapters.h"
#include "operations/runner/runner.h"
#include "operations/test_archive.h"
#include "platform/outlog.h"

namespace orvane::cli {

int RunTest(Args args) {
    std::string_view archive;
    bool quiet = false, options = true;
    PasswordMode passwordMode = PasswordMode::None;
    std::string optionError;
    for (std::string_view a : args) {
        // PasswordOption also returns true for a refused "--password=...", so optionError has to
        // be looked at before the loop goes on.
        if (options && PasswordOption(a, passwordMode, optionError)) {
            if (!optionError.empty()) return UsageError(optionError);
        } else if (options && a == "--") {
            options = false;
        } else if (options && (a == "--quiet" || a == "-q")) {
            quiet = true;
        } else if (options && a.starts_with("-") && a.size() > 1) {
            // A lone "-" fails the size check and is taken as the archive's name, as is "-x.zip"
            // once "--" has turned options off.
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
    // One typing is enough here, unlike for add: nothing is encrypted, so a mistyped password
    // locks nothing away. With no password option this returns true at once and password stays
    // unset.
    if (!ReadPassword(passwordMode, false, "Password: ", password, optionError)) return Failure(Reported(), optionError);
    if (!OpenArchiveForEngine(archive)) return 1;

    auto& cliUi = static_cast<CliUi&>(orvane::ui());
    // Counted after the archive is open, so Failure below stays silent only if the Ui wrote
    // something during the test itself.
    const int before = Reported();
    PrepareExternalPrograms(false);
    CliEngineHost host(quiet);
    Adapters().host = &host;
    // The lambda bounds the life of the password scope: it ends as soon as TestCommand has
    // returned its code, before the archive is closed.
    const int code = [&] {
        const ArchivePasswordScope secret(password);
        return TestCommand();
    }();
    Adapters().host = nullptr;
    std::fflush(stdout);
    // Path and program label are copied out before CloseArchive, as the messages below still need
    // them.
    const std::string path = Open().path;
    std::string program = ProgramLabel(DescriptorOf(Open().kind));
    if (program.empty()) program = "unzip";
    CloseArchive();
    if (code == -1) {
        std::fprintf(stderr,
                     "orvane: %s: the built-in engine does not handle this archive "
                     "(it needs the external %s program)\n",
                     MessageName(path).c_str(), program.c_str());
        return 1;
    }
    // The archiver's own report of what it tested.
    if (Runner().outputCaptured && !quiet)
        for (const std::string& line : OutputLog().lines) std::printf("%s\n", EscapeControls(line).c_str());
    // A zero code is not enough for success: a failure noted by the Ui counts too. After host
    // warnings the status is 1 with no further reason printed.
    if (code != 0 || cliUi.failed()) {
        if (host.warnings() > 0) return 1;
        return Failure(before, path + ": the test failed (result " + std::to_string(code) + ")");
    }
    if (!quiet) std::printf("No errors detected in %s\n", path.c_str());
    return 0;
}

}  // namespace orvane::cli
