#include "window/listview.h"

#include <QApplication>
#include <QIcon>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

#include "settings/settings.h"
#include "platform/intl.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/qt/dialogs.h"
#include "window/font.h"
#include "window/winmisc.h"

namespace orvane {
namespace {

constexpr int kIconSize = 16;
constexpr int kIconLeft = 2;

const QIcon& ClassIcon(FileClass c) {
    static const QIcon program(":/orvane/assoc-program.svg");
    static const QIcon document(":/orvane/assoc-document.svg");
    static const QIcon other(":/orvane/assoc-other.svg");
    switch (c) {
    case CLASS_PROGRAM: return program;
    case CLASS_DOCUMENT: return document;
    default: return other;
    }
}

QChar FirstChar(const ArchiveEntry& e) {
    const QString name = QString::fromUtf8(e.file_part().data(), static_cast<qsizetype>(e.file_part().size()));
    return name.isEmpty() ? QChar() : name.at(0).toCaseFolded();
}

}  // namespace

ArchiveListView::ArchiveListView(QWidget* parent, const ListFont& font) : QAbstractScrollArea(parent), font_(font) {
    setObjectName("archiveList");
    SetControlNumber(this, kControlList);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::StyledPanel);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
}

// ---- ListHost ------------------------------------------------------------

void ArchiveListView::clear() {
    count_ = 0;
    selected_.clear();
    caret_ = anchor_ = 0;
    held_.reset();
    if (redraw_) {
        updateScrollBar();
        viewport()->update();
    }
}

void ArchiveListView::setRedraw(bool on) {
    redraw_ = on;
    if (on) {
        updateScrollBar();
        viewport()->update();
    }
}

bool ArchiveListView::fill(std::size_t count) {
    try {
        selected_.assign(count, 0);
    } catch (const std::bad_alloc&) {
        selected_.clear();
        count_ = 0;
        return false;
    }
    count_ = count;
    caret_ = anchor_ = 0;
    held_.reset();
    verticalScrollBar()->setValue(0);
    if (redraw_) {
        updateScrollBar();
        viewport()->update();
    }
    return true;
}

bool ArchiveListView::isSelected(std::size_t position) const {
    return position < selected_.size() && selected_[position] != 0;
}

void ArchiveListView::select(std::size_t position, bool on) {
    if (position >= selected_.size()) return;
    selected_[position] = on ? 1 : 0;
    if (redraw_) viewport()->update();
}

int ArchiveListView::textWidth(std::string_view text) const { return font_.textWidth(text); }

int ArchiveListView::digitWidth() const { return font_.digitWidth(); }

void ArchiveListView::redraw() {
    updateScrollBar();
    viewport()->update();
}

// ---- The list ------------------------------------------------------------

std::size_t ArchiveListView::selectedCount() const {
    return static_cast<std::size_t>(std::count(selected_.begin(), selected_.end(), std::uint8_t{1}));
}

void ArchiveListView::selectAll(bool on) {
    std::fill(selected_.begin(), selected_.end(), on ? 1 : 0);
    viewport()->update();
    changed();
}

std::size_t ArchiveListView::caretIndex() const {
    if (count_ == 0) InternalError("listview", __LINE__);
    return std::min(caret_, count_ - 1);
}

void ArchiveListView::setCaret(std::size_t position) {
    if (position >= count_) return;
    caret_ = anchor_ = position;
    ensureVisible(position);
    viewport()->update();
}

int ArchiveListView::rowHeight() const {
    const int h = font_.lineHeight();
    return Options().assocIcons ? std::max(h, kIconSize) : std::max(h, 1);
}

int ArchiveListView::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

std::size_t ArchiveListView::firstVisible() const { return static_cast<std::size_t>(verticalScrollBar()->value()); }

std::optional<std::size_t> ArchiveListView::rowAt(int y) const {
    if (y < 0) return std::nullopt;
    const std::size_t row = firstVisible() + static_cast<std::size_t>(y / rowHeight());
    if (row >= count_) return std::nullopt;
    return row;
}

void ArchiveListView::ensureVisible(std::size_t position) {
    const std::size_t first = firstVisible();
    const auto rows = static_cast<std::size_t>(visibleRows());
    if (position < first)
        verticalScrollBar()->setValue(static_cast<int>(position));
    else if (position >= first + rows)
        verticalScrollBar()->setValue(static_cast<int>(position + 1 - rows));
}

void ArchiveListView::updateScrollBar() {
    const int rows = visibleRows();
    const int maximum = count_ > static_cast<std::size_t>(rows) ? static_cast<int>(count_) - rows : 0;
    verticalScrollBar()->setRange(0, maximum);
    verticalScrollBar()->setPageStep(rows);
}

void ArchiveListView::setColumns(const ColumnLayout& layout) {
    columns_ = layout;
    viewport()->update();
}

void ArchiveListView::fontChanged() {
    updateScrollBar();
    viewport()->update();
}

void ArchiveListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    // The cap on the name column follows the list's width.
    if (event->size().width() != event->oldSize().width() && onLayoutHeader) onLayoutHeader();
}

bool ArchiveListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int ArchiveListView::nameRoom() const { return std::max(0, columns_.nameRight - columns_.nameLeft - 2); }

QString ArchiveListView::fitName(const QString& name) const {
    // Measured as the list read measured the column: a name the column was
    // made for is never cut for a pixel of kerning.
    if (font_.textWidth(name.toStdString()) <= nameRoom()) return name;
    return font_.metrics().elidedText(name, Qt::ElideMiddle, nameRoom());
}

QString ArchiveListView::nameShown(std::size_t position) const { return fitName(lineTexts(position).name); }

QString ArchiveListView::toolTipAt(const QPoint& pos) const {
    if (pos.x() < columns_.nameLeft || pos.x() >= columns_.nameRight) return {};
    const std::optional<std::size_t> row = rowAt(pos.y());
    if (!row) return {};
    // Only a name cut short needs its whole self shown.
    const QString name = lineTexts(*row).name;
    return nameShown(*row) == name ? QString() : name;
}

void ArchiveListView::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Painting --------------------------------------------------------------

ArchiveListView::LineTexts ArchiveListView::lineTexts(std::size_t position) const {
    const ArchiveEntry& e = EntryAt(position);
    LineTexts t;
    t.name = DisplayName(e.file_part());
    if (e.encrypted) t.name += '+';
    t.date = QString::fromStdString(FormatDosDate(e.date_time));
    t.time = QString::fromStdString(FormatDosTime(e.date_time));
    const bool unknown = e.size == kUnknownSize;
    t.size = unknown ? QString("?") : QString::fromStdString(FormatNumber(e.size));
    if (columns_.showPacked) {
        t.ratio = unknown ? QString("?") : QString::number(e.ratio) + "%";
        t.packed = QString::fromStdString(FormatNumber(e.packed_size));
    }
    if (e.name_offset > 0) t.path = DisplayName(e.dir_part());
    return t;
}

void ArchiveListView::drawLine(QPainter& p, std::size_t position, int top, bool selected) const {
    const ArchiveEntry& e = EntryAt(position);
    if (e.path.empty()) InternalError("listview", __LINE__);
    const int h = rowHeight();
    const QFontMetrics& fm = font_.metrics();
    const int textTop = top + (h - font_.lineHeight()) / 2;
    const int baseline = textTop + fm.ascent();
    const ColumnLayout& c = columns_;
    const LineTexts t = lineTexts(position);

    if (Options().assocIcons) {
        const QRect icon(kIconLeft, top + (h - kIconSize) / 2, kIconSize, kIconSize);
        ClassIcon(e.file_class).paint(&p, icon, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
    }
    p.drawText(c.nameLeft + 1, baseline, fitName(t.name));
    DrawCentredText(p, QRect(c.nameRight, textTop, c.dateRight - c.nameRight, fm.height()), t.date);
    DrawCentredText(p, QRect(c.dateRight, textTop, c.timeRight - c.dateRight, fm.height()), t.time);
    const int half = c.spacing / 2;
    auto right = [&](int edge, const QString& s) { p.drawText(edge - half - fm.horizontalAdvance(s), baseline, s); };
    right(c.sizeRight, t.size);
    if (c.showPacked) {
        right(c.ratioRight, t.ratio);
        right(c.packedRight, t.packed);
    }
    if (!t.path.isEmpty()) p.drawText(c.pathLeft + 3, baseline, t.path);
}

void ArchiveListView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setFont(font_.font());
    const QPalette& pal = palette();
    const int h = rowHeight();
    const int w = viewport()->width();
    p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    if (count_ == 0) {
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = QRect(0, 0, w, h);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
        return;
    }
    const std::size_t first = firstVisible();
    const std::size_t last = std::min(count_, first + static_cast<std::size_t>(viewport()->height() / h + 2));
    for (std::size_t i = first; i < last; ++i) {
        const int top = static_cast<int>(i - first) * h;
        const bool sel = isSelected(i);
        const QRect line(0, top, w, h);
        p.fillRect(line, pal.color(sel ? QPalette::Highlight : QPalette::Base));
        p.setPen(pal.color(sel ? QPalette::HighlightedText : QPalette::Text));
        drawLine(p, i, top, sel);
        if (hasFocus() && i == caret_) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = line;
            focus.backgroundColor = pal.color(sel ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
    p.end();
    if (onPainted) onPainted();
}

// ---- Selection gestures ------------------------------------------------------

void ArchiveListView::changed() {
    viewport()->update();
    if (onSelectionChanged) onSelectionChanged();
}

void ArchiveListView::selectRange(std::size_t from, std::size_t to, bool keepOthers) {
    if (!keepOthers) std::fill(selected_.begin(), selected_.end(), 0);
    if (from > to) std::swap(from, to);
    for (std::size_t i = from; i <= to && i < count_; ++i) selected_[i] = 1;
}

void ArchiveListView::press(std::size_t row, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (shift) {
        selectRange(anchor_ < count_ ? anchor_ : row, row, ctrl);
        caret_ = row;
    } else if (ctrl) {
        selected_[row] = selected_[row] ? 0 : 1;
        caret_ = anchor_ = row;
    } else {
        std::fill(selected_.begin(), selected_.end(), 0);
        selected_[row] = 1;
        caret_ = anchor_ = row;
    }
    changed();
}

void ArchiveListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const std::optional<std::size_t> row = rowAt(static_cast<int>(event->position().y()));
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->button() == Qt::RightButton) {
        if (Options().rightPopup) {
            if (onPopupMenu) onPopupMenu(event->globalPosition().toPoint());
            return;
        }
        // Without the popup the right button toggles the item, as a
        // Ctrl+click does, and leaves the rest of the selection alone.
        if (row) press(*row, mods | Qt::ControlModifier);
        return;
    }
    if (event->button() != Qt::LeftButton || !row) return;
    pressPos_ = event->position().toPoint();
    dragged_ = false;
    if (isSelected(*row) && selectedCount() > 0 && !(mods & Qt::ShiftModifier)) {
        // Perhaps the start of dragging the whole selection away: the press
        // takes effect only if the button comes up without a drag.
        held_ = HeldPress{*row, mods, pressPos_};
        selecting_ = false;
        return;
    }
    press(*row, mods);
    selecting_ = true;
}

void ArchiveListView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint pos = event->position().toPoint();
    if (!dragged_ && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance() && onDragMembers) {
        dragged_ = true;
        if (onDragMembers()) {
            held_.reset();
            selecting_ = false;
            return;
        }
    }
    if (held_ || !selecting_) return;
    // Without a drag out, moving with the button down extends the selection
    // from the anchor, as in any list.
    const int y = std::clamp(static_cast<int>(event->position().y()), 0, std::max(0, viewport()->height() - 1));
    if (const std::optional<std::size_t> row = rowAt(y)) {
        if (*row != caret_) {
            selectRange(anchor_, *row, event->modifiers() & Qt::ControlModifier);
            caret_ = *row;
            ensureVisible(*row);
            changed();
        }
    }
}

void ArchiveListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && held_) {
        const HeldPress h = *held_;
        held_.reset();
        if (!dragged_ && h.row < count_) press(h.row, h.mods);
    }
    selecting_ = false;
}

void ArchiveListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<std::size_t> row = rowAt(static_cast<int>(event->position().y()));
    if (!row) return;
    caret_ = *row;
    if (onOpenMember) onOpenMember(caretIndex());
}

void ArchiveListView::moveCaret(std::size_t to, Qt::KeyboardModifiers mods) {
    if (count_ == 0) return;
    to = std::min(to, count_ - 1);
    if (mods & Qt::ShiftModifier) {
        selectRange(anchor_, to, mods & Qt::ControlModifier);
        caret_ = to;
    } else if (mods & Qt::ControlModifier) {
        caret_ = to;   // the focus moves, the selection stays
    } else {
        std::fill(selected_.begin(), selected_.end(), 0);
        selected_[to] = 1;
        caret_ = anchor_ = to;
    }
    ensureVisible(caret_);
    changed();
}

void ArchiveListView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const int key = event->key();
    if (ctrl && (key == Qt::Key_Backslash || key == Qt::Key_AsciiCircum)) {
        selectAll(false);
        return;
    }
    if (ctrl && (key == Qt::Key_Slash || key == Qt::Key_NumberSign)) {
        selectAll(true);
        return;
    }
    if (count_ == 0) {
        event->ignore();
        return;
    }
    const std::size_t rows = static_cast<std::size_t>(visibleRows());
    switch (key) {
    case Qt::Key_Up: moveCaret(caret_ > 0 ? caret_ - 1 : 0, mods); return;
    case Qt::Key_Down: moveCaret(caret_ + 1, mods); return;
    case Qt::Key_PageUp: moveCaret(caret_ > rows ? caret_ - rows : 0, mods); return;
    case Qt::Key_PageDown: moveCaret(caret_ + rows, mods); return;
    case Qt::Key_Home: moveCaret(0, mods); return;
    case Qt::Key_End: moveCaret(count_ - 1, mods); return;
    case Qt::Key_Space:
        press(caretIndex(), mods);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (opening_) return;
        opening_ = true;
        if (onOpenMember) onOpenMember(caretIndex());
        opening_ = false;
        return;
    default:
        break;
    }
    // Type-ahead: the next item whose name starts with the character.
    const QString text = event->text();
    if (!ctrl && !(mods & Qt::AltModifier) && text.size() == 1 && text.at(0).isPrint()) {
        const QChar wanted = text.at(0).toCaseFolded();
        for (std::size_t step = 1; step <= count_; ++step) {
            const std::size_t i = (caret_ + step) % count_;
            if (FirstChar(EntryAt(i)) == wanted) {
                moveCaret(i, Qt::NoModifier);
                return;
            }
        }
        return;
    }
    event->ignore();
}

void ArchiveListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ArchiveListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace orvane
