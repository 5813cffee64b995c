// Menu command 22 goes to the Password dialog's command.
#include "operations/commands.h"
#include "operations/password.h"

namespace orvane {

void RegisterPasswordOperation() { RegisterOperation(CMD_PASSWORD, PasswordCommand); }

}  // namespace orvane
