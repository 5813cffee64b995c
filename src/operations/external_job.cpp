/*
 * Passes a job to the installed runner or, with none installed, shows message 318 and returns the
 * default result: not run, exit code -1. The service is one shared object, so a runner set through
 * ExternalJobs() serves all later jobs.
 */
#include "operations/external_job.h"

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

constexpr int kTextNotInstalled = 318;
constexpr int kHelpNotInstalled = 90;

ExternalJobService g_service;

}  // namespace

ExternalJobService& ExternalJobs() { return g_service; }
void ResetExternalJobs() { g_service = ExternalJobService{}; }

ExternalJobResult RunExternalJob(const ExternalJob& job) {
    if (g_service.run) return g_service.run(job);
    std::string program = ProgramLabel(DescriptorOf(Open().kind));
    if (program.empty()) program = "The archiver";
    ShowFormatted(kHelpNotInstalled, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextNotInstalled, {program});
    return {};
}

}  // namespace orvane
