/*
 * Carries out archiver jobs as external commands and starts viewers. UseExternalPrograms puts the
 * two functions into the program-wide services, through which the operations reach them. A job's
 * names are first brought into the form its command takes, then the command is built and run, its
 * exit code is read from the shared runner, and a list file written for it is removed. A job whose
 * names or command cannot be made comes back as not run.
 */
#include "operations/external_programs.h"

#include <sys/wait.h>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "operations/archivers/archiver.h"
#include "operations/external_job.h"
#include "operations/runner/runner.h"
#include "operations/view_launch.h"

namespace orvane {
namespace {

// The names of a job as the command takes them: stored names in a list
// file (ARC: as blank-separated specifications, which its programs need),
// typed specifications as they were typed.
struct Names {
    MemberSpec spec;
    std::string listFile;
};

// An empty Names means every member, while nullopt means that the names could not be passed and
// the job must not run; mixing them up would delete or extract everything.
std::optional<Names> NamesOf(const ExternalJob& job) {
    Names out;
    if (job.members.empty()) return out;
    if (!job.literalNames) {
        for (const std::string& m : job.members) out.spec.text += (out.spec.text.empty() ? "" : " ") + m;
        return out;
    }
    if (Open().kind == KIND_ARC) {
        const std::optional<std::vector<std::string>> specs =
            ArcMemberSpecs(job.members, ArcSpecificationRoom());
        // A job is one command with one exit code, so ARC names that need more than one command
        // are refused as a whole.
        if (!specs || specs->size() != 1) return std::nullopt;
        out.spec.text = specs->front();
        return out;
    }
    const std::optional<std::string> file = WriteNameListFile(job.members);
    if (!file) return std::nullopt;
    out.listFile = *file;
    out.spec = MemberSpec::FromListFile(*file);
    return out;
}

ExternalJobResult RunArchiverJob(const ExternalJob& job) {
    ExternalJobResult result;
    std::optional<Names> names = NamesOf(job);
    if (!names) return result;
    std::optional<DosCommand> command;
    switch (job.operation) {
    case ArchiverOperation::Test: command = BuildTestCommand(); break;
    case ArchiverOperation::Delete: command = BuildDeleteCommand(names->spec); break;
    case ArchiverOperation::Extract:
        command = BuildExtractCommand(names->spec, job.target, job.usePaths, job.overwrite);
        break;
    case ArchiverOperation::Add:
    case ArchiverOperation::Freshen:
    case ArchiverOperation::Update:
    case ArchiverOperation::Move: command = BuildAddCommand(job.operation, names->spec); break;
    }
    if (command) {
        result.ran = true;
        if (job.showOutput) RunDosCommandAndShow(*command, true);
        else RunDosCommandAndReport(*command);
        // The exit code belongs to the shared runner, so it is read before another command can
        // replace it. kExitNotRun takes back the ran flag set above.
        result.exitCode = Runner().exitCode;
        if (result.exitCode == kExitNotRun) result.ran = false;
    }
    // Done also when no command was built, since NamesOf has already written the file by then.
    if (!names->listFile.empty()) RemoveMemberListFile(names->listFile);
    return result;
}

ViewerRun StartViewer(const ProgramArgv& argv, const std::string& document) {
    const ProgramRun r = StartWindowsProgram(true, nullptr, argv, document, ShowMode::Normal);
    ViewerRun run;
    run.started = r.started;
    run.endedWhileWaiting = r.started && r.outcome != WaitOutcome::StoppedWaiting;
    // The status is meaningful only after a wait that ended; a viewer ended by a signal leaves
    // exitCode at its default.
    if (run.endedWhileWaiting && WIFEXITED(r.waitStatus)) run.exitCode = WEXITSTATUS(r.waitStatus);
    return run;
}

}  // namespace

void UseExternalPrograms() {
    // A registered Zip archiver is taken as the sign that the standard ones are in place, so a
    // second call does not register them again.
    if (!ArchiverForRole(ProgramRole::Zip)) RegisterStandardArchivers();
    ExternalJobs().run = RunArchiverJob;
    ViewerLaunch().start = StartViewer;
}

}  // namespace orvane
