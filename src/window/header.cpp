#include "window/header.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/texts.h"
#include "window/font.h"
#include "window/winmisc.h"

namespace orvane {
namespace {

constexpr int kTextName = 423, kTextDate = 424, kTextTime = 425, kTextSize = 426, kTextPath = 427,
              kTextRatio = 428, kTextPacked = 429;
constexpr int kTitleTop = 3;

QString Title(int number) { return QString::fromStdString(LoadText(number)); }

}  // namespace

ColumnLayout ComputeColumns(const ColumnWidths& w, bool icons, bool showPacked) {
    ColumnLayout c;
    c.icons = icons;
    c.showPacked = showPacked;
    c.spacing = w.digit;
    c.nameLeft = icons ? 20 : 1;
    const int name = w.maxName > 0 ? std::min(w.name, w.maxName) : w.name;
    c.nameRight = c.nameLeft + name + 4;
    c.dateRight = c.nameRight + w.date + c.spacing;
    c.timeRight = c.dateRight + w.time + c.spacing;
    c.sizeRight = c.timeRight + c.spacing + w.size;
    if (showPacked) {
        c.ratioRight = c.sizeRight + w.ratio + c.spacing;
        c.packedRight = c.ratioRight + c.spacing + w.packed;
        c.pathLeft = c.packedRight;
    } else {
        c.ratioRight = c.packedRight = c.sizeRight;
        c.pathLeft = c.sizeRight;
    }
    return c;
}

int NameColumnCap(const ColumnWidths& w, bool icons, bool showPacked, int listWidth) {
    ColumnWidths others = w;
    others.name = 0;
    others.maxName = 0;
    const ColumnLayout without = ComputeColumns(others, icons, showPacked);
    const int pathRoom = 8 * w.digit;
    return std::max(12 * w.digit, listWidth - without.pathLeft - pathRoom);
}

int SortCommandAt(const ColumnLayout& c, int x) {
    if (x < c.nameLeft) return 41;
    if (x < c.nameRight) return 14;
    if (x < c.timeRight) return 12;
    if (x < c.sizeRight) return 13;
    if (c.showPacked) {
        if (x < c.ratioRight) return 104;
        if (x < c.packedRight) return 103;
    }
    return 105;
}

ColumnHeader::ColumnHeader(QWidget* parent) : QWidget(parent) {
    setObjectName("columnHeader");
    setFont(StatusFont());
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize ColumnHeader::sizeHint() const { return {100, QFontMetrics(StatusFont()).height() + 5}; }

void ColumnHeader::layoutColumns(const ColumnWidths& widths, bool icons, bool showPacked) {
    layout_ = ComputeColumns(widths, icons, showPacked);
    update();
}

void ColumnHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Pens pens = PensOf(palette());
    const int w = width(), h = height();
    PaintBarGround(p, rect(), pens);

    const ColumnLayout& c = layout_;
    struct Column {
        int left, right;
        int title;
    };
    std::vector<Column> columns = {{c.nameLeft, c.nameRight, kTextName},
                                   {c.nameRight, c.dateRight, kTextDate},
                                   {c.dateRight, c.timeRight, kTextTime},
                                   {c.timeRight, c.sizeRight, kTextSize}};
    if (c.showPacked) {
        columns.push_back({c.sizeRight, c.ratioRight, kTextRatio});
        columns.push_back({c.ratioRight, c.packedRight, kTextPacked});
    }
    if (lines_) {
        for (const Column& col : columns) {
            p.setPen(pens.highlight);
            p.drawLine(col.left, 1, col.left, h);
            p.setPen(pens.frame);
            p.drawLine(col.right - 1, 1, col.right - 1, h);
        }
    }

    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics fm(font());
    const int textTop = kTitleTop;
    const int textHeight = fm.height();
    for (const Column& col : columns) {
        if (col.title == kTextPacked) continue;
        DrawCentredText(p, QRect(col.left, textTop, col.right - col.left, textHeight), Title(col.title));
    }
    if (c.showPacked) {
        const QString packed = Title(kTextPacked);
        const int half = c.spacing / 2;
        if (c.ratioRight < w - half) {
            if (lines_) {
                DrawCentredText(p, QRect(c.ratioRight, textTop, c.packedRight - c.ratioRight, textHeight), packed);
            } else {
                const int right = c.packedRight - half;
                const int width = fm.horizontalAdvance(packed);
                if (width <= right - c.ratioRight) p.drawText(right - width, textTop + fm.ascent(), packed);
            }
        }
    }
    const QString path = Title(kTextPath);
    if (fm.horizontalAdvance(path) <= w - c.pathLeft) p.drawText(c.pathLeft, textTop + fm.ascent(), path);
}

void ColumnHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int command = SortCommandAt(layout_, static_cast<int>(event->position().x()));
    if (onSort) onSort(command);
}

}  // namespace orvane
