// The operations the main window hands its Delete, Test, View, View Last
// Output and Configuration commands to, and the double-click action.
#pragma once

namespace orvane {

class MainWindow;

// Registers the handlers and fills the window hooks they answer.
void RegisterViewerOperations(MainWindow& window);

}  // namespace orvane
