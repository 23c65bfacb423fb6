/*
 * Shows up to four meters, each with a title, a value, an optional trend arrow and a bar. MeterRow
 * builds its views once, and setMeters() hands each of them a Meter by position. The view fills
 * its labels and screen reader texts and passes the same Meter on to its MeterBar, which keeps a
 * copy and repaints from it. Fill length, tone and arrow are decided by the Meters functions; this
 * code only turns them into pixels, colours and icons.
 */
#include "app/dashboard/meter_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/reflow_row.h"

namespace tarnwick {

namespace {

// The tick height is also the bar's fixed height, so ticks span the whole widget and the track
// sits centred with (11 - 5) / 2 = 3 pixels above and below. sizeHint() in the header repeats the
// 11.
constexpr double kTrackHeight = 5;
constexpr double kTickWidth = 2;
constexpr double kTickHeight = 11;

// The switch names each tone without a default, so a compiler can warn when one is added; the last
// return covers a value outside the enumeration.
DashboardColor toneColor(MeterTone tone) {
    switch (tone) {
        case MeterTone::close:
            return Palette::close;
        case MeterTone::caution:
            return Palette::caution;
        case MeterTone::calm:
            return Palette::calm;
    }
    return Palette::calm;
}

}  // namespace

MeterBar::MeterBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(static_cast<int>(kTickHeight));
    // Keeps the width above kTrackHeight and kTickWidth, as the clamps in paintEvent() need an
    // upper bound no smaller than the lower one.
    setMinimumWidth(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MeterBar::setMeter(const Meter& meter) {
    meter_ = meter;
    update();
}

// Paints back to front: track, fill, then ticks, so that a mark stays visible where the fill has
// passed it.
void MeterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double width = this->width();
    const double top = (kTickHeight - kTrackHeight) / 2;
    const double radius = kTrackHeight / 2;
    p.setBrush(toQColor(Palette::track, palette()));
    p.drawRoundedRect(QRectF(0, top, width, kTrackHeight), radius, radius);
    // The fill is never shorter than it is high, so its rounded ends still form a full dot at zero
    // stress. On a bar 200 wide a fraction of 0.01 gives 2, raised to 5, and 0.5 gives 100.
    const double fill =
        std::clamp(width * Meters::fillFraction(meter_.stress), kTrackHeight, width);
    p.setBrush(toQColor(toneColor(Meters::tone(meter_)), palette()));
    p.drawRoundedRect(QRectF(0, top, fill, kTrackHeight), radius, radius);

    auto tick = [&](double at, const DashboardColor& color) {
        // Centres the tick on its mark but keeps it inside the widget: at width 200 a mark at 1.0
        // would start at 199 and is moved to 198, and one at 0 moves from -1 to 0.
        const double x = std::clamp(width * at - kTickWidth / 2, 0.0, width - kTickWidth);
        p.setBrush(toQColor(color, palette()));
        p.drawRect(QRectF(x, 0, kTickWidth, kTickHeight));
    };
    tick(meter_.warn, Palette::caution);
    // The critical mark is optional; without one the bar has just the warning tick.
    if (meter_.crit) tick(*meter_.crit, Palette::close);
}

MeterView::MeterView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    title_ = new QLabel(this);
    styleLabel(title_, 12, QFont::Normal, secondaryColor(palette()));
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("meterValue"));
    value_->setFont(digitsFont(font(), 13, QFont::Medium));
    arrow_ = new QLabel(this);
    // The same size as the pixmap that setMeter() asks for.
    arrow_->setFixedSize(14, 14);
    arrow_->hide();
    line->addWidget(title_);
    line->addWidget(value_);
    line->addWidget(arrow_);
    line->addStretch();
    column->addLayout(line);
    bar_ = new MeterBar(this);
    column->addWidget(bar_);
}

void MeterView::setMeter(const Meter& meter) {
    const QString title = QString::fromStdString(meter.title);
    const QString value = QString::fromStdString(meter.value);
    title_->setText(title);
    value_->setText(value);
    bar_->setMeter(meter);
    const QString note = QString::fromStdString(meter.note);
    setToolTip(note);
    bar_->setToolTip(note);
    setAccessibleName(title);
    setAccessibleDescription(value + QStringLiteral(". ") + note);
    bar_->setAccessibleName(title + QStringLiteral(": ") + value);

    // Stored before the early return, so arrow() also reports correctly when the arrow has gone.
    shownArrow_ = Meters::arrow(meter.trend);
    if (shownArrow_ == TrendArrow::none) {
        arrow_->hide();
        return;
    }
    const bool worse = shownArrow_ == TrendArrow::worse;
    const QString help = worse ? tr("Worse than a minute ago") : tr("Better than a minute ago");
    const QColor color = toQColor(worse ? Palette::close : Palette::calm, palette());
    // The direction stands for better or worse, not for a larger or smaller value: up is worse,
    // down is better.
    arrow_->setPixmap(symbolIcon(worse ? Symbol::arrowUpRight : Symbol::arrowDownRight, color)
                          .pixmap(QSize(14, 14)));
    arrow_->setToolTip(help);
    arrow_->setAccessibleName(help);
    arrow_->show();
}

QString MeterView::value() const { return value_->text(); }

// Fixed words, left untranslated unlike the arrow's tooltip.
QString MeterView::arrow() const {
    switch (shownArrow_) {
        case TrendArrow::worse:
            return QStringLiteral("worse");
        case TrendArrow::better:
            return QStringLiteral("better");
        case TrendArrow::none:
            break;
    }
    return {};
}

MeterRow::MeterRow(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Side by side where they fit, two by two (or one under another) on a narrow column.
    auto* row = new ReflowRow(ReflowRow::Fit::minimum, 28, this);
    for (int i = 0; i < 4; ++i) {
        auto* view = new MeterView(row);
        views_.push_back(view);
        row->addWidget(view, 1);
    }
    column->addWidget(row);
}

// Pairs meters and views by index. With three meters the fourth view is hidden and keeps its old
// content; meters beyond the fourth are ignored.
void MeterRow::setMeters(const std::vector<Meter>& meters) {
    for (std::size_t i = 0; i < views_.size(); ++i) {
        if (i < meters.size()) views_[i]->setMeter(meters[i]);
        views_[i]->setVisible(i < meters.size());
    }
}

}  // namespace tarnwick
