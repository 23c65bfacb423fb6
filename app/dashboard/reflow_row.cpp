/*
 * Lays a list of widgets out in a grid whose column count follows the width the row is given. Each
 * resize asks columnsFor for the largest even split that fits, and place rebuilds the grid only
 * when the answer changes. The items list holds the order and the grid is derived from it, so
 * widgets must come in through addWidget.
 */
#include "app/dashboard/reflow_row.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

namespace tarnwick {

ReflowRow::ReflowRow(Fit fit, int spacing, QWidget* parent)
    : QWidget(parent), fit_(fit), spacing_(spacing) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(spacing / 2);
}

void ReflowRow::addWidget(QWidget* widget, int stretch, Qt::Alignment align) {
    widget->setParent(this);
    items_.push_back({widget, stretch, align});
    place(static_cast<int>(items_.size()));
}

int ReflowRow::widthOf(const Item& item) const {
    // A plain widget without a layout hints -1, so the explicit minimum size has to count as well.
    const QSize least = item.widget->minimumSizeHint().expandedTo(item.widget->minimumSize());
    if (fit_ == Fit::minimum) return least.width();
    return std::max(least.width(), item.widget->sizeHint().width());
}

// Item i falls in column i % columns, just as in place. Widths 50, 80, 60, 70 in two columns at
// spacing 10 need 60 + 80 + 10 = 150.
int ReflowRow::widthFor(int columns) const {
    std::vector<int> widest(static_cast<std::size_t>(columns), 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto& w = widest[i % static_cast<std::size_t>(columns)];
        w = std::max(w, widthOf(items_[i]));
    }
    int sum = spacing_ * (columns - 1);
    for (int w : widest) sum += w;
    return sum;
}

int ReflowRow::columnsFor(int width) const {
    // Only even lines: four meters go four, two by two, or one by one, never three and one.
    const int count = static_cast<int>(items_.size());
    // Six widgets try 6, 3, then 2; five go straight from 5 to 1. One column is the answer even
    // when it is too wide.
    for (int n = count; n > 1; --n) {
        if (count % n == 0 && widthFor(n) <= width) return n;
    }
    return 1;
}

void ReflowRow::place(int columns) {
    columns = std::max(columns, 1);
    // An empty row that was resized already has columns_ at 1, so the item count is what lets its
    // first widget in.
    if (columns == columns_ && grid_->count() == static_cast<int>(items_.size())) return;
    while (grid_->count() > 0) delete grid_->takeAt(0);
    // The grid keeps its columns after a fold, and old stretches would go on claiming width in the
    // unused ones.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    bool stretched = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;
        grid_->addWidget(item.widget, row, column, item.align);
        if (item.stretch > 0) {
            grid_->setColumnStretch(column, std::max(grid_->columnStretch(column), item.stretch));
            stretched = true;
        }
    }
    // Without a stretching widget the widgets keep to the left.
    if (!stretched) grid_->setColumnStretch(columns, 1);
    columns_ = columns;
    updateGeometry();
}

QSize ReflowRow::minimumSizeHint() const {
    // One a line, each at its least width.
    int widest = 0;
    for (const Item& item : items_) {
        widest = std::max(
            widest, item.widget->minimumSizeHint().expandedTo(item.widget->minimumSize()).width());
    }
    return QSize(widest, grid_->minimumSize().height());
}

QSize ReflowRow::sizeHint() const {
    // At least one column, since an empty row would otherwise ask for a width of minus one
    // spacing.
    return QSize(widthFor(std::max<int>(1, static_cast<int>(items_.size()))),
                 grid_->sizeHint().height());
}

void ReflowRow::resizeEvent(QResizeEvent* event) {
    place(columnsFor(event->size().width()));
    QWidget::resizeEvent(event);
}

}  // namespace tarnwick
