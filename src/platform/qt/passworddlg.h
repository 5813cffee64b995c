// The Password dialog (4600) as a Qt dialog: a thin view of
// operations/password.h, which decides what may become the password.
#pragma once

namespace orvane {

class QtUi;

void RegisterPasswordDialog(QtUi& ui);

}  // namespace orvane
