// The archive list: one painted line per entry of the open archive in
// display order, in the columns of the column header, with the selection
// gestures of a multiple-selection list (extended selection with Shift and
// Ctrl, the held-back press on a selection that may become a drag, the right
// button as a popup menu or a Ctrl+click). It is the catalogue's list box
// (ListHost): the catalogue fills it, asks it for the selection and measures
// text with its font.
#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "catalogue/list.h"
#include "window/header.h"

namespace orvane {

class ListFont;

inline constexpr int kControlList = 9999;

class ArchiveListView final : public QAbstractScrollArea, public ListHost {
public:
    ArchiveListView(QWidget* parent, const ListFont& font);

    // ---- ListHost ----
    void clear() override;
    void setRedraw(bool on) override;
    bool fill(std::size_t count) override;
    bool isSelected(std::size_t position) const override;
    void select(std::size_t position, bool on) override;
    int textWidth(std::string_view text) const override;
    int digitWidth() const override;
    int firstButtonWidth() const override { return firstButtonWidthOf ? firstButtonWidthOf() : 0; }
    void redraw() override;
    void refreshToolbar() override {
        if (onRefreshToolbar) onRefreshToolbar();
    }
    void layoutHeader() override {
        if (onLayoutHeader) onLayoutHeader();
    }
    void setTitle() override {
        if (onSetTitle) onSetTitle();
    }
    void setCheckOutButton(int command) override {
        if (onCheckOutButton) onCheckOutButton(command);
    }

    // ---- The list ----
    std::size_t count() const { return count_; }
    std::size_t selectedCount() const;
    void selectAll(bool on);
    // The display position of the item with the focus rectangle; an
    // internal error when the list is empty.
    std::size_t caretIndex() const;
    void setCaret(std::size_t position);
    // The line height: the font's, at least 16 pixels with icons.
    int rowHeight() const;
    // The display position at a point of the viewport, or nullopt.
    std::optional<std::size_t> rowAt(int y) const;
    std::size_t firstVisible() const;
    void ensureVisible(std::size_t position);
    // The columns shown (from the header).
    void setColumns(const ColumnLayout& layout);
    const ColumnLayout& columns() const { return columns_; }
    // The texts a line shows, column by column (as painted).
    struct LineTexts {
        QString name, date, time, size, ratio, packed, path;
    };
    LineTexts lineTexts(std::size_t position) const;
    // The name as drawn: cut short in the middle when the name column is too
    // narrow for it (the column is capped so that the others stay in view).
    QString nameShown(std::size_t position) const;
    // The tooltip at a point of the viewport: the whole name over a name
    // cut short, else empty.
    QString toolTipAt(const QPoint& pos) const;
    // Call after the font or the display options changed.
    void fontChanged();

    // ---- What the window supplies ----
    std::function<void()> onSelectionChanged;
    std::function<void(std::size_t)> onOpenMember;
    std::function<void(const QPoint& globalPos)> onPopupMenu;
    std::function<bool()> onDragMembers;   // true when a drag out took place
    std::function<void()> onRefreshToolbar, onLayoutHeader, onSetTitle;
    std::function<void(int)> onCheckOutButton;
    std::function<int()> firstButtonWidthOf;
    std::function<void()> onPainted;   // after each paint that showed entries

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollBar();
    int visibleRows() const;
    // A press as the list box takes it: plain selects one item, Ctrl
    // toggles, Shift selects the range from the anchor.
    void press(std::size_t row, Qt::KeyboardModifiers mods);
    void selectRange(std::size_t from, std::size_t to, bool keepOthers);
    void moveCaret(std::size_t to, Qt::KeyboardModifiers mods);
    void changed();
    void drawLine(QPainter& p, std::size_t position, int top, bool selected) const;
    int nameRoom() const;
    QString fitName(const QString& name) const;

    const ListFont& font_;
    ColumnLayout columns_;
    std::size_t count_ = 0;
    std::vector<std::uint8_t> selected_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    bool redraw_ = true;

    // A press on a selected item, held back until it is known whether it
    // starts a drag.
    struct HeldPress {
        std::size_t row;
        Qt::KeyboardModifiers mods;
        QPoint pos;
    };
    std::optional<HeldPress> held_;
    bool selecting_ = false;     // the left button is down after a press on the list
    QPoint pressPos_;
    bool dragged_ = false;
    bool opening_ = false;       // guards the Enter key against re-entry
};

}  // namespace orvane
