// The Program Locations dialog (2500): a thin view of
// operations/locations' state, each control carrying its number.
#pragma once

namespace orvane {

class QtUi;
void RegisterProgramLocationsDialog(QtUi& ui);

}  // namespace orvane
