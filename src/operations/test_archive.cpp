// Test through the built-in unzip engine, or the kind's external archiver.
// Either way the output log is shown at the end: for a good archive it is
// the list of members that tested good, for a bad one what went wrong.
#include "operations/test_archive.h"

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "operations/external_job.h"
#include "platform/misc.h"

namespace orvane {

int TestCommand(const TestOptions& options) {
    const OpenArchive& a = Open();
    if (a.path.empty()) return -1;
    const bool zip = a.kind == KIND_ZIP;
    if (!(zip && options.preferExternal)) {
        int result = 0;
        MarkOperationStart();
        if (RunUnzipEngine(nullptr, std::nullopt, std::nullopt, false, false, result)) {
            BeepIfLong();
            CurrentEngineHost().viewLastOutput();
            return result;
        }
    }
    ExternalJob job;
    job.operation = ArchiverOperation::Test;
    job.showOutput = true;
    MarkOperationStart();
    const ExternalJobResult ran = RunExternalJob(job);
    if (!ran.ran) return -1;
    // A failed run has shown its output with the error already.
    if (ran.exitCode == 0) {
        BeepIfLong();
        CurrentEngineHost().viewLastOutput();
    }
    return ran.exitCode;
}

}  // namespace orvane
