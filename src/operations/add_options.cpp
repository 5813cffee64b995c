// The add-options panel's rules (see add_options.h).
#include "operations/add_options.h"

#include "catalogue/fileid.h"
#include "catalogue/list.h"
#include "settings/settings.h"
#include "platform/ascii.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextSpanWithFreshen = 444;
constexpr int kHelpSpanWithFreshen = 102;

// The order of the numbers is the order of the entries, and an entry's position is the value kept
// in the settings, so reordering a list changes what stored values mean.
std::vector<std::string> Texts(std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(LoadText(n));
    return out;
}

// Loaded at the first call and shared afterwards. Positions are the stored action: 0 Add, 1
// Freshen, 2 Move, 3 Update; CheckSpanningAction tests 1 and 3 directly.
const std::vector<std::string>& ActionTexts() {
    static const std::vector<std::string> texts = Texts({566, 567, 523, 568});
    return texts;
}
const std::vector<std::string>& ZipCompressionTexts() {
    static const std::vector<std::string> texts = Texts({578, 573, 580, 581, 582});
    return texts;
}
const std::vector<std::string>& SizeSpeedTexts() {
    static const std::vector<std::string> texts = Texts({574, 575});
    return texts;
}
const std::vector<std::string>& SpanningTexts() {
    static const std::vector<std::string> texts = Texts({583, 584, 585, 586, 587, 588, 589});
    return texts;
}

// Exact comparison, first match wins. A choice with nothing selected gives an empty text, which
// ends as -1 here unless an entry is itself empty.
int PositionOf(const std::vector<std::string>& texts, const std::string& text) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text) return static_cast<int>(i);
    return -1;
}

// ZIP with the built-in zip engine off and an older external zip program
// has only the two size/speed levels.
bool ZipSizeSpeedOnly(const AddOptionsPanel& panel) { return !Options().internalZip && panel.zipGeneration == 1; }

// Spanning is offered only by a newer external zip program writing to
// removable media.
bool SpanningPossible(const AddOptionsPanel& panel, std::string_view archiveName) {
    return panel.zipGeneration >= 2 && IsRemovableDrive(archiveName);
}

}  // namespace

ArchiveKind AddKindOfName(std::string_view archiveName) {
    const OpenArchive& a = Open();
    // The path must match exactly, letter case included; the extensions below ignore case. "x.dat"
    // with defaultFormat 2 falls through to KIND_LZH.
    if (!a.path.empty() && archiveName == a.path) return a.kind;
    FileId id;
    ParseFileId(archiveName, id);
    if (EqualsNoCase(id.extension, "zip")) return KIND_ZIP;
    if (EqualsNoCase(id.extension, "arj")) return KIND_ARJ;
    if (EqualsNoCase(id.extension, "lzh")) return KIND_LZH;
    if (EqualsNoCase(id.extension, "tar")) return KIND_TAR;
    switch (Options().defaultFormat) {
    case 1: return KIND_ZIP;
    case 2: return KIND_LZH;
    case 3: return KIND_ARJ;
    default: return KIND_NONE;
    }
}

// Can be called again whenever the archive name changes. panel.zipGeneration is read here but not
// set, so the caller must fill it first.
void FillAddOptions(AddOptionsPanel& panel, std::string_view archiveName) {
    const OptionsRecord& o = Options();
    const ArchiveKind kind = AddKindOfName(archiveName);
    panel.recurse = o.recurse != 0;
    panel.saveDirInfoEnabled = kind != KIND_LZH;
    panel.saveDirInfo = kind != KIND_LZH && o.saveDirInfo != 0;
    // Back to no entries, index -1 and disabled, so nothing of the previous kind remains. Kinds
    // without a case below, such as TAR, stay this way.
    panel.compression = {};
    panel.spanning = {};
    panel.action.enabled = kind != KIND_NONE;
    // Entries already present mean a repeated call: the index is then the user's choice and the
    // stored action is not read again.
    if (panel.action.entries.empty()) {
        panel.action.entries = ActionTexts();
        panel.action.index = o.addAction >= 0 && o.addAction <= 3 ? o.addAction : 0;
    }
    auto notAvailable = [&panel] {
        panel.spanning.entries = {LoadText(590)};
        panel.spanning.index = 0;
    };
    switch (kind) {
    case KIND_LZH:
        panel.compression.entries = {LoadText(573)};
        panel.compression.index = 0;
        notAvailable();
        break;
    case KIND_ARJ:
        panel.compression.entries = SizeSpeedTexts();
        panel.compression.index = o.altCompression == 1 ? 1 : 0;
        panel.compression.enabled = true;
        panel.spanning.entries = Texts({576, 577});
        // Display only: the list stays disabled and its entry follows the drive, 1 for removable
        // media.
        panel.spanning.index = IsRemovableDrive(archiveName) ? 1 : 0;
        break;
    case KIND_ZIP:
        // SaveAddOptions makes the same test to pick the list it searches; the two must agree or
        // the level is not found.
        if (ZipSizeSpeedOnly(panel)) {
            panel.compression.entries = SizeSpeedTexts();
            panel.compression.index = o.altCompression == 1 ? 1 : 0;
        } else {
            panel.compression.entries = ZipCompressionTexts();
            // A stored value outside 0 to 4 selects entry 1; a stored 7 gives 1, while 0 stays 0.
            panel.compression.index = o.zipCompression >= 0 && o.zipCompression <= 4 ? o.zipCompression : 1;
        }
        panel.compression.enabled = true;
        if (SpanningPossible(panel, archiveName)) {
            panel.spanning.entries = SpanningTexts();
            panel.spanning.index = o.spanMode >= 0 && o.spanMode <= 6 ? o.spanMode : 0;
            // SaveAddOptions stores spanMode only when this is set.
            panel.spanning.enabled = true;
        } else if (panel.zipGeneration >= 2) {
            panel.spanning.entries = Texts({576, 577});
            panel.spanning.index = 0;
        } else {
            notAvailable();
        }
        break;
    default:
        break;
    }
}

// Choices are stored by looking up their text, since the entries differ between kinds. `kind` must
// be LZH, ARJ or ZIP; another one reaches InternalError after the directory, recurse and action
// settings are already written.
void SaveAddOptions(const AddOptionsPanel& panel, ArchiveKind kind) {
    OptionsRecord& o = Options();
    o.saveDirInfo = panel.saveDirInfo ? 1 : 0;
    o.recurse = panel.recurse ? 1 : 0;
    const int action = PositionOf(ActionTexts(), panel.action.text());
    if (action < 0) InternalError("addopt", __LINE__);
    o.addAction = static_cast<std::int16_t>(action);
    if (kind == KIND_LZH) return;
    if (kind == KIND_ARJ || (kind == KIND_ZIP && ZipSizeSpeedOnly(panel))) {
        const int level = PositionOf(SizeSpeedTexts(), panel.compression.text());
        // A text that is not in the list leaves the stored level as it was.
        if (level >= 0) o.altCompression = static_cast<std::int16_t>(level);
        return;
    }
    if (kind != KIND_ZIP) InternalError("addopt", __LINE__);
    const int level = PositionOf(ZipCompressionTexts(), panel.compression.text());
    if (level >= 0) o.zipCompression = static_cast<std::int16_t>(level);
    // A disabled list shows only a fixed state, so the user's earlier spanMode is kept for the
    // next archive that can span.
    if (panel.spanning.enabled) {
        const int span = PositionOf(SpanningTexts(), panel.spanning.text());
        if (span >= 0) o.spanMode = static_cast<std::int16_t>(span);
    }
}

// Action and span mode come from the settings, not the panel, so SaveAddOptions must run first.
// The panel supplies only zipGeneration.
bool CheckSpanningAction(const AddOptionsPanel& panel, std::string_view archiveName) {
    const OptionsRecord& o = Options();
    if (Open().kind != KIND_ZIP) return false;
    if (o.addAction != 1 && o.addAction != 3) return false;
    if (o.spanMode == 0) return false;
    // spanMode may be left over from an earlier archive, so a nonzero value alone does not refuse
    // the action.
    if (!SpanningPossible(panel, archiveName)) return false;
    ShowError(kHelpSpanWithFreshen, nullptr, kTextSpanWithFreshen);
    return true;
}

std::string ShowActionOnOk(int actionIndex) {
    if (actionIndex < 0 || actionIndex > 3) actionIndex = 0;
    // The four button texts are numbered consecutively in action order: Move, 2, loads 571.
    return LoadText(569 + actionIndex);
}

// Changes the setting only; a panel whose action list is already filled keeps its index.
void ResetAddAction() { Options().addAction = 0; }

}  // namespace orvane
