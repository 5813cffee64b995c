#include "cli/cliops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "catalogue/kinds.h"
#include "operations/archivers/archiver.h"
#include "operations/external_programs.h"
#include "operations/runner/runner.h"
#include "platform/companions.h"
#include "platform/misc.h"
#include "settings/settings.h"

namespace orvane::cli {
namespace {

bool IsExecutable(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string* LocationOf(std::string_view key) {
    ProgramLocations& p = CurrentSettings().programs;
    if (key == "arj") return &p.arj;
    if (key == "lha") return &p.lha;
    return nullptr;
}

}  // namespace

SelectionHost::SelectionHost() : selected_(Open().list.display.size(), false) { SetListHost(this); }
SelectionHost::~SelectionHost() { SetListHost(nullptr); }

void SelectionHost::select(std::size_t position, bool on) {
    if (position >= selected_.size()) selected_.resize(position + 1, false);
    selected_[position] = on;
}

void PrepareExternalPrograms(bool writing) {
    UseExternalPrograms();
    if (Runner().launcher.empty()) {
        // The companions of an installed or set-up copy; in the build tree
        // the launcher is built beside the window program instead.
        const std::string here = ProgramDirectoryOfThisProcess();
        for (const std::string& candidate : {FindCompanions(here).qv, here + "/../window/qv"}) {
            if (!IsExecutable(candidate)) continue;
            Runner().launcher = candidate;
            break;
        }
    }
    if (!writing) return;
    const std::string_view key = DescriptorOf(Open().kind).programs.write_key;
    std::string* location = LocationOf(key);
    if (!location || !location->empty()) return;
    if (std::optional<std::string> found = FindOnPath(key)) *location = *found;
}

}  // namespace orvane::cli
