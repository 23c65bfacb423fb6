#pragma once

#include <QWidget>
#include <vector>

#include "core/dashboard/memory_scale.h"

namespace tarnwick {

// The ruler under the memory bar: whole gigabytes every 4 GB and "16.0 GB RAM" at the end of RAM.
class Ruler : public QWidget {
    Q_OBJECT
public:
    explicit Ruler(QWidget* parent = nullptr);
    void setScale(double ramTotalMB, double scaleMB);
    const std::vector<RulerTick>& ticks() const { return ticks_; }
    QString ramText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double ramTotalMB_ = 0;
    double scaleMB_ = 1;
    std::vector<RulerTick> ticks_;
};

// The legend beside the "Memory" heading: what the red, orange, hatched and dotted pieces mean.
class MemoryLegend : public QWidget {
    Q_OBJECT
public:
    explicit MemoryLegend(QWidget* parent = nullptr);
};

}  // namespace tarnwick
