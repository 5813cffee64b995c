// The list font: made from the stored font keys, measured for the list and
// the column header, and chosen with the font dialog (command 19).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <array>
#include <string_view>

#include "settings/settings.h"
#include "platform/dialog_numbers.h"
#include "platform/ui.h"

namespace orvane {

inline constexpr int kFontHelpTopic = 38;
inline constexpr int kControlFontHelp = 1038;

// The font dialog's state: the keys shown first, and the keys chosen.
struct FontDialogState : DialogState {
    ListFontKeys keys;
};

// Keys to font and back. "Size" is a height in pixels: negative is the
// character height, positive the cell height, 0 the application font's size.
QFont FontFromKeys(const ListFontKeys& keys);
ListFontKeys KeysFromFont(const QFont& font);

// The status bar's font: the application font at 8 points. The column
// header and the meter use it too.
QFont StatusFont();

class ListFont {
public:
    ListFont();
    // (Re)creates the font from the keys and measures it.
    void apply(const ListFontKeys& keys);
    const QFont& font() const { return font_; }
    const QFontMetrics& metrics() const { return metrics_; }

    int lineHeight() const { return lineHeight_; }
    int digitWidth() const { return digitWidth_; }
    int dateWidth() const { return dateWidth_; }
    int timeWidth() const { return timeWidth_; }
    // Text width in this font. Plain ASCII text is summed from cached
    // character widths (a read measures every member name).
    int textWidth(std::string_view text) const;

private:
    QFont font_;
    QFontMetrics metrics_;
    int lineHeight_ = 0, digitWidth_ = 0, dateWidth_ = 0, timeWidth_ = 0;
    std::array<int, 128> ascii_{};
};

}  // namespace orvane
