// The column header: a painted line of column titles between the toolbar
// and the list, at the positions where the list paints its columns. A press
// on a title sorts the list by that column.
#pragma once

#include <QWidget>
#include <functional>

#include "catalogue/list.h"

namespace orvane {

class ListFont;

// Column boundaries in pixels from the left edge of the header and the list.
struct ColumnLayout {
    int nameLeft = 1, nameRight = 0;
    int dateRight = 0, timeRight = 0, sizeRight = 0;
    int ratioRight = 0, packedRight = 0;   // meaningful only with showPacked
    int pathLeft = 0;
    int spacing = 0;                       // the width of a digit
    bool showPacked = false;
    bool icons = false;
};

// The widths a layout is computed from (kept by the list, measured in the
// list font).
struct ColumnWidths {
    int name = 0, date = 0, time = 0, size = 0, ratio = 0, packed = 0, digit = 0;
    int maxName = 0;   // the most the name column may take; 0: as wide as the widest name
};

ColumnLayout ComputeColumns(const ColumnWidths& widths, bool icons, bool showPacked);

// The cap on the name column in a list `listWidth` wide: what leaves room
// for the other columns and a start of the path, but never less than a
// name of a dozen digits. Longer names are cut short where they are drawn.
int NameColumnCap(const ColumnWidths& widths, bool icons, bool showPacked, int listWidth);

// The sort command of a press at x (41 left of the names, 14 name, 12 date
// or time, 13 size, 104 ratio, 103 packed size, 105 anything further right).
int SortCommandAt(const ColumnLayout& layout, int x);

class ColumnHeader final : public QWidget {
public:
    explicit ColumnHeader(QWidget* parent);

    // Recomputes the boundaries from the current widths and repaints.
    void layoutColumns(const ColumnWidths& widths, bool icons, bool showPacked);
    const ColumnLayout& columns() const { return layout_; }
    // Separator lines ([Orvane] "lines").
    void setLines(bool on) { lines_ = on; update(); }
    bool lines() const { return lines_; }

    // Called with the sort command of a press.
    std::function<void(int command)> onSort;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ColumnLayout layout_;
    bool lines_ = false;
};

}  // namespace orvane
