// The way an operation hands a job to the open archive's external archiver
// (ARJ, LHA, PKZIP/PKUNZIP) when the built-in engines must not do it. The
// operations ask only this one place, so the program that builds and runs
// the command can change without touching them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "operations/archivers/archiver.h"

namespace orvane {

struct ExternalJob {
    ArchiverOperation operation = ArchiverOperation::Test;
    std::vector<std::string> members;  // stored names or typed specifications; empty: every member
    bool literalNames = true;          // members are stored names (false: typed DOS patterns)
    std::string target;                // extraction target
    bool usePaths = false;
    bool overwrite = false;
    bool showOutput = false;  // a non-zero code shows the output (Test), else the code's message
};

struct ExternalJobResult {
    bool ran = false;  // a command was built and started
    int exitCode = -1;
};

// Program-wide: the runner of external jobs. Empty: no external archiver
// can be run, and the job reports that the kind's program is not available.
struct ExternalJobService {
    std::function<ExternalJobResult(const ExternalJob&)> run;
};
ExternalJobService& ExternalJobs();
void ResetExternalJobs();

// Runs the job through the service; without one, message 318 names the
// kind's program and nothing runs.
ExternalJobResult RunExternalJob(const ExternalJob& job);

}  // namespace orvane
