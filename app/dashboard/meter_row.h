#pragma once

#include <QWidget>
#include <vector>

#include "core/dashboard/meters.h"

class QLabel;

namespace tarnwick {

// The bar of one meter: a capsule track, a fill as long as the stress, and ticks at the warning
// and critical marks.
class MeterBar : public QWidget {
    Q_OBJECT
public:
    explicit MeterBar(QWidget* parent = nullptr);
    void setMeter(const Meter& meter);
    QSize sizeHint() const override { return {160, 11}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Meter meter_;
};

// One meter: its title and value (with a trend arrow when it moved against a minute ago) over
// its bar. The note is its help text; a screen reader hears the title and the value.
class MeterView : public QWidget {
    Q_OBJECT
public:
    explicit MeterView(QWidget* parent = nullptr);
    void setMeter(const Meter& meter);

    QString value() const;
    // "worse", "better" or "" for no arrow.
    QString arrow() const;

private:
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* arrow_ = nullptr;
    MeterBar* bar_ = nullptr;
    TrendArrow shownArrow_ = TrendArrow::none;
};

// The four meters, side by side where the column is wide enough, else two by two or one under
// another.
class MeterRow : public QWidget {
    Q_OBJECT
public:
    explicit MeterRow(QWidget* parent = nullptr);
    void setMeters(const std::vector<Meter>& meters);
    const std::vector<MeterView*>& views() const { return views_; }

private:
    std::vector<MeterView*> views_;
};

}  // namespace tarnwick
