#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tarnwick {

// The compressor's fill: diagonal lines 6 points apart rising to the right at 45 degrees,
// 1 point wide, in the primary colour at opacity 0.28.
void paintHatch(QPainter& painter, const QRectF& rect, const QColor& primary);

// What lies on disk: a faint ground with dots 2 points across in rows 5 points apart, every
// other row shifted by half the 6-point spacing.
void paintDots(QPainter& painter, const QRectF& rect, const QColor& primary);

}  // namespace tarnwick
