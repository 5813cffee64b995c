// Every dialog the program asks for, by number. Code asks for a dialog only
// through RunDialog (platform/msgbox.h) with one of these names, so that
// this table is the whole list: the Qt Ui must have a runner for each, and
// the command-line tool an answer for each it can meet (tests hold both to
// it). A new dialog is a name here and a row in kDialogs.
#pragma once

#include <string_view>

namespace orvane {

inline constexpr int kDialogInformation = 100;      // Archive Information
inline constexpr int kDialogShellConfiguration = 300; // the desktop configuration ("/fmc")
inline constexpr int kDialogOpenArchive = 352;      // the Open file dialog (the number of its title)
inline constexpr int kDialogNewArchive = 353;       // the New file dialog
inline constexpr int kDialogWaiting = 400;          // waiting for a user's program to finish
inline constexpr int kDialogAdd = 500;              // Add: files, the add options
inline constexpr int kDialogDelete = 600;           // which members Delete removes
inline constexpr int kDialogAbout = 700;
inline constexpr int kDialogView = 800;             // how View shows members
inline constexpr int kDialogNonZeroLevel = 900;     // "Error": non-zero error level from command
inline constexpr int kDialogCreateDir = 1300;       // Create Directory (from the Extract dialog)
inline constexpr int kDialogNameQuestion = 1700;    // the member name a compressed file does not store
inline constexpr int kDialogWelcome = 1800;         // the first run's Welcome
inline constexpr int kDialogInterrupted = 2000;     // Archive Operation Interrupted
inline constexpr int kDialogConfiguration = 2300;   // the general options
inline constexpr int kDialogDosCommandError = 2400; // what an archiver's exit code means
inline constexpr int kDialogProgramLocations = 2500; // Orvane Program Locations
inline constexpr int kDialogTextViewer = 2700;      // the built-in text viewer (members, the output log)
inline constexpr int kDialogArchiveFormat = 3100;   // the type of a new archive named without extension
inline constexpr int kDialogFont = 4000;            // the list font
inline constexpr int kDialogExtract = 4100;         // Extract: target, members, overwrite, paths
inline constexpr int kDialogOverwrite = 4400;       // Confirm File Overwrite
inline constexpr int kDialogPassword = 4600;        // the open archive's password

struct DialogInfo {
    int number;
    std::string_view title;
    // The command-line tool can meet it: it opens archives (1700, 3100) but
    // answers the engines' questions in its own host and has no window.
    bool commandLine;
};

inline constexpr DialogInfo kDialogs[] = {
    {kDialogInformation, "Archive Information", false},
    {kDialogShellConfiguration, "File Manager Configuration", false},
    {kDialogOpenArchive, "Open Archive", false},
    {kDialogNewArchive, "New Archive", false},
    {kDialogWaiting, "Orvane", false},
    {kDialogAdd, "Add", false},
    {kDialogDelete, "Delete", false},
    {kDialogAbout, "About Orvane", false},
    {kDialogView, "View", false},
    {kDialogNonZeroLevel, "Error", false},
    {kDialogCreateDir, "Create Directory", false},
    {kDialogNameQuestion, "Filename", true},
    {kDialogWelcome, "Welcome To Orvane", false},
    {kDialogInterrupted, "Archive Operation Interrupted", false},
    {kDialogConfiguration, "Configuration", false},
    {kDialogDosCommandError, "DOS Command Error", true},
    {kDialogProgramLocations, "Orvane Program Locations", false},
    {kDialogTextViewer, "View", false},
    {kDialogArchiveFormat, "Archive Format", true},
    {kDialogFont, "Font", false},
    {kDialogExtract, "Extract", false},
    {kDialogOverwrite, "Confirm File Overwrite", false},
    {kDialogPassword, "Password", false},
};

}  // namespace orvane
