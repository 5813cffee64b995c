// The engines' message pump on Qt. While an engine runs on the window's
// thread it calls this at every progress step: pending events are processed
// so that every window repaints, resizes and moves, but input is filtered:
//
//   - mouse moves and modifier keys alone are dropped;
//   - a key press, a shortcut, a button press or a double click on the host
//     window or one of its children is dropped and reported, so that the
//     engine asks "Archive Operation Interrupted";
//   - the same input on any other window of the program is dropped;
//   - releases, context-menu requests and close requests on the host are
//     dropped without being reported (they belong to input already dropped,
//     and a busy window refuses to close);
//   - everything else is delivered.
#pragma once

class QWidget;

namespace orvane {

// Processes the pending events with the filter above; true when input on
// the host window arrived (and was dropped).
bool PumpEvents(QWidget* host);

}  // namespace orvane
