/*
 * Keeps one process-wide map from command number to handler, filled by registration and read by
 * lookup. Which commands count as operations is a fixed list, independent of what is registered.
 */
#include "operations/commands.h"

#include <map>

namespace orvane {
namespace {

std::map<int, OperationHandler>& Table() {
    static std::map<int, OperationHandler> table;
    return table;
}

}  // namespace

void RegisterOperation(int command, OperationHandler handler) {
    if (handler)
        Table()[command] = std::move(handler);
    else
        Table().erase(command);
}

bool HasOperation(int command) { return Table().count(command) != 0; }

// The pointer refers into the map: registering another command leaves it valid, while removing
// this one or clearing the table makes it dangle.
const OperationHandler* FindOperation(int command) {
    auto it = Table().find(command);
    return it == Table().end() ? nullptr : &it->second;
}

void ClearOperations() { Table().clear(); }

bool IsOperationCommand(int command) {
    switch (command) {
    case CMD_ADD: case CMD_DELETE: case CMD_EXTRACT: case CMD_PASSWORD: case CMD_VIEW_OUTPUT: case CMD_VIEW:
    case CMD_INSTALL: case CMD_CONFIGURATION: case CMD_PROGRAM_LOCATIONS: case CMD_CHECKOUT: case CMD_MAKE_EXE:
    case CMD_VIRUS_SCAN: case CMD_MOVE_ARCHIVE: case CMD_TEST: case CMD_COPY_ARCHIVE: case CMD_RENAME_ARCHIVE:
    case CMD_DELETE_ARCHIVE: case CMD_DIRECTORIES: case CMD_FILE_MANAGER:
        return true;
    default:
        return false;
    }
}

}  // namespace orvane
