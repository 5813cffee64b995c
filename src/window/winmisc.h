// Small pieces of the window shared by its parts: the desktop colours the
// painted controls use, the text-fitting rules, fitting a path to a label,
// and the status bar's size text.
#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string_view>

class QPainter;
class QLabel;
class QFontMetrics;

namespace orvane {

// The colours of the painted controls, from the desktop's palette: the
// button face, the window frame (top edges), and the highlight and shadow
// of the sunken frames.
struct Pens {
    QColor face, frame, highlight, shadow, text;
};
Pens PensOf(const QPalette& palette);
// The ground of the column header and the status bar, which sit flush under
// other controls: the face colour with the frame line and then a highlight
// line along the top two rows.
void PaintBarGround(QPainter& p, const QRect& r, const Pens& pens);

// Centred text: when it is wider than the rectangle it is tried in lower
// case, and when it is still wider it is left out. Returns what was drawn
// (empty when nothing was).
QString DrawCentredText(QPainter& p, const QRect& r, const QString& text);
// Left-aligned text at r.left() + indent: when wider than the rectangle less
// the indent, every character but the first is lower-cased; when still
// wider, it is left out.
QString DrawLeftText(QPainter& p, const QRect& r, int indent, const QString& text);
// The same decisions without drawing (tests and layout).
QString FitCentred(const QFontMetrics& fm, int width, const QString& text);
QString FitLeft(const QFontMetrics& fm, int width, const QString& text);

// A path in a label of a given width: when it does not fit, a final "/" is
// dropped and only the last component is kept ("…/" in front when asked);
// when even that does not fit, characters are taken off its end until it
// fits with a final "...".
QString FitPath(const QFontMetrics& fm, int width, const QString& path, bool ellipsisPrefix);
void FitPathToLabel(QLabel* label, const QString& path, bool ellipsisPrefix);

// "?" followed by " bytes" for an unknown size; below 1024 the grouped number
// and " bytes"; otherwise whole kilobytes, rounded up, and "KB".
std::string SizeText(std::uint64_t bytes, bool unknown);

// Lower-cases for display when "L&owercase File Names" is on.
QString DisplayName(std::string_view utf8);

}  // namespace orvane
