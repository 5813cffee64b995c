#include "setup/qt/meter.h"

#include <QPainter>
#include <QPalette>

namespace orvane::setup {

SetupMeter::SetupMeter(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void SetupMeter::setRange(unsigned range) {
    range_ = range;
    repaint();
}

void SetupMeter::setPosition(unsigned position) {
    // Painted at once, but only when what it shows changes: the copy moves
    // the position every 10 KB, thousands of times for a large file, and the
    // bar and its text change a hundred times at most.
    const unsigned before = percent();
    position_ = position;
    if (percent() != before) repaint();
}

unsigned SetupMeter::percent() const {
    if (range_ == 0) return 0;
    // A position past the range (the last update rounds up) shows full.
    const unsigned long long p = static_cast<unsigned long long>(position_) * 100 / range_;
    return p > 100 ? 100u : static_cast<unsigned>(p);
}

QSize SetupMeter::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(QStringLiteral("100%")) * 6, fm.height() + 8};
}

void SetupMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    const int filled = static_cast<int>(static_cast<long long>(all.width()) * percent() / 100);
    const QPalette& pal = palette();
    const QString text = QStringLiteral("%1%").arg(percent());
    const QRect done(all.left(), all.top(), filled, all.height());
    const QRect rest(all.left() + filled, all.top(), all.width() - filled, all.height());
    // Two passes, each clipped to its part, so the one centred text is
    // inverted exactly where the bar has reached.
    painter.save();
    painter.setClipRect(done);
    painter.fillRect(done, pal.color(QPalette::Highlight));
    painter.setPen(pal.color(QPalette::HighlightedText));
    painter.drawText(all, Qt::AlignCenter, text);
    painter.restore();
    painter.setClipRect(rest);
    painter.fillRect(rest, pal.color(QPalette::HighlightedText));
    painter.setPen(pal.color(QPalette::Highlight));
    painter.drawText(all, Qt::AlignCenter, text);
}

}  // namespace orvane::setup
