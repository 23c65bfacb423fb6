/*
 * Two widgets that explain the history chart: a grid of checkable buttons, one per layer, and a
 * painted key to the chart's marks. setLayers() compares the new layers with the last ones and
 * either rewrites the texts of the existing buttons or builds new ones. A toggle by the user goes
 * out as entryToggled() and changes no other button; setHighlighted() sets them all from one key
 * without sending that signal. The highlighted key is stored, so that rebuilt buttons come up in
 * the right state.
 */
#include "app/dashboard/history_legend.h"

#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/patterns.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

constexpr int kLegendColumns = 4;

QIcon swatch(const HistoryLayer& layer, const QPalette& palette) {
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The half-pixel offset puts the 1-pixel outline on pixel centres, so it runs along pixels 0
    // and 13 of the 14-pixel image.
    const QRectF r(0.5, 0.5, 13, 13);
    // This role is told apart by its hatch, drawn in the primary colour; the layer's own colour is
    // not used for it.
    if (layer.role == HistoryLayer::Role::compressor) {
        paintHatch(p, r, primaryColor(palette));
    } else {
        p.fillRect(r, toQColor(layer.color, palette));
    }
    p.setPen(QPen(toQColor(Palette::hairline, palette), 1));
    p.drawRect(r);
    return QIcon(pixmap);
}

// The group's name is from outside: a long one is shortened in the middle (the whole name is the
// entry's accessible name and help) so the legend keeps its columns.
QString entryText(const HistoryLayer& layer, const QFontMetrics& metrics) {
    // The limit holds for the name alone. The size is appended after shortening, so it stays
    // readable however long the name is.
    constexpr int kLongestNamePixels = 240;
    return metrics.elidedText(QString::fromStdString(layer.name), Qt::ElideMiddle,
                              kLongestNamePixels) +
           QStringLiteral("  ") + QString::fromStdString(fmtMB(layer.meanMB));
}

// Takes the whole name, unlike the visible text. Both values go into one arg() call, which
// replaces them in a single pass, so a "%2" inside a group's name is not taken for a placeholder.
QString entryName(const HistoryLayer& layer) {
    return QCoreApplication::translate("HistoryLegend", "%1, %2 on average")
        .arg(QString::fromStdString(layer.name), QString::fromStdString(fmtMB(layer.meanMB)));
}

}  // namespace

HistoryLegend::HistoryLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historyLegend"));
    setAccessibleName(tr("Groups"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(2);
}

void HistoryLegend::setLayers(const std::vector<HistoryLayer>& layers) {
    // The sizes are compared first, which keeps shown_[i] in range in the loop. The comparison
    // goes by position, so the same groups in another order count as different and lead to a
    // rebuild.
    bool sameBands = layers.size() == shown_.size();
    for (std::size_t i = 0; sameBands && i < layers.size(); ++i) {
        sameBands = layers[i].key == shown_[i].key && layers[i].color == shown_[i].color &&
                    layers[i].name == shown_[i].name;
    }
    // Replaced only after the comparison, which needs the old layers.
    shown_ = layers;
    if (sameBands) {
        // Only the sizes moved: the entries stay, so focus and hover stay where they are.
        for (std::size_t i = 0; i < layers.size(); ++i) {
            // entries_ has one button per layer in the same order, left by the last rebuild, so
            // the index fits both lists.
            entries_[i].button->setText(entryText(layers[i], entries_[i].button->fontMetrics()));
            entries_[i].button->setAccessibleName(entryName(layers[i]));
        }
        return;
    }
    for (auto& e : entries_) discardLater(e.button);
    entries_.clear();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const HistoryLayer& layer = layers[i];
        auto* button =
            new QPushButton(swatch(layer, palette()), entryText(layer, fontMetrics()), this);
        button->setFlat(true);
        button->setCheckable(true);
        // Set before the signal is connected below, so restoring the highlight is not reported as
        // a toggle by the user.
        button->setChecked(layer.key == highlighted_);
        button->setAccessibleName(entryName(layer));
        button->setToolTip(tr("Highlight %1 alone").arg(QString::fromStdString(layer.name)));
        button->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; padding: 2px 6px; border: none; }"
            "QPushButton:checked { background: palette(midlight); border-radius: 4px; }"));
        // A copy for the lambda, which outlives the caller's `layers`.
        const QString key = QString::fromStdString(layer.key);
        // Toggled, not clicked: a screen reader's toggle action flips the button without a click.
        connect(button, &QPushButton::toggled, this,
                [this, key](bool on) { Q_EMIT entryToggled(key, on); });
        // Fills row by row: with four columns, entry 5 lands in row 1, column 1.
        grid_->addWidget(button, static_cast<int>(i) / kLegendColumns,
                         static_cast<int>(i) % kLegendColumns);
        entries_.push_back({layer.key, button});
    }
}

// A key that matches no entry leaves every button unchecked, yet it is kept and applies if a later
// setLayers() brings such a layer.
void HistoryLegend::setHighlighted(const std::string& key) {
    highlighted_ = key;
    for (auto& e : entries_) {
        // Without the blocker, setChecked() would emit toggled() and each change made here would
        // come back as entryToggled().
        const QSignalBlocker quiet(e.button);
        e.button->setChecked(e.key == key);
    }
}

// Null if no entry has the key. The pointer should not be kept across setLayers(), which may
// discard the buttons.
QPushButton* HistoryLegend::entry(const std::string& key) const {
    for (const auto& e : entries_)
        if (e.key == key) return e.button;
    return nullptr;
}

HistoryKey::HistoryKey(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Key"));
    // The key is painted rather than built from labels, so this text is what assistive tools can
    // read; it has to change along with paintEvent().
    setAccessibleDescription(
        tr("A solid line: the RAM installed. Dots above it: memory on disk (swap). The "
           "band under the time axis: the level, green Ok, orange Warn, red Critical. "
           "A bar at the top: a stall. A green triangle pointing down: an action taken. "
           "An orange triangle pointing up: a leak warning. A red cross: a program "
           "ended by the system for want of memory."));
    setMinimumHeight(20);
}

QSize HistoryKey::sizeHint() const { return {760, 20}; }

// Draws marks and labels in one line from left to right, without wrapping. `x` is the left edge of
// the next piece, and each piece moves it on past itself and a gap. The line is 16 wide and moves
// it to 22; a label 80 wide then moves it to 120, where the dots begin.
void HistoryKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor primary = primaryColor(pal);
    p.setFont(pointFont(font(), 10));
    double x = 0;
    const double mid = height() / 2.0;
    // Sets the pen to the label colour and leaves it so, which is why a mark drawn with lines
    // after a label sets its own pen.
    auto label = [&](const QString& text) {
        p.setPen(secondaryColor(pal));
        const double w = p.fontMetrics().horizontalAdvance(text);
        p.drawText(QRectF(x, 0, w + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
        x += w + 18;
    };
    p.setPen(QPen(primary, 1.5));
    p.drawLine(QPointF(x, mid), QPointF(x + 16, mid));
    x += 22;
    label(tr("RAM installed"));
    paintDots(p, QRectF(x, mid - 6, 18, 12), primary);
    x += 24;
    label(tr("on disk"));
    // Three cells of 8 pixels touch to form one band, in the order that the label after them names
    // the levels.
    const DashboardColor levels[] = {Palette::calm, Palette::caution, Palette::close};
    for (const auto& c : levels) {
        p.fillRect(QRectF(x, mid - 3, 8, 6), toQColor(c, pal));
        x += 8;
    }
    x += 6;
    label(tr("Ok, Warn, Critical"));
    p.fillRect(QRectF(x, mid - 2, 18, 4), toQColor(Palette::caution, pal));
    x += 24;
    label(tr("stall"));
    // y grows downwards, so the tip pointing down has the larger value. With mid at 10, the
    // downward triangle has its tip at 14 and its base at 7, the upward one its tip at 6 and its
    // base at 13.
    auto tri = [&](bool down, const QColor& c) {
        const double dy = down ? -7 : 7;
        const double tip = down ? mid + 4 : mid - 4;
        const QPointF pts[3] = {{x + 5, tip}, {x + 1, tip + dy}, {x + 9, tip + dy}};
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(pts, 3);
        x += 15;
    };
    tri(true, toQColor(Palette::calm, pal));
    label(tr("action"));
    tri(false, toQColor(Palette::caution, pal));
    label(tr("leak warning"));
    // Two crossing strokes, 8 pixels wide and high around the middle line.
    p.setPen(QPen(toQColor(Palette::close, pal), 2));
    p.drawLine(QPointF(x, mid - 4), QPointF(x + 8, mid + 4));
    p.drawLine(QPointF(x, mid + 4), QPointF(x + 8, mid - 4));
    x += 14;
    label(tr("out-of-memory kill"));
}

}  // namespace tarnwick
