#include "operations/programs.h"

#include "operations/locations.h"
#include "operations/makeexe.h"
#include "operations/scan.h"
#include "settings/settings.h"

namespace orvane {

void RegisterProgramOperations() {
    RegisterVirusScanOperation();
    RegisterMakeExeOperation();
    RegisterProgramLocationsOperation();
}

bool VirusScannerConfigured() { return !CurrentSettings().programs.scan.empty(); }

}  // namespace orvane
