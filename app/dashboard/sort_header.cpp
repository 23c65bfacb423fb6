/*
 * Builds a row of header buttons and keeps which column is sorted and in which direction. Clicks
 * and outside callers both go through sortBy, which updates that state, refreshes the buttons with
 * showState and then emits sortChanged. The rows themselves are not touched here: a listener
 * reorders its list from the new state.
 */
#include "app/dashboard/sort_header.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/platform/accessible_roles.h"

namespace tarnwick {

SortHeader::SortHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sortHeader"));
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(0, 0, 0, 0);
    line_->setSpacing(8);
}

int SortHeader::addColumn(const QString& name, Kind kind, int width, Qt::Alignment align) {
    // A flat push button: unlike a tool button it lines its text up with the column's cells.
    auto* cell = new QPushButton(this);
    cell->setAccessibleName(name);
    setAccessibleRole(cell, QAccessible::ColumnHeader);
    cell->setFlat(true);
    cell->setAutoDefault(false);
    cell->setCursor(Qt::PointingHandCursor);
    cell->setToolTip(tr("Sort by %1").arg(name));
    // A positive width fixes the column; otherwise the button ignores its size hint and takes a
    // share of the room left through the stretch below.
    if (width > 0) cell->setFixedWidth(width);
    // A header never widens its list: its text gives up room as a row's name does.
    cell->setMinimumWidth(width > 0 ? width : 0);
    cell->setSizePolicy(width > 0 ? QSizePolicy::Fixed : QSizePolicy::Ignored,
                        QSizePolicy::Preferred);
    cell->setForegroundRole(QPalette::PlaceholderText);
    cell->setStyleSheet(
        QStringLiteral("QPushButton { text-align: %1; border: none; padding: 1px 2px; }")
            .arg(align & Qt::AlignRight ? QStringLiteral("right") : QStringLiteral("left")));
    QFont f = cell->font();
    f.setPointSizeF(8);
    f.setWeight(QFont::DemiBold);
    cell->setFont(f);
    // The index is the position in columns_, and the click handler captures it. Columns are only
    // appended, so it stays valid.
    const int index = static_cast<int>(columns_.size());
    columns_.push_back({name, kind, cell});
    connect(cell, &QPushButton::clicked, this, [this, index] { sortBy(index); });
    line_->addWidget(cell, width > 0 ? 0 : 1);
    showState();
    return index;
}

void SortHeader::addSpacing(int width) { line_->addSpacing(width); }

QString SortHeader::stateText(bool sorted, Kind kind, bool reversed) {
    // The direction is ignored for an unsorted column, so showState can pass the same flag for
    // every column.
    if (!sorted) return tr("Sort by this column");
    if (kind == Kind::names) return reversed ? tr("Sorted Z to A") : tr("Sorted A to Z");
    return reversed ? tr("Sorted, smallest first") : tr("Sorted, largest first");
}

void SortHeader::sortBy(int column) {
    // kNone is left out, so clearing twice does not flip the direction.
    if (column != kNone && column == column_) {
        reversed_ = !reversed_;
    } else {
        // An index out of range clears the sort: with three columns, 5 becomes kNone.
        column_ = column >= 0 && column < static_cast<int>(columns_.size()) ? column : kNone;
        reversed_ = false;
    }
    showState();
    // Sent last, so a slot that reads the header finds the new column, direction and texts in
    // place.
    Q_EMIT sortChanged();
}

void SortHeader::showState() {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        const bool sorted = static_cast<int>(i) == column_;
        c.button->setAccessibleDescription(stateText(sorted, c.kind, reversed_));
        // Rebuilt from the stored name each time, so an old arrow disappears.
        QString text = c.name.toUpper();
        if (sorted) {
            // The arrow points the way the values grow: up for A to Z and smallest first.
            const bool ascending = (c.kind == Kind::names) != reversed_;
            text += ascending ? QStringLiteral(" \u25B4") : QStringLiteral(" \u25BE");
        }
        c.button->setText(text);
    }
}

}  // namespace tarnwick
