#include "operations/programs.h"

#include "operations/archivers/archiver.h"
#include "operations/locations.h"
#include "operations/makeexe.h"
#include "operations/scan.h"
#include "settings/settings.h"

namespace orvane {

void RegisterProgramOperations() {
    // The scan hands archives the engines leave alone to their archiver.
    RegisterStandardArchivers();
    RegisterVirusScanOperation();
    RegisterMakeExeOperation();
    RegisterProgramLocationsOperation();
}

bool VirusScannerConfigured() { return !CurrentSettings().programs.scan.empty(); }

}  // namespace orvane
