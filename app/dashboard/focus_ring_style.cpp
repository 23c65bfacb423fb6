/*
 * Lets the base style draw first and then lays a ring over focused push buttons and tool buttons,
 * while the focus frame primitive is replaced by the ring altogether.
 */
#include "app/dashboard/focus_ring_style.h"

#include <QPainter>
#include <QStyleOption>

#include "app/dashboard/readable_colors.h"

namespace tarnwick {

namespace {

// The pen is centred on the path, so inset 1 keeps its 2 pixels inside the rectangle: for a left
// edge at 0 the path runs at 1 and the stroke covers 0 to 2. With inset 0 the stroke reaches 1
// pixel outside.
void drawRing(const QStyleOption& option, QPainter* painter, int inset) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(focusColor(option.palette), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), 3, 3);
    painter->restore();
}

bool focused(const QStyleOption* option) {
    return option && (option->state & QStyle::State_HasFocus);
}

}  // namespace

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    // The bevel and the label of a button pass through here as elements of their own; testing for
    // the whole button avoids drawing the ring for them too.
    if (element == CE_PushButton && focused(option)) drawRing(*option, painter, 1);
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ToolButton && focused(option)) drawRing(*option, painter, 1);
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect && option) {
        drawRing(*option, painter, 0);
        // Returning here keeps the base style from adding its own focus frame to the ring.
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace tarnwick
