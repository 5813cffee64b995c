#include "window/stat.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "window/font.h"
#include "window/winmisc.h"

namespace orvane {
namespace {

constexpr int kGap = 4;
constexpr int kPanelTop = 4;
constexpr int kLight = 13;
constexpr int kMeterShift = 10;

std::string Plural(std::size_t n) { return n == 1 ? "" : "s"; }

QString Cut(const std::string& text) {
    QString s = QString::fromStdString(text);
    if (s.size() > static_cast<qsizetype>(kStatusTextLimit)) s.truncate(static_cast<qsizetype>(kStatusTextLimit));
    return s;
}

void SunkenFrame(QPainter& p, const QRect& r, const Pens& pens) {
    p.setPen(pens.shadow);
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.setPen(pens.highlight);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

}  // namespace

CountTexts MakeCountTexts(const SelectionSummary& s) {
    CountTexts t;
    if (!s.archiveOpen) {
        t.left = LoadText(430);
        return t;
    }
    t.left = "Selected " + std::to_string(s.selected) + " file" + Plural(s.selected) + ", " +
             SizeText(s.selectedBytes, s.selectedUnknown);
    t.right = "Total " + std::to_string(s.total) + " file" + Plural(s.total) + ", " +
              SizeText(s.totalBytes, s.totalUnknown);
    return t;
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName("statusBar");
    setFont(StatusFont());
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QFontMetrics fm(font());
    textHeight_ = fm.height();
    indent_ = fm.maxWidth() / 2;
    meter_ = new Meter(this);
    meter_->hide();
}

int StatusBar::barHeight() const { return textHeight_ + 9; }

QSize StatusBar::sizeHint() const { return {400, barHeight()}; }

void StatusBar::setStatusText(const std::string& left, const std::string& right) {
    const QString l = Cut(left), r = Cut(right);
    if (l == left_ && r == right_) return;
    left_ = l;
    right_ = r;
    update();
}

bool StatusBar::twoPanels() const { return !right_.isEmpty() || meterShown_; }

QRect StatusBar::panelRect(int left, int right) const {
    return QRect(QPoint(left, kPanelTop), QPoint(right, kPanelTop + textHeight_ + 2));
}

QRect StatusBar::leftPanel() const {
    const int w = width() - kLightsWidth;
    if (!twoPanels()) return panelRect(kGap, w - kGap);
    const int panel = (w - 3 * kGap) / 2;
    return panelRect(kGap, kGap + panel + (meterShown_ ? kMeterShift : 0));
}

QRect StatusBar::rightPanel() const {
    const int w = width() - kLightsWidth;
    const int panel = (w - 3 * kGap) / 2;
    const int left = leftPanel().right() + kGap;
    return panelRect(left, left + panel - (meterShown_ ? kMeterShift : 0));
}

void StatusBar::placeMeter() {
    // From the right panel as it is without the meter.
    const int w = width() - kLightsWidth;
    const int panel = (w - 3 * kGap) / 2;
    const QRect r = panelRect(kGap + panel + kGap, kGap + panel + kGap + panel);
    meter_->setGeometry(r.left() + 11, r.top() + 1, std::max(1, r.right() - r.left() - 12),
                        std::max(1, r.bottom() - r.top() - 2));
}

void StatusBar::showMeter(bool on) {
    if (on == meterShown_) return;
    meterShown_ = on;
    if (on) {
        placeMeter();
        meter_->show();
    } else {
        meter_->hide();
    }
    update();
}

void StatusBar::resizeEvent(QResizeEvent*) {
    if (meterShown_) placeMeter();
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    const Pens pens = PensOf(palette());
    const int w = width(), h = height();
    PaintBarGround(p, rect(), pens);

    const QRect left = leftPanel();
    const QRect textLeft(left.left(), left.top() + 1, left.width(), textHeight_);
    p.setPen(pens.text);
    if (twoPanels()) {
        if (meterShown_)
            DrawLeftText(p, textLeft, indent_, left_);
        else
            DrawCentredText(p, textLeft, left_);
        SunkenFrame(p, left, pens);
        if (!meterShown_) {
            const QRect right = rightPanel();
            p.setPen(pens.text);
            DrawCentredText(p, QRect(right.left(), right.top() + 1, right.width(), textHeight_), right_);
            SunkenFrame(p, right, pens);
        }
    } else {
        DrawLeftText(p, textLeft, indent_, left_);
        SunkenFrame(p, left, pens);
    }

    // The lights: green and dark grey when idle, dark grey and red when busy.
    const bool busy = Services().busy;
    const int y = (h - kLight) / 2 + 1;
    const QIcon first(busy ? ":/orvane/light-dgray.svg" : ":/orvane/light-green.svg");
    const QIcon second(busy ? ":/orvane/light-red.svg" : ":/orvane/light-dgray.svg");
    first.paint(&p, QRect(w - kLightsWidth, y, kLight, kLight));
    second.paint(&p, QRect(w - 15, y, kLight, kLight));
}

void StatusBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (window() != QApplication::activeWindow() && QApplication::activeWindow() != nullptr) return;
    const bool lights = event->position().x() > width() - kLightsWidth;
    if (lights) {
        if (onLights) onLights();
    } else if (onPanels) {
        onPanels();
    }
}

}  // namespace orvane
