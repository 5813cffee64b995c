// orvane-dist-table: prints setup's distribution table, one row per line:
// the name on the disk, a tab, and the installed name. `make dist` builds the
// folder from it, so the folder and setup can never disagree on a name.
#include <cstdio>

#include "setup/distribution.h"

int main() {
    for (const orvane::setup::DistributionFile& file : orvane::setup::DistributionTable()) {
        std::printf("%.*s\t%s\n", static_cast<int>(file.diskName.size()), file.diskName.data(),
                    orvane::setup::InstalledName(file).c_str());
    }
    return 0;
}
