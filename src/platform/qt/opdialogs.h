// The dialogs of the Delete, View and Configuration operations: 600
// (Delete), 800 (View), 2300 (Configuration) and 2700 (the text viewer).
// Each is a thin view of the operation's state struct; the decisions stay
// with the operation.
#pragma once

namespace orvane {

class QtUi;

void RegisterOperationDialogs(QtUi& ui);

}  // namespace orvane
