#pragma once

#include <QColor>
#include <QPalette>

#include "core/dashboard/palette.h"

namespace tarnwick {

// Every colour the windows draw text or control edges in, made readable on the palette in use
// (WCAG AA): text at least 4.5:1 against the window and base colours, control boundaries and
// focus rings at least 3:1. A colour that falls short is darkened on light palettes and lightened
// on dark ones until it is readable, so the hue stays.
namespace Readable {
inline constexpr double kText = 4.5;       // normal text
inline constexpr double kLargeText = 3.0;  // 18 pt, or 14 pt bold
inline constexpr double kBoundary = 3.0;   // control boundaries and focus indicators

// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrast(const QColor& a, const QColor& b);
// `color` drawn over `background` (alpha blended), opaque.
QColor over(const QColor& color, const QColor& background);
// `wanted` (blended over the window colour) moved towards black or white until it reaches
// `ratio` against both the window and the base colour of `palette`.
QColor on(const QColor& wanted, const QPalette& palette, double ratio = kText);
// A fill behind `text` (white on the red Close button, the highlighted text on a checked
// segment): `wanted` moved away from the text's lightness until the text reaches 4.5:1.
QColor fillUnder(const QColor& text, const QColor& wanted);

// The palette the windows are drawn with: `base` with its placeholder text (used for captions
// and secondary lines) made readable.
QPalette applicationPalette(const QPalette& base);
// A dark palette, for desktops whose Qt has no theme of its own that follows a dark appearance
// (PELLMARK_COLOR_SCHEME=dark) and for the readability tests.
QPalette darkPalette();
}  // namespace Readable

// Text in one of the dashboard's fixed colours (red, orange, green), readable on `palette`.
QColor textColor(const DashboardColor& color, const QPalette& palette);
// The edge of a control and the focus ring, readable on `palette`.
QColor boundaryColor(const QPalette& palette);
QColor focusColor(const QPalette& palette);

}  // namespace tarnwick
