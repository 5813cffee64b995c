// Setup's "Meter" control: a bar with the percentage centred on it, the
// text drawn inverted over the filled part. Range 100 and position 50 when
// made; a range of 0 shows 0%.
#pragma once

#include <QWidget>

namespace orvane::setup {

class SetupMeter final : public QWidget {
public:
    explicit SetupMeter(QWidget* parent = nullptr);
    void setRange(unsigned range);
    unsigned range() const { return range_; }
    void setPosition(unsigned position);
    unsigned position() const { return position_; }
    // The percentage the control shows, as it computes it.
    unsigned percent() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    unsigned range_ = 100;
    unsigned position_ = 50;
};

}  // namespace orvane::setup
