/*
 * Paints memory segments as adjoining rectangles on one linear scale and answers which of them
 * lies under a point. setPieces replaces the segments and sets their opacities at once, while
 * setHoveredPids picks new targets and lets fade_ move shown_ from from_ to targets_. These three
 * vectors run parallel to pieces_, and setPieces keeps their lengths equal. Painting, hit testing
 * and the tooltip share pieceRect, so they agree on where a piece lies.
 */
#include "app/dashboard/memory_bar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/patterns.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

// The bar is drawn 5 points below the widget's top so that the RAM marker can rise above it.
constexpr double kBarTop = 5;
constexpr double kLabelMinimumWidth = 84;

// An empty set on either side gives false, so a piece without pids fades whenever something is
// hovered.
bool intersects(const std::set<std::int32_t>& pids, const PidSet& hovered) {
    for (auto pid : pids)
        if (hovered.count(pid)) return true;
    return false;
}

QString pieceHelp(const Segment& s) { return QString::fromStdString(s.label + ": " + fmtMB(s.mb)); }

}  // namespace

MemoryBar::MemoryBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("memoryBar"));
    setAccessibleName(tr("Memory bar"));
    setFixedHeight(kBarHeight + 10);
    setMouseTracking(true);
    fade_.setDuration(120);
    fade_.setEasingCurve(QEasingCurve::OutCubic);
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // t is already eased. From 1 towards 0.18, a t of 0.5 gives 0.59.
        const double t = v.toDouble();
        for (std::size_t i = 0; i < shown_.size(); ++i)
            shown_[i] = from_[i] + (targets_[i] - from_[i]) * t;
        update();
    });
}

void MemoryBar::setPieces(std::vector<Segment> pieces, double ramTotalMB, double scaleMB) {
    pieces_ = std::move(pieces);
    ramTotalMB_ = ramTotalMB;
    // pointsPerMB divides by this, so it is held at 1 or more; a NaN fails the test and becomes 1
    // too.
    scaleMB_ = scaleMB >= 1 ? scaleMB : 1;
    // The old opacities belong to other pieces, so the new ones start at their final values
    // without a fade. The current hover is applied at once, which keeps a refresh from flashing
    // dimmed pieces to full strength.
    fade_.stop();
    targets_.assign(pieces_.size(), 1.0);
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        if (!hovered_.empty() && !intersects(pieces_[i].pids, hovered_))
            targets_[i] = kDimmedOpacity;
    }
    shown_ = targets_;
    from_ = targets_;
    updateAccessibleText();
    update();
}

void MemoryBar::setHoveredPids(const PidSet& hovered) {
    hovered_ = hovered;
    // Starting from what is on screen avoids a jump when the hover changes mid-fade: a piece
    // caught at 0.59 returns to 1 from there.
    from_ = shown_;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        targets_[i] =
            hovered_.empty() || intersects(pieces_[i].pids, hovered_) ? 1.0 : kDimmedOpacity;
    }
    // A fade still running can go on here, since equal ends make it hold the same values.
    if (from_ == targets_) return;
    fade_.stop();
    fade_.start();
}

void MemoryBar::updateAccessibleText() {
    QStringList parts;
    for (const auto& s : pieces_) parts << pieceHelp(s);
    setAccessibleDescription(parts.join(QStringLiteral("; ")));
}

double MemoryBar::pointsPerMB() const { return width() / scaleMB_; }

// Each left edge is the sum of the widths before it. At a width of 600 and a scale of 24000 MB, a
// first piece of 8000 MB covers 0 to 200 and the next starts at 200. The index must be that of a
// piece, so a -1 from pieceAt has to be caught first.
QRectF MemoryBar::pieceRect(int index) const {
    const double ppm = pointsPerMB();
    double x = 0;
    for (int i = 0; i < index; ++i) x += pieces_[static_cast<std::size_t>(i)].mb * ppm;
    return QRectF(x, kBarTop, pieces_[static_cast<std::size_t>(index)].mb * ppm, kBarHeight);
}

int MemoryBar::pieceAt(QPointF point) const {
    if (point.y() < kBarTop || point.y() > kBarTop + kBarHeight) return -1;
    for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) {
        const QRectF r = pieceRect(i);
        // The right edge is left out, so a point on a shared edge belongs to the piece on its
        // right and a piece of zero width is never hit.
        if (point.x() >= r.left() && point.x() < r.right()) return i;
    }
    return -1;
}

double MemoryBar::markerX() const { return ramTotalMB_ * pointsPerMB(); }

void MemoryBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = primaryColor(palette());
    const QRectF bar(0, kBarTop, width(), kBarHeight);
    QPainterPath clip;
    clip.addRoundedRect(bar, 6, 6);

    p.save();
    p.setClipPath(clip);
    const QFont labelFont = pointFont(font(), 11, QFont::DemiBold);
    const QFont sizeFont = digitsFont(font(), 11);
    for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) {
        const Segment& s = pieces_[static_cast<std::size_t>(i)];
        const QRectF r = pieceRect(i);
        if (r.width() <= 0) continue;
        p.setOpacity(shown_.empty() ? 1.0 : shown_[static_cast<std::size_t>(i)]);
        switch (s.role) {
            case Segment::Role::compressor:
                paintHatch(p, r, primary);
                break;
            case Segment::Role::free: {
                p.setPen(QPen(toQColor(Palette::hairline, palette()), 1));
                p.setBrush(Qt::NoBrush);
                // The one-point pen straddles its path; half a point inwards keeps the outline
                // within the piece.
                p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
                break;
            }
            case Segment::Role::swap:
                paintDots(p, r, primary);
                break;
            case Segment::Role::consumer:
            case Segment::Role::other:
                p.fillRect(r, toQColor(s.color, palette()));
                break;
        }
        if (s.role != Segment::Role::consumer && r.width() > kLabelMinimumWidth) {
            const QRectF inside = r.adjusted(8, 7, -6, -4);
            p.setPen(primary);
            p.setFont(labelFont);
            p.drawText(inside, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(s.label));
            p.setPen(secondaryColor(palette()));
            p.setFont(sizeFont);
            p.drawText(inside.adjusted(0, 15, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(fmtMB(s.mb)));
        }
    }
    // Drops the clip and the last piece's opacity, which would otherwise cut and fade the marker.
    p.restore();

    // The end of physical RAM: a bar 1.5 points wide, 10 points taller than the bar.
    QColor marker = primary;
    marker.setAlphaF(0.85f);
    // When RAM fills the whole scale, the marker would start at the right edge and not be seen; at
    // a width of 600 it is held at 598.5.
    const double x = std::clamp(markerX(), 0.0, width() - 1.5);
    p.fillRect(QRectF(x, 0, 1.5, kBarHeight + 10), marker);
}

bool MemoryBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = pieceAt(help->pos());
        if (i >= 0) {
            // Passing the piece's rectangle makes the tip close once the pointer leaves that
            // piece.
            QToolTip::showText(help->globalPos(), pieceHelp(pieces_[static_cast<std::size_t>(i)]),
                               this, pieceRect(i).toRect());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace tarnwick
