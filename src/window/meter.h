// The progress meter: a bar filled from the left with a centred percentage
// whose colours invert over the filled part. It lives hidden in the status
// bar and is shown there during operations longer than a second.
//
// Range and position are kept whole (64-bit): nothing wraps, and a position
// beyond the range is not clipped (the text then exceeds 100%).
#pragma once

#include <QWidget>
#include <cstdint>

namespace orvane {

inline constexpr int kControlMeter = 92;

class Meter final : public QWidget {
public:
    explicit Meter(QWidget* parent = nullptr);

    void setRange(std::uint64_t range);
    void setPosition(std::uint64_t position);
    std::uint64_t range() const { return range_; }
    std::uint64_t position() const { return position_; }

    // What the meter shows: the percentage text and the filled width for a
    // control of this width (a range of 0 counts as range 1 at position 0).
    QString percentText() const;
    int filledWidth(int controlWidth) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::uint64_t range_ = 100;
    std::uint64_t position_ = 50;
};

}  // namespace orvane
