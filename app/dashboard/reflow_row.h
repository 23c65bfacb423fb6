#pragma once

#include <QWidget>
#include <vector>

class QGridLayout;

namespace tarnwick {

// A row of widgets that folds into more lines when it is short of width, rather than widen its
// column: as many side by side as fit, in their order, in lines of even length (all of them, half
// of them, ... down to one a line).
// Widgets fit at their minimum widths (`Fit::minimum`: meters squeeze before they fold) or at
// their preferred ones (`Fit::preferred`: a legend goes under its heading before it squeezes).
class ReflowRow : public QWidget {
    Q_OBJECT
public:
    enum class Fit { minimum, preferred };
    ReflowRow(Fit fit, int spacing, QWidget* parent = nullptr);

    // `stretch` shares out the width left over, as in a box layout; `align` places the widget
    // in its cell.
    void addWidget(QWidget* widget, int stretch = 0, Qt::Alignment align = {});
    // How many widgets stand side by side now.
    int columns() const { return columns_; }
    // How many would stand side by side at `width`.
    int columnsFor(int width) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QWidget* widget;
        int stretch;
        Qt::Alignment align;
    };
    int widthOf(const Item& item) const;
    // The width `columns` side by side need.
    int widthFor(int columns) const;
    void place(int columns);

    Fit fit_;
    int spacing_;
    QGridLayout* grid_ = nullptr;
    std::vector<Item> items_;
    int columns_ = 0;
};

}  // namespace tarnwick
