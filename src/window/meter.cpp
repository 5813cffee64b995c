#include "window/meter.h"

#include <QPainter>

#include "platform/qt/dialogs.h"
#include "window/font.h"

namespace orvane {
namespace {

// position × factor ÷ range without overflow for any 64-bit values.
std::uint64_t Scale(std::uint64_t position, std::uint64_t factor, std::uint64_t range) {
    __extension__ using Wide = unsigned __int128;
    return static_cast<std::uint64_t>(static_cast<Wide>(position) * factor / range);
}

}  // namespace

Meter::Meter(QWidget* parent) : QWidget(parent) {
    setObjectName("meter");
    SetControlNumber(this, kControlMeter);
    setFont(StatusFont());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Meter::setRange(std::uint64_t range) {
    range_ = range;
    repaint();
}

void Meter::setPosition(std::uint64_t position) {
    position_ = position;
    repaint();
}

QString Meter::percentText() const {
    if (range_ == 0) return "0%";
    return QString::number(Scale(position_, 100, range_)) + "%";
}

int Meter::filledWidth(int controlWidth) const {
    if (range_ == 0 || controlWidth <= 0) return 0;
    const std::uint64_t filled = Scale(position_, static_cast<std::uint64_t>(controlWidth), range_);
    return filled >= static_cast<std::uint64_t>(controlWidth) ? controlWidth : static_cast<int>(filled);
}

void Meter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const QString text = percentText();
    const QFontMetrics fm(font());
    const int w = width(), h = height();
    const int fill = filledWidth(w);
    const int textX = (w - fm.horizontalAdvance(text)) / 2;
    const int textY = (h - fm.height()) / 2 + fm.ascent();
    const QPalette& pal = palette();

    // The filled part: highlight background, highlight text, clipped to it;
    // the rest with the two colours exchanged.
    const QRect filled(0, 0, fill, h);
    const QRect rest(fill, 0, w - fill, h);
    p.save();
    p.setClipRect(filled);
    p.fillRect(filled, pal.color(QPalette::Highlight));
    p.setPen(pal.color(QPalette::HighlightedText));
    p.drawText(textX, textY, text);
    p.restore();
    p.setClipRect(rest);
    p.fillRect(rest, pal.color(QPalette::HighlightedText));
    p.setPen(pal.color(QPalette::Highlight));
    p.drawText(textX, textY, text);
}

}  // namespace orvane
