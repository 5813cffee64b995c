#include "cli/cliops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "catalogue/kinds.h"
#include "operations/archivers/archiver.h"
#include "operations/runner/runner.h"
#include "platform/misc.h"
#include "settings/settings.h"

namespace orvane::cli {
namespace {

std::string ExecutableDirectory() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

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
    RegisterStandardArchivers();
    if (Runner().launcher.empty()) {
        const std::string here = ExecutableDirectory();
        for (const std::string& candidate : {here + "/qv", here + "/../window/qv"}) {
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
