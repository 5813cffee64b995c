// The Welcome dialog of the first run (1800): a thin view of
// operations/firstrun's WelcomeState.
#pragma once

namespace orvane {

class QtUi;
void RegisterWelcomeDialog(QtUi& ui);

}  // namespace orvane
