#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <vector>

#include "core/dashboard/memory_map.h"
#include "core/platform/pid.h"

namespace tarnwick {

// The memory bar: the pieces of the memory map side by side on a scale of RAM plus swap, the
// compressor hatched, free space outlined, swap dotted past a marker at the end of RAM. Pieces
// whose pids miss the hovered pids fade to 0.18 (over 0.12 s, easing out).
class MemoryBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 56;
    static constexpr double kDimmedOpacity = 0.18;

    explicit MemoryBar(QWidget* parent = nullptr);

    void setPieces(std::vector<Segment> pieces, double ramTotalMB, double scaleMB);
    void setHoveredPids(const PidSet& hovered);

    const std::vector<Segment>& pieces() const { return pieces_; }
    // The opacity each piece is heading for under the current hover.
    std::vector<double> targetOpacities() const { return targets_; }
    // The piece under a point of the widget, or -1.
    int pieceAt(QPointF point) const;
    QRectF pieceRect(int index) const;
    double markerX() const;

    QSize sizeHint() const override { return {600, kBarHeight + 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateAccessibleText();
    double pointsPerMB() const;

    std::vector<Segment> pieces_;
    std::vector<double> from_, targets_, shown_;
    double ramTotalMB_ = 0;
    double scaleMB_ = 1;
    PidSet hovered_;
    QVariantAnimation fade_;
};

}  // namespace tarnwick
