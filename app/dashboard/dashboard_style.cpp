/*
 * Gives the dashboard's widgets their common colours, fonts, icons, segmented buttons and labels.
 * Most helpers take a palette or a base font and return a value; the others build or adjust
 * widgets that Qt parents own. Icons come from the desktop theme first and are drawn by hand only
 * when no theme name matches. A segmented row needs segmentedRow() on the host before
 * segmentButton() adds to it, because the first call creates the layout that the second one fills.
 * Both label classes keep the full text apart from what they display.
 */
#include "app/dashboard/dashboard_style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "app/dashboard/readable_colors.h"
#include "app/platform/accessible_roles.h"
#include "app/qt_text.h"

namespace tarnwick {

namespace {

// Replaces the alpha instead of multiplying it, on a copy, so the caller's colour is unchanged.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Theme names per symbol, tried in order.
QStringList themeNames(Symbol symbol) {
    switch (symbol) {
        case Symbol::refresh:
            return {QStringLiteral("view-refresh")};
        case Symbol::settings:
            return {QStringLiteral("configure"), QStringLiteral("preferences-system")};
        case Symbol::menu:
            return {QStringLiteral("open-menu"), QStringLiteral("application-menu")};
        case Symbol::trash:
            return {QStringLiteral("edit-delete")};
        case Symbol::locate:
            return {QStringLiteral("find-location"), QStringLiteral("edit-find")};
        case Symbol::chevronRight:
            return {QStringLiteral("go-next")};
        case Symbol::chevronDown:
            return {QStringLiteral("go-down")};
        case Symbol::chevronUp:
            return {QStringLiteral("go-up")};
        case Symbol::checkmark:
            return {QStringLiteral("emblem-ok"), QStringLiteral("dialog-ok")};
        // The two arrows have no theme names, so symbolIcon() draws them on every desktop.
        case Symbol::arrowUpRight:
        case Symbol::arrowDownRight:
            return {};
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new Symbol is not handled above.
    return {};
}

// The fallback drawing of a symbol on a 32 x 32 canvas.
void drawSymbol(QPainter& p, Symbol symbol, const QColor& color) {
    QPen pen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (symbol) {
        case Symbol::refresh: {
            // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
            // The arc starts at 60° and spans 290° to 350°, which leaves a 70° gap at the upper
            // right for the arrowhead.
            p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 290 * 16);
            QPainterPath head;
            head.moveTo(19, 4);
            head.lineTo(25, 8.5);
            head.lineTo(19, 12);
            p.drawPath(head);
            break;
        }
        case Symbol::settings: {
            p.drawEllipse(QPointF(16, 16), 5, 5);
            for (int i = 0; i < 8; ++i) {
                // Saving and restoring makes each turn start from the plain canvas; otherwise the
                // moves and angles would add up. For i = 2 the tick is turned by 90°.
                p.save();
                p.translate(16, 16);
                p.rotate(45.0 * i);
                p.drawLine(QPointF(0, -9), QPointF(0, -12));
                p.restore();
            }
            p.drawEllipse(QPointF(16, 16), 9, 9);
            break;
        }
        case Symbol::menu:
            for (int y : {9, 16, 23}) p.drawLine(QPointF(7, y), QPointF(25, y));
            break;
        case Symbol::trash:
            p.drawLine(QPointF(7, 9), QPointF(25, 9));
            p.drawLine(QPointF(13, 9), QPointF(13, 6));
            p.drawLine(QPointF(13, 6), QPointF(19, 6));
            p.drawLine(QPointF(19, 6), QPointF(19, 9));
            p.drawRoundedRect(QRectF(9.5, 9, 13, 17), 2, 2);
            p.drawLine(QPointF(14, 13), QPointF(14, 22));
            p.drawLine(QPointF(18, 13), QPointF(18, 22));
            break;
        case Symbol::locate:
            p.drawEllipse(QPointF(16, 16), 8, 8);
            p.drawLine(QPointF(16, 3), QPointF(16, 9));
            p.drawLine(QPointF(16, 23), QPointF(16, 29));
            p.drawLine(QPointF(3, 16), QPointF(9, 16));
            p.drawLine(QPointF(23, 16), QPointF(29, 16));
            break;
        case Symbol::chevronRight:
            p.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(20, 16), QPointF(12, 24)}));
            break;
        case Symbol::chevronDown:
            p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(16, 20), QPointF(24, 12)}));
            break;
        case Symbol::chevronUp:
            p.drawPolyline(QPolygonF({QPointF(8, 20), QPointF(16, 12), QPointF(24, 20)}));
            break;
        case Symbol::checkmark:
            // The disc is filled without an outline, so its radius stays 13. The tick is white
            // whatever `color` is, so `color` has to contrast with white.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(16, 16), 13, 13);
            p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(10, 16.5), QPointF(14.5, 21), QPointF(22, 11.5)}));
            break;
        case Symbol::arrowUpRight:
            p.drawLine(QPointF(9, 23), QPointF(23, 9));
            p.drawPolyline(QPolygonF({QPointF(12, 9), QPointF(23, 9), QPointF(23, 20)}));
            break;
        case Symbol::arrowDownRight:
            p.drawLine(QPointF(9, 9), QPointF(23, 23));
            p.drawPolyline(QPolygonF({QPointF(23, 12), QPointF(23, 23), QPointF(12, 23)}));
            break;
    }
}

}  // namespace

QColor toQColor(const DashboardColor& c, const QPalette& palette) {
    switch (c.base) {
        case DashboardColor::Base::srgb:
            return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                    static_cast<float>(c.blue), static_cast<float>(c.opacity));
        case DashboardColor::Base::label:
            // Only the opacity of `c` counts here; its red, green and blue are ignored.
            return withAlpha(palette.color(QPalette::WindowText), c.opacity);
        case DashboardColor::Base::clear:
            return Qt::transparent;
    }
    return Qt::transparent;
}

QColor primaryColor(const QPalette& palette) { return palette.color(QPalette::WindowText); }
// Secondary and tertiary text are fainter than the primary text, never below 4.5:1.
QColor secondaryColor(const QPalette& palette) {
    return Readable::on(withAlpha(palette.color(QPalette::WindowText), 0.62), palette);
}
QColor tertiaryColor(const QPalette& palette) {
    return Readable::on(withAlpha(palette.color(QPalette::WindowText), 0.42), palette);
}

QFont pointFont(const QFont& base, double points, QFont::Weight weight) {
    QFont f = base;
    // Adding 0.5 before the cut rounds to the nearest whole pixel: 12.5 becomes 13 and 10.4
    // becomes 10. Qt needs a pixel size above zero, so `points` must be at least 0.5.
    f.setPixelSize(static_cast<int>(points + 0.5));
    f.setWeight(weight);
    return f;
}

QFont digitsFont(const QFont& base, double points, QFont::Weight weight) {
    QFont f = pointFont(base, points, weight);
    f.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return f;
}

void styleLabel(QLabel* label, double points, QFont::Weight weight, const QColor& color) {
    label->setFont(pointFont(label->font(), points, weight));
    // Changes one role in a copy of the label's own palette, so its other colours stay. Without a
    // colour group, setColor() covers the active, inactive and disabled states alike.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// A segment that is both first and last gets all four rounded corners; one in the middle gets
// none.
QString segmentStyle(bool first, bool last, const QPalette& palette) {
    QString corners;
    if (first)
        corners += QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;");
    if (last)
        corners += QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;");
    // The left neighbour's right border already draws the line between two segments; a second
    // border would make it 2 px thick.
    if (!first) corners += QStringLiteral("border-left: none;");
    auto hex = [](const QColor& c) { return c.name(QColor::HexRgb); };
    const QColor checkedText = palette.color(QPalette::HighlightedText);
    // The arguments fill %1 to %6 in order: boundary, focus ring, checked fill, checked text,
    // corners, ring on a checked segment. When focused, the padding shrinks by what the border
    // grows: 3 + 1 and 2 + 2 both make 4 px above and below, so the height does not jump. The last
    // rule must come after the :checked one to give a checked segment with focus its own ring
    // colour.
    return QStringLiteral(
               "QPushButton { border: 1px solid %1; padding: 3px 12px; %5"
               " background: palette(button); color: palette(button-text); }"
               "QPushButton:checked { background: %3; color: %4; border-color: %3; }"
               "QPushButton:focus { border: 2px solid %2; padding: 2px 11px; }"
               "QPushButton:checked:focus { border-color: %6; }")
        .arg(hex(boundaryColor(palette)), hex(focusColor(palette)),
             hex(Readable::fillUnder(checkedText, palette.color(QPalette::Highlight))),
             hex(checkedText), corners, hex(palette.color(QPalette::WindowText)));
}

QPushButton* segmentButton(const QString& text, QAccessible::Role role, bool first, bool last,
                           QButtonGroup* group, QWidget* host) {
    auto* b = new QPushButton(text, host);
    b->setCheckable(true);
    b->setAccessibleName(text);
    setAccessibleRole(b, role);
    b->setStyleSheet(segmentStyle(first, last, b->palette()));
    group->addButton(b);
    // Segments appear in the order of the calls, so `first` and `last` must match that order. On a
    // host without a layout the button is still created, but nothing places it.
    if (host->layout()) host->layout()->addWidget(b);
    return b;
}

void segmentedRow(QWidget* host, const QString& name, QAccessible::Role role) {
    host->setAccessibleName(name);
    setAccessibleRole(host, role);
    // The host must not have a layout yet, as Qt refuses to install a second one.
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    // The segments must touch, since all but the first leave out their left border.
    row->setSpacing(0);
}

QIcon symbolIcon(Symbol symbol, const QColor& color) {
    for (const auto& name : themeNames(symbol)) {
        // A theme icon is returned as it is, so `color` affects only the drawn fallback.
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    QPixmap pixmap(64, 64);
    // 64 pixels at a ratio of 2 give the painter the 32 x 32 units drawSymbol() expects, with
    // sharp edges on dense screens. The ratio has to be set before the painter starts.
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawSymbol(p, symbol, color);
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

QToolButton* iconButton(QWidget* parent, Symbol symbol, const QString& help,
                        const QString& accessibleName, int size, const QColor& color) {
    auto* b = new QToolButton(parent);
    b->setIcon(symbolIcon(symbol, color));
    // Multiplying first keeps the integer division useful: 30 * 2 / 3 is 20, while 2 / 3 alone
    // would be 0.
    b->setIconSize(QSize(size * 2 / 3, size * 2 / 3));
    b->setToolTip(help);
    b->setAccessibleName(accessibleName);
    b->setAccessibleDescription(help);
    b->setAutoRaise(true);
    b->setFixedSize(size, size);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    // Ignored makes the layout disregard the text's width, so a long text cannot push its
    // neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Plain text shows any markup in a name literally.
    setTextFormat(Qt::PlainText);
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

// Only the displayed text gets the break points; screen readers and fullText() get the original.
void WrappingLabel::setFullText(const QString& text) {
    full_ = text;
    setText(breakableText(text));
    setAccessibleName(text);
}

void ElidingLabel::setFullText(const QString& text) {
    full_ = text;
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
}

// A zero minimum width lets the layout shrink the label freely, while the height still fits a
// line.
QSize ElidingLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// Replaces QLabel's own painting, so the label's alignment setting has no effect here. The
// ellipsis is worked out at each paint and so follows the current width. Text set through plain
// setText() is used while no full text is present.
void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect area = contentsRect();
    p.drawText(
        area, Qt::AlignLeft | Qt::AlignVCenter,
        fontMetrics().elidedText(full_.isEmpty() ? text() : full_, Qt::ElideRight, area.width()));
}

void popUpRowMenu(QWidget* row, QPoint at, std::initializer_list<QAbstractButton*> buttons) {
    auto* menu = new QMenu(row);
    // popup() returns at once, so the menu has to delete itself when it closes. The row is its
    // parent and deletes it if the row goes first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAbstractButton* button : buttons) {
        // isHidden() is true only for a button hidden itself, not for one whose parent is hidden.
        // Null entries are allowed and skipped.
        if (!button || button->isHidden()) continue;
        const QString name =
            button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        QAction* item = menu->addAction(name);
        item->setEnabled(button->isEnabled());
        // The button may be destroyed while the menu is open; the guarded pointer then turns null
        // and the click is dropped.
        QPointer<QAbstractButton> target(button);
        QObject::connect(item, &QAction::triggered, button, [target] {
            if (target) target->click();
        });
    }
    if (menu->isEmpty()) {
        // This menu was never opened, so no close will delete it.
        delete menu;
        return;
    }
    menu->popup(at);
}

void discardLater(QWidget* widget) {
    if (!widget) return;
    // The order matters: without a parent the widget would count as a window of its own, so it is
    // hidden first. Once detached, no parent deletes it, and deleteLater() takes over that duty.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace tarnwick
