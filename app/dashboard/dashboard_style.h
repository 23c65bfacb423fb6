#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <initializer_list>
#include <string_view>

#include "app/dashboard/readable_colors.h"
#include "core/common/platform_words.h"
#include "core/dashboard/palette.h"

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QToolButton;
class QWidget;

namespace tarnwick {

// A palette colour as this toolkit's colour; label-based colours follow the window's text colour,
// so a dark theme works.
QColor toQColor(const DashboardColor& color, const QPalette& palette);

// The text colours of the page, from the widget palette: primary, secondary and tertiary.
QColor primaryColor(const QPalette& palette);
QColor secondaryColor(const QPalette& palette);
QColor tertiaryColor(const QPalette& palette);

// `base` at a size in points (device-independent pixels) and a weight.
QFont pointFont(const QFont& base, double points, QFont::Weight weight = QFont::Normal);
// The same with digits of equal width, for columns of figures.
QFont digitsFont(const QFont& base, double points, QFont::Weight weight = QFont::Normal);

// Sets a label's font and text colour in one go.
void styleLabel(QLabel* label, double points, QFont::Weight weight, const QColor& color);

// The style sheet of one segment of a row of checkable push buttons (the page picker, filters):
// a boundary and a checked segment that stand out from the window in light and dark palettes, and
// a focus ring that shows on checked and unchecked segments alike.
QString segmentStyle(bool first, bool last, const QPalette& palette);

// One segment of such a row: a checkable push button named `text`, in `group` (exclusive), that
// screen readers hear as `role` (a radio button or a page tab), added to `host`'s layout.
QPushButton* segmentButton(const QString& text, QAccessible::Role role, bool first, bool last,
                           QButtonGroup* group, QWidget* host);
// Makes `host` the frame of a segmented row: a group named `name` (for screen readers, with
// `role`: a grouping or a page tab list) whose layout holds the segments edge to edge.
void segmentedRow(QWidget* host, const QString& name, QAccessible::Role role);

// The page's symbols: the desktop's icon theme where it has one, else a drawn fallback.
enum class Symbol {
    refresh,
    settings,
    menu,
    trash,
    locate,
    chevronRight,
    chevronDown,
    chevronUp,
    checkmark,
    arrowUpRight,
    arrowDownRight,
};
QIcon symbolIcon(Symbol symbol, const QColor& color);

// A flat icon-only button named by its help text, so a screen reader can speak it.
QToolButton* iconButton(QWidget* parent, Symbol symbol, const QString& help,
                        const QString& accessibleName, int size, const QColor& color);

// A one-line label that gives up width before anything beside it does, ending its text with an
// ellipsis when it must; the full text stays its tooltip and accessible name.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString full_;
};

// A label of wrapped plain text that never widens its column: a text from outside (a name, a
// path, a label) may hold a run of hundreds of letters without a space, so such runs are given
// chances to break (invisible zero-width spaces) wherever the line needs them. The text as given
// stays its accessible name and fullText().
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }

private:
    QString full_;
};
// A row's context menu: one item per shown button, named as the button is named for screen
// readers ("Locate Google Chrome"), enabled as it is, doing what a click on it does. Opened at
// `at` (screen coordinates) from the row's contextMenuEvent, by the pointer or the menu key.
void popUpRowMenu(QWidget* row, QPoint at, std::initializer_list<QAbstractButton*> buttons);

// Takes a widget off the page at once and deletes it once the event loop is back (it may be the
// sender of the signal being handled).
void discardLater(QWidget* widget);

}  // namespace tarnwick
