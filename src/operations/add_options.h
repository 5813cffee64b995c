// The add-options panel: Action, Compression, Multiple Disk Spanning and the
// directory-tree boxes, shared by the Add dialog and the drop dialog. The
// panel is a plain record; the Qt dialogs show it and read it back, so the
// rules live here and are testable without a display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/kinds.h"

namespace orvane {

// Control numbers of the panel in both dialogs.
inline constexpr int kControlAction = 502;
inline constexpr int kControlCompression = 503;
inline constexpr int kControlSpanning = 504;
inline constexpr int kControlRecurse = 506;
inline constexpr int kControlSaveDirInfo = 507;
inline constexpr int kControlActionLabel = 508;
inline constexpr int kControlCompressionLabel = 509;
inline constexpr int kControlSpanningLabel = 511;
inline constexpr int kControlDosNames = 3006;

struct AddOptionsPanel {
    // A list: its entries, the selected index (-1 none) and whether it can
    // be changed.
    struct Choice {
        std::vector<std::string> entries;
        int index = -1;
        bool enabled = false;
        std::string text() const {
            return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? entries[index] : std::string();
        }
    };
    Choice action, compression, spanning;
    bool recurse = false;
    bool saveDirInfo = false;
    bool saveDirInfoEnabled = true;
    bool dosNames = false;
    bool dosNamesEnabled = true;
    // The external zip program's generation: 0 none, 1 older, 2 newer.
    int zipGeneration = 0;
};

// The kind a typed archive name would get: the open archive's when it is
// that archive, else by extension (zip, arj, lzh, tar), else the default
// archive type when it is ZIP, LZH or ARJ, else KIND_NONE.
ArchiveKind AddKindOfName(std::string_view archiveName);

// Fills and enables the panel for the kind `archiveName` would get. The
// action list is filled once and keeps the user's choice afterwards.
void FillAddOptions(AddOptionsPanel& panel, std::string_view archiveName);
// Stores the panel's choices in the settings for an archive of `kind`.
void SaveAddOptions(const AddOptionsPanel& panel, ArchiveKind kind);
// Disk spanning together with Freshen or Update: message 444 and true
// (refused). Spanning needs a removable target and a newer zip program.
bool CheckSpanningAction(const AddOptionsPanel& panel, std::string_view archiveName);
// The OK button's text for an action ("&Add", "Fr&eshen", "&Move",
// "U&pdate"); -1 counts as 0.
std::string ShowActionOnOk(int actionIndex);

// Every start, and every archive opened, begins with the Add action: a
// Move chosen once must never move files the next time unasked.
void ResetAddAction();

}  // namespace orvane
