// The main window's dialogs: New Archive and Open Archive (file dialogs),
// Archive Information (100), About (700) and the list font (4000). Each
// runs through the Ui service by number, so that the commands can be tested
// with a scripted Ui.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_numbers.h"
#include "platform/ui.h"

namespace orvane {

class QtUi;

inline constexpr int kHelpNewDialog = 153;
inline constexpr int kHelpOpenDialog = 154;
inline constexpr int kHelpInformation = 154;

struct FileDialogState : DialogState {
    std::string title;
    std::string directory;     // where the dialog starts
    std::string path;          // out: the name chosen
    int filterIndex = 1;       // in and out, from 1
    bool offerAddDialog = false;   // the New dialog's "&Add Dialog" box
    bool addDialog = false;        // in and out
    int helpTopic = 0;
    bool save = false;             // a name that need not exist (New)
};

// Archive Information: the texts of its controls.
inline constexpr int kControlInfoPath = 101;
inline constexpr int kControlInfoName = 107;
inline constexpr int kControlInfoSize = 108;
inline constexpr int kControlInfoFiles = 110;
inline constexpr int kControlInfoCompression = 111;
inline constexpr int kControlInfoDate = 112;
inline constexpr int kControlInfoHelp = 113;
struct InformationState : DialogState {
    std::string caption, path, name, fileSize, files, compression, dateTime;
};

struct AboutState : DialogState {};

// The filters of both file dialogs (texts 604 and 623): name and patterns.
std::vector<std::pair<std::string, std::string>> ArchiveFilters();

void RegisterWindowDialogs(QtUi& ui);

// Every dialog of the program: the window's and those of the layers below
// (RegisterPlatformDialogs). The program and its tests register through it.
void RegisterProgramDialogs(QtUi& ui);

}  // namespace orvane
