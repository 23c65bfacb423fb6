#pragma once

#include <QProxyStyle>

namespace tarnwick {

// The desktop's style with a focus ring that can be seen: push buttons, tool buttons (the icon
// buttons) and the focus frames of check boxes, radio buttons and tabs get a 2-pixel ring in the
// readable focus colour (at least 3:1 against the window), in light and dark palettes alike.
class FocusRingStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace tarnwick
