// The operations on outside programs, registered with the command registry
// at start-up: Virus Scan, Make .EXE File and Program Locations.
#pragma once

namespace orvane {

void RegisterProgramOperations();
// "Virus &Scan" is offered only when a scanner is configured.
bool VirusScannerConfigured();

}  // namespace orvane
