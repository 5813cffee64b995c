// The program's command numbers (menu items, accelerators, toolbar
// buttons), and the table through which operations take over a command.
//
// The window itself carries out the commands of the window, the list, the
// settings and help. An operation module (Add, Extract, CheckOut, ...) makes
// its command available by registering a handler; a command nobody handles
// is shown disabled.
#pragma once

#include <cstdint>
#include <functional>

namespace orvane {

enum Command : int {
    CMD_NEW = 3,
    CMD_OPEN = 4,
    CMD_ABOUT = 5,
    CMD_ADD = 7,
    CMD_DELETE = 8,
    CMD_EXTRACT = 9,
    CMD_SORT_DATE = 12,
    CMD_SORT_SIZE = 13,
    CMD_SORT_NAME = 14,
    CMD_SORT_ORIGINAL = 15,
    CMD_FONT = 19,
    CMD_SAVE_NOW = 20,
    CMD_INSTALL_DEFAULTS = 21,
    CMD_PASSWORD = 22,
    CMD_HELP_ON_HELP = 24,
    CMD_HELP_CONTENTS = 25,
    CMD_HELP_SEARCH = 26,
    CMD_VIEW_OUTPUT = 29,
    CMD_SELECT_ALL = 31,
    CMD_DESELECT_ALL = 32,
    CMD_VIEW = 34,
    CMD_INSTALL = 35,
    CMD_SORT_TYPE = 41,
    CMD_CLOSE_ARCHIVE = 43,
    CMD_CONFIGURATION = 45,
    CMD_PROGRAM_LOCATIONS = 46,
    CMD_EXIT = 47,
    CMD_HELP_MENUS = 52,
    CMD_CHECKOUT = 63,
    CMD_MAKE_EXE = 65,
    CMD_VIRUS_SCAN = 66,
    CMD_REUSE_WINDOWS = 76,
    CMD_HINTS = 77,
    CMD_INFORMATION = 83,
    CMD_SAVE_ON_EXIT = 84,
    CMD_MOVE_ARCHIVE = 85,
    CMD_TEST = 86,
    CMD_COPY_ARCHIVE = 87,
    CMD_RENAME_ARCHIVE = 88,
    CMD_DELETE_ARCHIVE = 89,
    CMD_DIRECTORIES = 100,
    CMD_MAIL = 101,
    CMD_SORT_PACKED = 103,
    CMD_SORT_RATIO = 104,
    CMD_SORT_PATH = 105,
    CMD_ALWAYS_ON_TOP = 106,
    CMD_FILE_MANAGER = 107,
    CMD_TUTORIAL = 108,
    CMD_RECENT_FIRST = 110,
    CMD_RECENT_LAST = 114,
    CMD_INTERNAL_ERROR = 999,
};

// Where a command came from: some commands act differently from the
// toolbar (Extract asks for its dialog only when the settings say so).
enum class CommandSource : std::uint8_t { Menu, Accelerator, Toolbar, List, Posted };

struct CommandContext {
    int command = 0;
    CommandSource source = CommandSource::Menu;
    bool shift = false;           // Shift was held
    std::intptr_t parameter = 0;  // the second message parameter (View's member)
};

using OperationHandler = std::function<void(const CommandContext&)>;

// Hands a command to an operation (null removes it). The window applies the
// command's gates before the handler runs.
void RegisterOperation(int command, OperationHandler handler);
bool HasOperation(int command);
const OperationHandler* FindOperation(int command);
void ClearOperations();   // tests

// The commands whose work belongs to an operation module rather than to the
// window; disabled until one registers.
bool IsOperationCommand(int command);

}  // namespace orvane
