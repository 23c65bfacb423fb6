#include "app/dashboard/patterns.h"

#include <QPainter>

namespace tarnwick {

void paintHatch(QPainter& p, const QRectF& rect, const QColor& primary) {
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    QColor line = primary;
    line.setAlphaF(0.28f);
    p.setPen(QPen(line, 1));
    // Each line starts on the bottom edge and rises to the right; starting one height to the
    // left covers the piece's lower-left corner too.
    const double h = rect.height();
    for (double x = rect.left() - h; x < rect.right(); x += 6) {
        p.drawLine(QPointF(x, rect.bottom()), QPointF(x + h, rect.top()));
    }
    p.restore();
}

void paintDots(QPainter& p, const QRectF& rect, const QColor& primary) {
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    QColor ground = primary;
    ground.setAlphaF(0.06f);
    p.fillRect(rect, ground);
    QColor dot = primary;
    dot.setAlphaF(0.4f);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    int row = 0;
    for (double y = rect.top() + 3; y < rect.bottom(); y += 5, ++row) {
        for (double x = rect.left() + (row % 2 == 0 ? 3 : 6); x < rect.right(); x += 6) {
            p.drawEllipse(QRectF(x - 1, y - 1, 2, 2));
        }
    }
    p.restore();
}

}  // namespace tarnwick
