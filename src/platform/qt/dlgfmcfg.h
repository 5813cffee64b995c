// The desktop configuration dialog (300): a thin view of
// operations/shellconfig's ShellConfigurationState.
#pragma once

namespace orvane {

class QtUi;
void RegisterShellConfigurationDialog(QtUi& ui);

}  // namespace orvane
