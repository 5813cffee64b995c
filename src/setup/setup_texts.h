// Setup's own numbered texts (it is a program of its own, with its own
// string table). Every window and message box is captioned with 1021.
#pragma once

#include <string>
#include <string_view>

#include "formats/textformat.h"

namespace orvane::setup {

enum SetupText : int {
    kTextTooLittleSpace = 1003,
    kTextCannotCreateDirectory = 1004,
    kTextReallyCancel = 1005,
    kTextNotInstalled = 1006,
    kTextMissingFile = 1013,
    kTextSameDirectory = 1016,
    kTextCannotOpen = 1017,
    kTextCannotOpenForWriting = 1018,
    kTextWriteError = 1019,
    kTextCaption = 1021,
    kTextManagerRunning = 1022,
    kTextStampMismatch = 1023,
};

// The text of a number; empty for a number setup does not have.
std::string_view SetupTextOf(int number);

// The text with its placeholders filled in order by `args` (FormatText).
std::string FormatSetupText(int number, std::initializer_list<FormatArg> args = {});

inline constexpr std::string_view kTextAlreadyRunning = "SETUP is already running";

}  // namespace orvane::setup
