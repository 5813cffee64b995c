// The dialogs of the operations, each a thin view of its operation's state
// record (the operation decides what the buttons do): Delete (600), View
// (800), Configuration (2300) and the text viewer (2700) in opdialogs.cpp;
// Add (500) in adddlg.cpp; Extract (4100) and Create Directory (1300) in
// extractdlg.cpp.
#pragma once

namespace orvane {

class QtUi;

void RegisterOperationDialogs(QtUi& ui);
void RegisterAddDialog(QtUi& ui);
void RegisterExtractDialogs(QtUi& ui);

}  // namespace orvane
