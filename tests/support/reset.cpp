#include "support/reset.h"

#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "operations/archivers/archiver.h"
#include "operations/commands.h"
#include "operations/confidence_test.h"
#include "operations/external_job.h"
#include "operations/view.h"
#include "operations/runner/runner.h"
#include "platform/misc.h"
#include "platform/companions.h"
#include "platform/outlog.h"
#include "platform/profile.h"
#include "platform/volume.h"
#include "settings/settings.h"

namespace orvane::testing {

void ResetProgramState() {
    // Services first: it closes the trace log before anything else could
    // write a line to a log of the previous test.
    ResetServices();
    SetProfileReadOnly(false);
    ForgetProfileCache();
    ResetVolumes();
    ResetSettings();
    ResetOpenArchive();
    SetListHost(nullptr);
    Hooks() = OpenHooks{};
    ResetOutputLog();
    ResetCompanions();
    ResetAdapters();
    ClearOperations();
    ClearArchivers();
    ForgetArjVersionCheck();
    ResetConfidenceHooks();
    ResetExternalJobs();
    ResetViewerLaunch();
    ResetViewSession();
    ResetRunner();
}

}  // namespace orvane::testing
