#pragma once

#include <QString>
#include <QWidget>
#include <algorithm>
#include <vector>

class QHBoxLayout;
class QPushButton;

namespace tarnwick {

// The header row of a list whose order a person can pick: one flat button per column, spoken as
// a column header with its sort state ("Sorted A to Z", "Sorted, largest first", "Sort by this
// column"), the sorted column marked with the usual arrow. Until a column is picked the list
// keeps its own order; a click picks a column (names A to Z, figures largest first), a second
// click on it reverses.
class SortHeader : public QWidget {
    Q_OBJECT
public:
    // What a column holds, which decides its first order.
    enum class Kind { names, figures };
    static constexpr int kNone = -1;

    explicit SortHeader(QWidget* parent = nullptr);

    // Adds a column header; `width` 0 makes it take the room left. Returns its index.
    int addColumn(const QString& name, Kind kind, int width, Qt::Alignment align);
    void addSpacing(int width);
    QHBoxLayout* line() const { return line_; }

    // Picks `column` (or reverses it when it is already picked); kNone goes back to the list's
    // own order.
    void sortBy(int column);
    int sortColumn() const { return column_; }
    // The picked column reads the other way from its first order (Z to A, smallest first).
    bool reversed() const { return reversed_; }
    Kind kind(int column) const { return columns_.at(static_cast<std::size_t>(column)).kind; }
    QPushButton* cell(int column) const {
        return columns_.at(static_cast<std::size_t>(column)).button;
    }

    // What a screen reader says of a column header: its sort state.
    static QString stateText(bool sorted, Kind kind, bool reversed);

    // Orders `items` as the header says: names compare without case, figures largest first,
    // ties keep the list's own order. `nameOf(item, column)` and `figureOf(item, column)` read a
    // cell.
    template <class T, class NameOf, class FigureOf>
    void order(std::vector<T>& items, NameOf nameOf, FigureOf figureOf) const {
        if (column_ == kNone) return;
        const int c = column_;
        if (kind(c) == Kind::names) {
            std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
                return nameOf(a, c).compare(nameOf(b, c), Qt::CaseInsensitive) < 0;
            });
        } else {
            std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
                return figureOf(a, c) > figureOf(b, c);
            });
        }
        if (reversed_) std::reverse(items.begin(), items.end());
    }

Q_SIGNALS:
    void sortChanged();

private:
    struct Column {
        QString name;
        Kind kind;
        QPushButton* button;
    };
    void showState();

    QHBoxLayout* line_ = nullptr;
    std::vector<Column> columns_;
    int column_ = kNone;
    bool reversed_ = false;
};

}  // namespace tarnwick
