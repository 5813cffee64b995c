// orvane-cli selftest: the confidence test's walk over a directory, with its
// summary on standard output.
#include <cstdio>
#include <string>

#include "cli/clihost.h"
#include "cli/commands.h"
#include "operations/adapters/adapters.h"
#include "operations/confidence_test.h"
#include "platform/misc.h"

namespace orvane::cli {

int RunSelftest(Args args) {
    if (args.size() != 1 || args[0].empty() || args[0].starts_with("-"))
        return UsageError("selftest needs one directory");
    CliEngineHost host(true);
    Adapters().host = &host;
    ConfidenceResult r = RunConfidenceWalk(args[0]);
    Adapters().host = nullptr;
    if (!r.ran) return 1;
    std::printf("%d files tested\n%d errors\nsee %s for details\n", r.tested, r.errors, TraceLogPath().c_str());
    if (r.aborted) std::printf("aborted\n");
    return r.errors == 0 && !r.aborted ? 0 : 1;
}

}  // namespace orvane::cli
