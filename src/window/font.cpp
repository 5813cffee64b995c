#include "window/font.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QPushButton>
#include <cmath>

#include "platform/intl.h"

namespace orvane {

QFont FontFromKeys(const ListFontKeys& keys) {
    QFont font = QApplication::font();
    if (!keys.face.empty()) font.setFamily(QString::fromStdString(keys.face));
    if (keys.weight >= 100 && keys.weight <= 900) font.setWeight(static_cast<QFont::Weight>(keys.weight));
    if (keys.size < 0) {
        font.setPixelSize(-keys.size);
    } else if (keys.size > 0) {
        // A cell height: the character height that gives it.
        font.setPixelSize(keys.size);
        const int cell = QFontMetrics(font).height();
        if (cell > keys.size) font.setPixelSize(std::max(1, keys.size * keys.size / cell));
    }
    return font;
}

ListFontKeys KeysFromFont(const QFont& font) {
    ListFontKeys keys;
    keys.stored = true;
    keys.face = font.family().toStdString();
    keys.weight = font.weight();
    int pixels = font.pixelSize();
    if (pixels <= 0) {
        const double dpi = QFontMetrics(font).fontDpi();
        pixels = static_cast<int>(std::lround(font.pointSizeF() * (dpi > 0 ? dpi : 96.0) / 72.0));
    }
    keys.size = -std::max(1, pixels);
    return keys;
}

QFont StatusFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

ListFont::ListFont() : metrics_(QApplication::font()) { apply(ListFontKeys{}); }

void ListFont::apply(const ListFontKeys& keys) {
    font_ = FontFromKeys(keys);
    metrics_ = QFontMetrics(font_);
    lineHeight_ = metrics_.height() + metrics_.leading();
    for (int c = 0; c < 128; ++c) ascii_[static_cast<std::size_t>(c)] = metrics_.horizontalAdvance(QChar(c));
    digitWidth_ = metrics_.horizontalAdvance('0');
    const QString dateSep = QString::fromStdString(Intl().dateSeparator);
    dateWidth_ = 6 * digitWidth_ + 2 * metrics_.horizontalAdvance(dateSep);
    timeWidth_ = 4 * digitWidth_ + metrics_.horizontalAdvance(':');
}

int ListFont::textWidth(std::string_view text) const {
    int width = 0;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u < 0x20) {
            const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            return metrics_.horizontalAdvance(s);
        }
        width += ascii_[u];
    }
    return width;
}

}  // namespace orvane
