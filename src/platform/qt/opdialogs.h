// The dialogs of the Add and Extract operations: Add (500), Extract (4100)
// and Create Directory (1300). Each is a view of its operation's state
// record; the operation decides what the buttons do.
#pragma once

namespace orvane {

class QtUi;

void RegisterAddDialog(QtUi& ui);
void RegisterExtractDialogs(QtUi& ui);

}  // namespace orvane
