/*
 * Draws the memory history as stacked bands with lines, event markers and a cursor, and turns
 * pointer and key input back into rows and bands. setRange() stores the rows and the time window,
 * rebuild() reduces them to slices for the current width, and paintEvent() draws those. The bands
 * are costly, so renderBands() keeps them in an image that is redone after it has been emptied or
 * the size has changed; cursor moves reuse it. Drawing and hit testing share plotArea(), the time
 * window and scaleMB_, so a change to one mapping has to be made in its inverse as well.
 */
#include "app/dashboard/history_plot.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "app/dashboard/dashboard_style.h"
#include "app/qt_text.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

// Pixels around the plot area: size labels on the left, markers above, and below it the level band
// and the time labels. The labels end 27 pixels under the area, which just fits in the 30 of
// kBottom; the marker strip likewise has to fit in kTop.
constexpr double kLeft = 54, kRight = 14, kTop = 24, kBottom = 30;
constexpr double kMarkerStrip = 18;  // above the areas
constexpr double kBandHeight = 6;    // under the time axis
constexpr double kMB = 1024;

QColor levelColor(StallLevel level, const QPalette& palette) {
    switch (level) {
        case StallLevel::critical:
            return toQColor(Palette::close, palette);
        case StallLevel::warn:
            return toQColor(Palette::caution, palette);
        case StallLevel::ok:
            break;
    }
    return toQColor(Palette::calm, palette);
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with a factor
// of 0.08 ends at 0.04.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
    return c;
}

// Time-axis ticks in local time: every 10 minutes over an hour, every 3 hours over a day, every 5
// days over a month; `step` in seconds.
struct Ticks {
    HistorySeconds step = 600;
    bool days = false;
};

// The limits are twice the nominal hour and day, so a window slightly wider than its span keeps
// the same ticks. An hour gets a label every 600 seconds, about six in all.
Ticks ticksFor(HistorySeconds width) {
    if (width <= 2 * 3600) return {600, false};
    if (width <= 2 * 86400) return {3 * 3600, false};
    return {5 * 86400, true};
}

QString tickText(HistorySeconds t, bool days) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(t);
    return days ? local.toString(QStringLiteral("d MMM")) : local.toString(QStringLiteral("HH:mm"));
}

// The first tick at or after `from`, on a local boundary of the step.
HistorySeconds firstTick(HistorySeconds from, const Ticks& ticks) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(from);
    const QDateTime dayStart = local.date().startOfDay();
    const HistorySeconds base = dayStart.toSecsSinceEpoch();
    // Day ticks sit on local midnight: a window that begins at midnight keeps that day, a later
    // start moves on to the next.
    if (ticks.days) return base + (from > base ? 86400 : 0);
    const HistorySeconds into = from - base;
    // Rounds up to a multiple of the step counted from local midnight. With a step of 600, a start
    // at 10:07 is 36420 seconds in, (36420 + 599) / 600 gives 61, and 61 * 600 = 36600 is 10:10. A
    // start exactly on 10:10 stays there.
    return base + (into + ticks.step - 1) / ticks.step * ticks.step;
}

// The point given is the tip, and y grows downwards, so a triangle pointing down has its base at a
// smaller y. With size 7 the base is 8.4 pixels wide.
void triangle(QPainter& p, QPointF tip, double size, bool down, const QColor& color) {
    const double dy = down ? -size : size;
    const QPointF points[3] = {
        tip, {tip.x() - size * 0.6, tip.y() + dy}, {tip.x() + size * 0.6, tip.y() + dy}};
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(points, 3);
}

}  // namespace

// Returns the top of the axis and the distance between its lines, both in MB. The step doubles
// from 1 GB until six steps or fewer cover the highest value, then the top is rounded up to a full
// step. For 20 GB the step goes 1, 2, 4 and the top is 20 GB; for 7 GB the step is 2 and the top
// 8. An empty picture gets an axis of 1 GB.
std::pair<double, double> historyScale(double highestMB) {
    double stepGB = 1;
    const double highestGB = std::max(highestMB, 1.0) / kMB;
    while (highestGB / stepGB > 6) stepGB *= 2;
    const double topGB = std::max(stepGB, std::ceil(highestGB / stepGB) * stepGB);
    return {topGB * kMB, stepGB * kMB};
}

HistoryPlot::HistoryPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historyPlot"));
    setAccessibleName(tr("Memory history"));
    // Without tracking, Qt sends move events only while a button is held, and the cursor has to
    // follow a pointer that just hovers.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Also to be called when rows were added to or dropped from a range already set, since the slices
// and the cursor index are worked out here.
void HistoryPlot::setRange(std::shared_ptr<const HistoryRange> range, HistorySeconds from,
                           HistorySeconds to) {
    range_ = std::move(range);
    from_ = from;
    // A width of at least one second keeps xOf() from dividing by zero.
    to_ = std::max(to, from + 1);
    // The cursor stays on the same moment when that moment is still shown.
    cursor_.reset();
    // Row numbers shift when old rows are dropped, so the cursor is found again by its time. A
    // moment that has scrolled off the left is forgotten.
    if (cursorAt_ && range_ && *cursorAt_ >= from_)
        cursor_ = nearestPoint(*range_, from_, to_, static_cast<double>(*cursorAt_));
    if (!cursor_) cursorAt_.reset();
    rebuild();
    // Sent even if the index is unchanged, because the row behind it may be a different one now;
    // it comes after the rebuild so that listeners see the new picture.
    Q_EMIT cursorMoved();
}

// Gives up the plot's share of the rows and what was derived from them. The cursor's time in
// cursorAt_ is kept on purpose, so the next setRange() can put the cursor back on the same moment.
// No signal is sent and no repaint requested.
void HistoryPlot::releaseRange() {
    range_.reset();
    picture_ = {};
    bands_ = QImage();
    cursor_.reset();
}

void HistoryPlot::setHighlighted(const std::string& key) {
    if (key == highlighted_) return;
    highlighted_ = key;
    // The highlight changes just the opacity of the bands; the slices stay valid and need no
    // rebuild.
    bands_ = QImage();
    update();
}

// An index past the end counts as no cursor. cursor_ and its time are set together, and an
// unchanged index ends early, so hovering within one row causes neither repaints nor signals.
void HistoryPlot::setCursor(std::optional<std::size_t> index) {
    if (index && (!range_ || *index >= range_->points.size())) index.reset();
    if (index == cursor_) return;
    cursor_ = index;
    cursorAt_.reset();
    if (index) cursorAt_ = range_->points[*index].at;
    update();
    Q_EMIT cursorMoved();
}

// Never smaller than one pixel either way, as the mappings divide by its width and height.
QRectF HistoryPlot::plotArea() const {
    return QRectF(kLeft, kTop, std::max(1.0, width() - kLeft - kRight),
                  std::max(1.0, height() - kTop - kBottom));
}

// The slices depend on the width in pixels as well as on the rows, which is why a resize comes
// here too. scaleMB_ takes the top from the same function paintEvent() uses for its grid lines, so
// bands and lines agree.
void HistoryPlot::rebuild() {
    if (!range_) {
        picture_ = {};
    } else {
        picture_ =
            historyPicture(*range_, from_, to_, static_cast<int>(plotArea().width()), kDrawnGroups);
    }
    scaleMB_ = historyScale(picture_.highestMB).first;
    // A null image is the sign for the next paint to render the bands again.
    bands_ = QImage();
    update();
    Q_EMIT pictureChanged();
}

// Linear and not clamped, so callers must cut off times outside the window. With a window from
// 1000 to 4600 and an area 600 wide starting at 54, the time 2800 lies halfway and lands at 354.
double HistoryPlot::xOf(double t) const {
    const QRectF a = plotArea();
    return a.left() +
           (t - static_cast<double>(from_)) / static_cast<double>(to_ - from_) * a.width();
}

// Negative sizes rest on the axis, and a size beyond the scale may rise at most 5 percent above
// the area, where the clip in paintEvent() cuts it.
double HistoryPlot::yOf(double mb) const {
    const QRectF a = plotArea();
    return a.bottom() - std::clamp(mb / scaleMB_, 0.0, 1.05) * a.height();
}

// The inverse of xOf(); it gives fractions of a second, since a pixel seldom falls on a whole one.
double HistoryPlot::timeAt(double x) const {
    const QRectF a = plotArea();
    return static_cast<double>(from_) +
           (x - a.left()) / a.width() * static_cast<double>(to_ - from_);
}

void HistoryPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

// Paints from back to front: grid, stall shading, bands, memory lines, level band, time labels,
// markers, and the cursor on top. Moving a step changes what covers what.
void HistoryPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plotArea();
    const QPalette& pal = palette();
    const QColor primary = primaryColor(pal);
    const QColor secondary = secondaryColor(pal);
    const QFont small = digitsFont(font(), 10);
    p.setFont(small);

    // The size axis: a line and a label per step.
    const auto [topMB, stepMB] = historyScale(picture_.highestMB);
    p.setPen(QPen(toQColor(Palette::hairline, pal), 1));
    // The extra MB makes sure the top line is drawn even if the sum of the steps ends up a
    // fraction above it.
    for (double mb = 0; mb <= topMB + 1; mb += stepMB) {
        // Half a pixel puts a one-pixel line on the centre of a pixel row; on the border between
        // two, antialiasing would blur it over both.
        const double y = std::round(yOf(mb)) + 0.5;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.save();
        p.setPen(secondary);
        p.drawText(QRectF(0, y - 8, kLeft - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
                   tr("%1 GB").arg(mb / kMB, 0, 'f', 0));
        p.restore();
    }

    const auto& slices = picture_.slices;
    // Runs of slices with nothing missing between them.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    // The first slice opens a run even without a gap before it, so runs.back() is valid. Five
    // slices with a gap before index 3 give the half-open runs 0 to 3 and 3 to 5.
    for (std::size_t i = 0; i < slices.size(); ++i) {
        if (i == 0 || slices[i].gapBefore) runs.push_back({i, i + 1});
        runs.back().second = i + 1;
    }
    // A lone row is drawn a pixel wide either side.
    auto runX = [&](std::size_t i, std::size_t begin, std::size_t end, bool last) {
        const double x = xOf(slices[i].at);
        if (end - begin > 1) return x;
        return last ? x + 1 : x - 1;
    };
    // Builds the polyline of one run for whichever value is asked for. A lone slice gives two
    // points, as a polyline of one point would draw nothing.
    auto edge = [&](std::size_t begin, std::size_t end, auto&& valueAt) {
        QPolygonF line;
        for (std::size_t i = begin; i < end; ++i) {
            line << QPointF(runX(i, begin, end, false), yOf(valueAt(i)));
            if (end - begin == 1) line << QPointF(runX(i, begin, end, true), yOf(valueAt(i)));
        }
        return line;
    };

    // Stalls shade the stretch they lasted.
    if (range_) {
        for (const auto& e : range_->events) {
            if (e.kind != HistoryEventKind::stall) continue;
            const double x0 = std::max(area.left(), xOf(static_cast<double>(e.at)));
            // A stall without an end is still going on and reaches to the right edge.
            const double x1 =
                std::min(area.right(), xOf(static_cast<double>(e.endAt.value_or(to_))));
            // A stall that lies outside the window ends up with its right side left of its left
            // side after the clamping, and is skipped. The pixel of tolerance keeps a very short
            // one, which is then widened to be visible.
            if (x1 <= x0 - 1) continue;
            const QColor c = e.label == "Critical" ? toQColor(Palette::close, pal)
                                                   : toQColor(Palette::caution, pal);
            // A pale wash over the full height leaves the bands readable; the stronger strip four
            // pixels high in the marker area makes the stall easy to find.
            p.fillRect(QRectF(x0, area.top(), std::max(1.0, x1 - x0), area.height()),
                       withAlpha(c, 0.08));
            p.fillRect(QRectF(x0, area.top() - kMarkerStrip + 12, std::max(2.0, x1 - x0), 4),
                       withAlpha(c, 0.8));
        }
    }

    // The groups' bands and the swap above the RAM, as one picture of the plot's pixels.
    if (bands_.isNull() || bands_.size() != area.size().toSize()) renderBands();
    // Placed pixel for pixel at the corner of the area, which the hatch and dot patterns rely on
    // to stay crisp.
    p.drawImage(area.topLeft(), bands_);
    p.save();
    // Two pixels of room at the top keep a line that runs along the edge from being cut in half.
    p.setClipRect(area.adjusted(0, -2, 0, 0));
    // The RAM in use, its lowest and highest in each column; the RAM installed as a line.
    p.setPen(QPen(withAlpha(primary, 0.55), 1));
    QList<QLineF> spans;
    for (const auto& [begin, end] : runs) {
        p.drawPolyline(edge(begin, end, [&](std::size_t i) { return slices[i].usedHighMB; }));
        for (std::size_t i = begin; i < end; ++i) {
            // Columns whose lowest and highest use differ by less than 1 MB need no vertical line;
            // the line along the high values already covers them.
            if (slices[i].usedHighMB - slices[i].usedLowMB < 1) continue;
            const double x = xOf(slices[i].at);
            spans.append(QLineF(x, yOf(slices[i].usedLowMB), x, yOf(slices[i].usedHighMB)));
        }
    }
    p.drawLines(spans);
    p.setPen(QPen(withAlpha(primary, 0.85), 1.5));
    for (const auto& [begin, end] : runs)
        p.drawPolyline(edge(begin, end, [&](std::size_t i) { return slices[i].ramTotalMB; }));
    p.restore();

    // The level band under the time axis.
    const QRectF band(area.left(), area.bottom() + 3, area.width(), kBandHeight);
    // The ground shows through where nothing was recorded, so a gap does not look like a calm
    // stretch.
    p.fillRect(band, toQColor(Palette::track, pal));
    // One rectangle per stretch of one level.
    for (std::size_t i = 0; i < slices.size();) {
        std::size_t j = i + 1;
        while (j < slices.size() && !slices[j].gapBefore && slices[j].level == slices[i].level) ++j;
        const double x0 = xOf(slices[i].at);
        const double x1 = xOf(slices[j - 1].at);
        const bool joinsLeft = i > 0 && !slices[i].gapBefore;
        const bool joinsRight = j < slices.size() && !slices[j].gapBefore;
        // Neighbouring stretches meet halfway between their slices: with slices at x 100 and 110
        // both use 105, leaving no crack and no overlap. At a gap or an end the stretch reaches
        // one pixel past its slice.
        const double left = joinsLeft ? (xOf(slices[i - 1].at) + x0) / 2 : x0 - 1;
        const double right = joinsRight ? (xOf(slices[j].at) + x1) / 2 : x1 + 1;
        p.fillRect(QRectF(left, band.top(), std::max(1.0, right - left), band.height()),
                   levelColor(slices[i].level, pal));
        i = j;
    }

    // Time labels in local time.
    const Ticks ticks = ticksFor(to_ - from_);
    p.setPen(secondary);
    for (HistorySeconds t = firstTick(from_, ticks); t <= to_; t += ticks.step) {
        const double x = xOf(static_cast<double>(t));
        p.drawText(QRectF(x - 40, band.bottom() + 2, 80, 16), Qt::AlignHCenter | Qt::AlignTop,
                   tickText(t, ticks.days));
    }

    // Markers above the areas.
    if (range_) {
        const double y = area.top() - 4;
        for (const auto& e : range_->events) {
            // The range can hold events outside the window, since old rows are dropped in batches.
            if (e.at < from_ || e.at > to_) continue;
            const double x = xOf(static_cast<double>(e.at));
            switch (e.kind) {
                case HistoryEventKind::action:
                    triangle(p, {x, y}, 7, true, toQColor(Palette::calm, pal));
                    break;
                case HistoryEventKind::leak:
                    triangle(p, {x, y - 8}, 7, false, toQColor(Palette::caution, pal));
                    break;
                case HistoryEventKind::oomKill: {
                    p.setPen(QPen(toQColor(Palette::close, pal), 2));
                    p.drawLine(QPointF(x - 4, y - 9), QPointF(x + 4, y - 1));
                    p.drawLine(QPointF(x - 4, y - 1), QPointF(x + 4, y - 9));
                    break;
                }
                case HistoryEventKind::notification:
                    p.setPen(QPen(secondary, 1));
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(QPointF(x, y - 5), 3, 3);
                    break;
                // Already drawn above as shading, so it gets no marker of its own.
                case HistoryEventKind::stall:
                    break;
            }
        }
    }

    // The cursor.
    if (cursor_ && range_) {
        // cursor_ is used without a bounds check: setCursor() and setRange() keep it valid,
        // provided the rows are not changed without a setRange() afterwards.
        const HistoryPoint& c = range_->points[*cursor_];
        const double x = xOf(static_cast<double>(c.at));
        p.setPen(QPen(withAlpha(primary, 0.6), 1, Qt::DashLine));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setPen(Qt::NoPen);
        p.setBrush(primary);
        p.drawEllipse(QPointF(x, yOf(c.ramUsedMB)), 3, 3);
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(-1, -1, 1, 1));
    }
    // Also true between releaseRange() and the arrival of the next rows.
    if (slices.empty()) {
        p.setPen(secondary);
        p.setFont(font());
        p.drawText(area, Qt::AlignCenter, tr("Nothing recorded in this stretch yet"));
    }
}

// Fills bands_ column by column: find the slices around the column's time, work out the top of
// each band there, then colour the rows between one top and the next. Writing pixels directly
// avoids antialiased seams between touching bands.
void HistoryPlot::renderBands() {
    const QRectF area = plotArea();
    const QSize size = area.size().toSize();
    bands_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    bands_.fill(Qt::transparent);
    const auto& slices = picture_.slices;
    const std::size_t layers = picture_.layers.size();
    // The transparent image is kept, so an empty picture is not rendered anew at each paint.
    if (slices.empty() || layers == 0 || size.isEmpty()) return;

    const QPalette& pal = palette();
    const QColor primary = primaryColor(pal);
    // The image format stores colours already multiplied by their alpha, and pixels written
    // straight into it skip the painter that would convert them.
    auto premultiplied = [](QColor c, double opacity) {
        c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
        return qPremultiply(c.rgba());
    };
    // Colours are worked out once per band, as the loops below run for each pixel. The compressor
    // has no fill because it is hatched; the others are dimmed while a different band is
    // highlighted.
    std::vector<QRgb> fill(layers);
    for (std::size_t l = 0; l < layers; ++l) {
        const HistoryLayer& layer = picture_.layers[l];
        const double opacity =
            !highlighted_.empty() && layer.key != highlighted_ ? kDimmedOpacity : 1.0;
        fill[l] =
            premultiplied(layer.role == HistoryLayer::Role::compressor ? QColor(Qt::transparent)
                                                                       : toQColor(layer.color, pal),
                          opacity);
    }
    // The compressor's hatch and the swap's dots, as on the memory bar.
    const QRgb hatchLine = premultiplied(primary, 0.28);
    const QRgb dotGround = premultiplied(primary, 0.06);
    const QRgb dot = premultiplied(primary, 0.4);
    // A line of the page's colour along each band's top keeps neighbouring greys apart.
    const QRgb separator = premultiplied(pal.color(QPalette::Window), 0.9);

    const int width = size.width();
    const int height = size.height();
    // Row 0 is the top of the image, and height, one past the last row, stands for an empty band
    // on the axis. Clamping to that range keeps the scanLine() calls below within the image.
    auto row = [&](double mb) {
        return std::clamp(static_cast<int>(std::lround(yOf(mb) - area.top())), 0, height);
    };
    std::vector<float> tops(layers);
    // Each band's top row in the column before; -1 after a column with nothing drawn.
    std::vector<int> lastTop(layers, -1);
    // Moves only forward across the columns, so the slices must be sorted by time; the search then
    // costs one pass over them in total.
    std::size_t i = 0;
    for (int x = 0; x < width; ++x) {
        // Sampled at the centre of the pixel.
        const double t = timeAt(area.left() + x + 0.5);
        // Half a pixel expressed in seconds: an hour across 600 pixels is 6 seconds a pixel, so
        // this is 3.
        const double halfPixel = static_cast<double>(to_ - from_) / area.width() / 2;
        while (i + 1 < slices.size() && slices[i + 1].at <= t) ++i;
        // Between two slices with nothing missing: the values in between; beside a lone slice or
        // at either end: that slice's values within half a pixel.
        const HistorySlice& a = slices[i];
        const bool inside = t >= a.at && i + 1 < slices.size() && !slices[i + 1].gapBefore;
        std::size_t nearest = i;
        if (!inside) {
            if (i + 1 < slices.size() && slices[i + 1].at - t < t - a.at) nearest = i + 1;
            // Too far from a recorded slice, so the column stays transparent and shows as a gap.
            // Forgetting the last tops keeps the separator from treating the columns on both sides
            // of the gap as neighbours.
            if (std::abs(slices[nearest].at - t) > std::max(halfPixel, 0.5)) {
                std::fill(lastTop.begin(), lastTop.end(), -1);
                continue;
            }
        }
        double fraction = 0;
        float swapTop = slices[nearest].swapTopMB;
        float ramTotal = slices[nearest].ramTotalMB;
        if (inside) {
            const HistorySlice& b = slices[i + 1];
            // Slices at 100 and 160 with t at 115 give 0.25, so a top going from 4000 to 4400 MB
            // is drawn at 4100.
            fraction = (t - a.at) / (b.at - a.at);
            auto lerp = [fraction](float u, float v) {
                return static_cast<float>(u + (v - u) * fraction);
            };
            for (std::size_t l = 0; l < layers; ++l)
                tops[l] = lerp(picture_.top(i, l), picture_.top(i + 1, l));
            swapTop = lerp(a.swapTopMB, b.swapTopMB);
            ramTotal = lerp(a.ramTotalMB, b.ramTotalMB);
        } else {
            for (std::size_t l = 0; l < layers; ++l) tops[l] = picture_.top(nearest, l);
        }
        // The tops are running totals from the axis up, so the top of one band is the floor of the
        // next. Taking the smaller row afterwards means a band whose top is not above the one
        // below draws nothing and never paints over it.
        int bottom = height;  // the row below the band being drawn
        for (std::size_t l = 0; l < layers; ++l) {
            const int top = row(tops[l]);
            const bool compressor = picture_.layers[l].role == HistoryLayer::Role::compressor;
            for (int y = top; y < bottom; ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(bands_.scanLine(y));
                if (compressor) {
                    // One diagonal pixel in six; the rest of the band is left transparent, so the
                    // shading and grid behind it remain visible.
                    if ((x + y) % 6 == 0) line[x] = hatchLine;
                } else {
                    line[x] = fill[l];
                }
            }
            // Only where the top runs level: on a slope the lines would stripe the bands.
            if (l + 1 < layers && bottom - top >= 3 && lastTop[l] >= 0 &&
                std::abs(top - lastTop[l]) <= 1) {
                // The topmost band gets no line, having no neighbour above. A band under three
                // rows is left out too, as the line would swallow much of it.
                reinterpret_cast<QRgb*>(bands_.scanLine(top))[x] = separator;
            }
            lastTop[l] = top;
            bottom = std::min(bottom, top);
        }
        // The swap in use lies above the RAM installed: dotted.
        const int swapTopRow = row(swapTop);
        // Runs down from the top of the swap to the installed RAM; with no swap above that line
        // the loop has no rows.
        for (int y = swapTopRow; y < row(ramTotal); ++y) {
            const int r = y - swapTopRow;
            // Dots lie on every fifth row, six pixels apart and shifted by three on alternate
            // rows: row 2 has them at x 2, 8, 14 and row 7 at x 5, 11, 17. Counting rows from the
            // swap's top makes the pattern move with that edge.
            const bool isDot = r % 5 == 2 && (x + (r / 5 % 2 == 0 ? 0 : 3)) % 6 == 2;
            reinterpret_cast<QRgb*>(bands_.scanLine(y))[x] = isDot ? dot : dotGround;
        }
    }
}

// Gives the key of the band under a point, or an empty string outside the area or above the bands.
// It measures against the nearest slice and does not interpolate as the drawing does.
std::string HistoryPlot::layerAt(QPointF point) const {
    const auto& slices = picture_.slices;
    if (slices.empty() || !plotArea().adjusted(-2, 0, 2, 0).contains(point)) return {};
    const double t = timeAt(point.x());
    auto it = std::lower_bound(slices.begin(), slices.end(), t,
                               [](const HistorySlice& s, double v) { return s.at < v; });
    std::size_t i = static_cast<std::size_t>(it - slices.begin());
    // lower_bound gives the first slice at or after t, and the one before is taken if it is
    // nearer. For slices at 100 and 160 and t at 120 it finds the second, then steps back as 20 <
    // 40. Past the end it steps back to the last one, which exists because the slices are not
    // empty.
    if (i == slices.size() || (i > 0 && t - slices[i - 1].at < slices[i].at - t)) --i;
    const QRectF a = plotArea();
    // The inverse of yOf(), without its clamping.
    const double mb = (a.bottom() - point.y()) / a.height() * scaleMB_;
    for (std::size_t l = 0; l < picture_.layers.size(); ++l) {
        const double below = l == 0 ? 0 : picture_.top(i, l - 1);
        // The lower bound belongs to the band and the upper one to the next, so a shared edge has
        // one owner and a band of no height is never hit.
        if (mb >= below && mb < picture_.top(i, l)) return picture_.layers[l].key;
    }
    return {};
}

// The event nearest to the point within the marker strip, if closer than 6 pixels. The pointer
// leads into the range's own list, so use it at once and do not keep it.
const HistoryEvent* HistoryPlot::eventAt(QPointF point) const {
    if (!range_) return nullptr;
    const QRectF a = plotArea();
    if (point.y() > a.top() || point.y() < a.top() - kMarkerStrip) return nullptr;
    const HistoryEvent* best = nullptr;
    double bestDistance = 6;
    for (const auto& e : range_->events) {
        double distance = std::abs(xOf(static_cast<double>(e.at)) - point.x());
        // A stall is hit anywhere along its strip, not just near its start. The distance of zero
        // beats a nearby marker unless that one is at zero too and came first.
        if (e.kind == HistoryEventKind::stall && point.x() >= xOf(static_cast<double>(e.at)) &&
            point.x() <= xOf(static_cast<double>(e.endAt.value_or(to_)))) {
            distance = 0;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &e;
        }
    }
    return best;
}

void HistoryPlot::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // The marker strip counts as part of the plot here, so the cursor stays put while the pointer
    // rests on a marker.
    if (!range_ || !plotArea().adjusted(-2, -kMarkerStrip, 2, 0).contains(at)) {
        setCursor(std::nullopt);
        return;
    }
    setCursor(nearestPoint(*range_, from_, to_, timeAt(at.x())));
}

// A press outside the bands still sends the signal, with an empty key, which the page takes as a
// wish to clear the highlight.
void HistoryPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Q_EMIT layerClicked(QString::fromStdString(layerAt(event->position())));
}

void HistoryPlot::leaveEvent(QEvent* event) {
    // The keyboard's cursor stays while the plot has the focus.
    if (!hasFocus()) setCursor(std::nullopt);
    QWidget::leaveEvent(event);
}

// Keys it does not use go on to the base class, so the surrounding window can still handle them.
void HistoryPlot::keyPressEvent(QKeyEvent* event) {
    if (!range_) return QWidget::keyPressEvent(event);
    // Both ends are looked up by time, because the rows held can begin before the window does.
    const auto first = nearestPoint(*range_, from_, to_, static_cast<double>(from_));
    const auto last = nearestPoint(*range_, from_, to_, static_cast<double>(to_));
    if (!first || !last) return QWidget::keyPressEvent(event);
    const long count = static_cast<long>(*last - *first) + 1;
    // A page is a tenth of the rows shown, at least one: 360 rows give steps of 36.
    const long page = std::max(1L, count / 10);
    // With no cursor yet the starting point is the newest row, and the first press of an arrow key
    // just shows the cursor there without moving it.
    long index = cursor_ ? static_cast<long>(*cursor_) : static_cast<long>(*last);
    switch (event->key()) {
        case Qt::Key_Left:
            index -= cursor_ ? 1 : 0;
            break;
        case Qt::Key_Right:
            index += cursor_ ? 1 : 0;
            break;
        case Qt::Key_PageUp:
            index -= page;
            break;
        case Qt::Key_PageDown:
            index += page;
            break;
        case Qt::Key_Home:
            index = static_cast<long>(*first);
            break;
        case Qt::Key_End:
            index = static_cast<long>(*last);
            break;
        case Qt::Key_Escape:
            // Escape undoes both kinds of choice, the cursor and, through the empty key, the
            // highlighted band.
            setCursor(std::nullopt);
            Q_EMIT layerClicked(QString());
            return;
        default:
            return QWidget::keyPressEvent(event);
    }
    // The steps above may run past either end; this stops them at the first or last row shown.
    index = std::clamp(index, static_cast<long>(*first), static_cast<long>(*last));
    setCursor(static_cast<std::size_t>(index));
}

// Tooltips are made on request because their text depends on the spot under the pointer. Events
// are tried before bands, as their markers are the smaller targets.
bool HistoryPlot::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const HistoryEvent* e = eventAt(help->pos())) {
            QString text = QString::fromStdString(e->label);
            if (e->kind == HistoryEventKind::stall) text = tr("%1 stall").arg(text);
            const QString when =
                shownDateTime(QDateTime::fromSecsSinceEpoch(e->at), QLocale(), false);
            QToolTip::showText(help->globalPos(), when + QStringLiteral(" \u00B7 ") + text, this);
        } else if (const std::string key = layerAt(help->pos()); !key.empty()) {
            for (const auto& l : picture_.layers) {
                if (l.key == key) {
                    // Name and size are filled in by one arg() call, so a group whose name
                    // contains %2 is shown as it is.
                    QToolTip::showText(help->globalPos(),
                                       tr("%1, about %2 on average")
                                           .arg(QString::fromStdString(l.name),
                                                QString::fromStdString(fmtMB(l.meanMB))),
                                       this);
                }
            }
        } else {
            // A tip left over from another spot would otherwise stay up over an empty area.
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace tarnwick
