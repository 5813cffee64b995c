// orvane-cli delete: members removed from an archive through the program's
// Delete: the zip engine for ZIP, the kind's configured archiver (through
// qv) for ARJ and LZH. Names are DOS patterns, or with --exact stored names.
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/list.h"
#include "cli/clihost.h"
#include "cli/cliops.h"
#include "cli/cliui.h"
#include "cli/commands.h"
#include "operations/adapters/adapters.h"
#include "operations/delete.h"

namespace orvane::cli {

int RunDelete(Args args) {
    bool quiet = false, exact = false, options = true;
    std::string_view archive;
    std::vector<std::string> given;
    for (std::string_view a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--exact") {
            exact = true;
        } else if (options && (a == "-q" || a == "--quiet")) {
            quiet = true;
        } else if (options && a.starts_with("-") && a.size() > 1) {
            return UsageError("unknown option '" + std::string(a) + "'");
        } else if (archive.empty()) {
            archive = a;
        } else {
            given.emplace_back(a);
        }
    }
    if (archive.empty()) return UsageError("delete needs an archive");
    if (given.empty()) return UsageError("delete needs files or members");
    if (!OpenArchiveForEngine(archive)) return 1;
    if (!Open().traits || !Open().traits->can_update) {
        std::fprintf(stderr, "orvane: %s: members cannot be deleted from this kind of archive\n",
                     Open().path.c_str());
        CloseArchive();
        return 1;
    }
    auto& cliUi = static_cast<CliUi&>(orvane::ui());
    const int before = Reported();
    PrepareExternalPrograms(false);
    CliEngineHost host(quiet);
    Adapters().host = &host;
    int outcome = -1;
    DeleteMembers(exact ? DeleteChoice::SelectedFiles : DeleteChoice::Files, given, &outcome);
    Adapters().host = nullptr;
    std::fflush(stdout);
    CloseArchive();
    if (outcome == -1) return Failure(before, "nothing was deleted");
    if (outcome != 0 || cliUi.failed()) {
        if (Reported() == before && host.warnings() == 0)
            std::fprintf(stderr, "orvane: delete ended with result %d\n", outcome);
        return 1;
    }
    return 0;
}

}  // namespace orvane::cli
