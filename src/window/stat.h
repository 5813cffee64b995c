// The status bar: two texts in sunken panels (the selection and the archive
// totals, or what an operation is doing), the busy lights at the right end
// and, during long operations, the progress meter in place of the right
// panel.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "window/meter.h"

namespace orvane {

inline constexpr std::size_t kStatusTextLimit = 261;

// The default texts: 430 with no archive; otherwise "Selected %u file%s, %s"
// and "Total %u file%s, %s" with the size texts.
struct CountTexts {
    std::string left, right;
};
struct SelectionSummary {
    bool archiveOpen = false;
    std::size_t selected = 0, total = 0;
    std::uint64_t selectedBytes = 0, totalBytes = 0;
    bool selectedUnknown = false, totalUnknown = false;   // a size the container does not record
};
CountTexts MakeCountTexts(const SelectionSummary& s);

class StatusBar final : public QWidget {
public:
    explicit StatusBar(QWidget* parent);

    // Both texts at once, each cut to 261 characters.
    void setStatusText(const std::string& left, const std::string& right);
    const QString& leftText() const { return left_; }
    const QString& rightText() const { return right_; }

    // The meter over the right panel; no-op when already in that state.
    void showMeter(bool on);
    bool meterShown() const { return meterShown_; }
    Meter* meter() const { return meter_; }

    // The geometry the painting uses (tests look at it).
    int barHeight() const;
    QRect leftPanel() const;
    QRect rightPanel() const;
    bool twoPanels() const;
    static constexpr int kLightsWidth = 30;

    // A press on the lights (information) and elsewhere (the archive
    // information); the window decides what each does.
    std::function<void()> onLights;
    std::function<void()> onPanels;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, barHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMeter();
    QRect panelRect(int left, int right) const;

    QString left_, right_;
    Meter* meter_;
    bool meterShown_ = false;
    int textHeight_ = 0;
    int indent_ = 0;
};

}  // namespace orvane
