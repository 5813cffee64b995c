// The archive-type question (dialog 3100 "Archive Format"), asked when a new
// archive's name has no extension and no default type is configured.
#pragma once

#include "catalogue/list.h"
#include "platform/dialog_numbers.h"
#include "platform/ui.h"

namespace orvane {

// Controls: the radio buttons "&ZIP", "&LZH", "&ARJ" and the help button.
constexpr int kControlFormatZip = 3101;
constexpr int kControlFormatLzh = 3102;
constexpr int kControlFormatArj = 3103;
constexpr int kControlFormatHelp = 3104;
constexpr int kHelpArchiveFormat = 58;

struct ArchiveFormatDialog : DialogState {
    // In: the choice shown first; out: the kind chosen (ZIP, LZH or ARJ).
    ArchiveKind kind = KIND_ZIP;
};

}  // namespace orvane
