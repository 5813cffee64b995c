#include "window/winmisc.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include "catalogue/fileid.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/texts.h"

namespace orvane {

Pens PensOf(const QPalette& palette) {
    Pens p;
    p.face = palette.color(QPalette::Button);
    p.frame = palette.color(QPalette::Shadow);
    p.highlight = palette.color(QPalette::Light);
    p.shadow = palette.color(QPalette::Dark);
    p.text = palette.color(QPalette::ButtonText);
    return p;
}

void PaintBarGround(QPainter& p, const QRect& r, const Pens& pens) {
    p.fillRect(r, pens.face);
    p.setPen(pens.frame);
    p.drawLine(r.left(), r.top(), r.right() + 1, r.top());
    p.setPen(pens.highlight);
    p.drawLine(r.left(), r.top() + 1, r.right() + 1, r.top() + 1);
}

QString FitCentred(const QFontMetrics& fm, int width, const QString& text) {
    if (fm.horizontalAdvance(text) <= width) return text;
    const QString lower = text.toLower();
    if (fm.horizontalAdvance(lower) <= width) return lower;
    return {};
}

QString FitLeft(const QFontMetrics& fm, int width, const QString& text) {
    if (fm.horizontalAdvance(text) <= width) return text;
    if (text.isEmpty()) return text;
    const QString lower = text.left(1) + text.mid(1).toLower();
    if (fm.horizontalAdvance(lower) <= width) return lower;
    return {};
}

QString DrawCentredText(QPainter& p, const QRect& r, const QString& text) {
    const QFontMetrics fm = p.fontMetrics();
    const QString shown = FitCentred(fm, r.width(), text);
    if (shown.isEmpty()) return shown;
    const int x = r.left() + (r.width() - fm.horizontalAdvance(shown)) / 2;
    p.drawText(x, r.top() + fm.ascent(), shown);
    return shown;
}

QString DrawLeftText(QPainter& p, const QRect& r, int indent, const QString& text) {
    const QFontMetrics fm = p.fontMetrics();
    const QString shown = FitLeft(fm, r.width() - indent, text);
    if (shown.isEmpty()) return shown;
    p.drawText(r.left() + indent, r.top() + fm.ascent(), shown);
    return shown;
}

QString FitPath(const QFontMetrics& fm, int width, const QString& path, bool ellipsisPrefix) {
    if (fm.horizontalAdvance(path) <= width) return path;
    QString p = path;
    if (p.size() > 1 && p.endsWith('/')) p.chop(1);
    const int slash = static_cast<int>(p.lastIndexOf('/'));
    QString last = slash >= 0 ? p.mid(slash + 1) : p;
    if (ellipsisPrefix) last = ".../" + last;
    if (fm.horizontalAdvance(last) <= width) return last;
    while (!last.isEmpty() && fm.horizontalAdvance(last + "...") > width) last.chop(1);
    return last + "...";
}

void FitPathToLabel(QLabel* label, const QString& path, bool ellipsisPrefix) {
    const int width = label->width() > 0 ? label->width() : label->minimumWidth();
    label->setText(FitPath(label->fontMetrics(), width, path, ellipsisPrefix));
    label->setToolTip(path);
}

std::string SizeText(std::uint64_t bytes, bool unknown) {
    if (unknown) return "?" + LoadText(525);
    if (bytes < 1024) return FormatNumber(bytes) + LoadText(525);
    return FormatNumber((bytes + 1023) / 1024) + LoadText(526);
}

QString DisplayName(std::string_view utf8) {
    const QString text = QString::fromStdString(EscapeControls(utf8));
    return Options().lowercaseNames ? text.toLower() : text;
}

}  // namespace orvane
