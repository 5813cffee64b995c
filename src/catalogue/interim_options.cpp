// The built-in options record, for builds without the settings store.
#include "operations/opt.h"

namespace orvane {
namespace {

OptionsRecord MakeDefaults() {
    OptionsRecord o{};
    o.sortCommand = SORT_ORIGINAL;
    o.zipCompression = 1;
    o.altCompression = 1;
    o.extractUsePaths = 1;
    o.lowercaseNames = 1;
    o.reserved42 = 1;
    o.newArchiveAddDialog = 1;
    o.checkoutMaxIcons = 20;
    o.defaultFormat = 1;
    o.newFilterIndex = 1;
    o.openFilterIndex = 1;
    o.logDrive = 'c';
    o.internalUnzip = 1;
    o.internalZip = 1;
    o.promptOnDrop = o.promptOnDrag = o.promptOnView = o.promptOnExtract = 1;
    o.lightGray = 1;
    o.viewUsing = 802;
    o.smartDoc = 1;
    o.assocIcons = 1;
    o.installMinimize = 1;
    o.rightPopup = 1;
    return o;
}

OptionsRecord g_options = MakeDefaults();

}  // namespace

OptionsRecord& Options() { return g_options; }

const OptionsRecord& DefaultOptions() {
    static const OptionsRecord defaults = MakeDefaults();
    return defaults;
}

}  // namespace orvane
