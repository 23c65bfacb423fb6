/*
 * Shifts colours until they stand out enough from their background, measured with the WCAG
 * contrast ratio. on() does this for a colour drawn on a palette's backgrounds, and fillUnder()
 * for a fill beneath a given text; both flatten any transparency first and then step towards black
 * or white through towards(). The functions at the end apply on() to tints, borders and focus
 * marks. Two more functions supply whole palettes.
 */
#include "app/dashboard/readable_colors.h"

#include <algorithm>
#include <cmath>

#include "app/dashboard/dashboard_style.h"

namespace tarnwick {

namespace Readable {

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The weights add up to 1, so black gives 0 and white 1. Alpha is ignored, so translucent colours
// have to go through over() first.
double luminance(const QColor& color) {
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// `color` mixed with `target` by `amount` (0: color, 1: target).
QColor mix(const QColor& color, const QColor& target, double amount) {
    // In 8-bit channels, as the colour is drawn and written into style sheets, so the ratio
    // checked is the ratio shown.
    auto blend = [amount](double a, double b) { return qRound((a + (b - a) * amount) * 255); };
    // The result is opaque, as neither alpha is carried over. Halfway from black to white, 127.5
    // rounds to 128.
    return QColor(blend(color.redF(), target.redF()), blend(color.greenF(), target.greenF()),
                  blend(color.blueF(), target.blueF()));
}

// The first step from `color` towards `target` at which `good` holds (target itself at worst).
template <typename Good>
QColor towards(const QColor& color, const QColor& target, Good good) {
    // Goes in steps of one percent from the colour itself, so a colour that already passes comes
    // back unshifted and others change as little as the steps allow.
    for (int step = 0; step <= 100; ++step) {
        const QColor candidate = mix(color, target, step / 100.0);
        if (good(candidate)) return candidate;
    }
    return target;
}

}  // namespace

// The order of the arguments does not matter. Equal colours give 1, black and white 1.05 / 0.05 =
// 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& color, const QColor& background) {
    const QColor c = color.toRgb();
    QColor opaque = mix(background.toRgb(), QColor(c.red(), c.green(), c.blue()), c.alphaF());
    return opaque;
}

QColor on(const QColor& wanted, const QPalette& palette, double ratio) {
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    const QColor start = over(wanted, window);
    // Around luminance 0.18 white and black contrast about equally, 1.05 / 0.23 and 0.23 / 0.05
    // both being near 4.6. Below it white can reach the higher ratio, above it black.
    const bool darkBackground = luminance(window) < 0.18;
    const QColor target = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    return towards(start, target, [&](const QColor& c) {
        // Both backgrounds must pass, so the colour can be used on either. If no step does, the
        // result is plain white or black, whatever its ratio.
        return contrast(c, window) >= ratio && contrast(c, base) >= ratio;
    });
}

QColor fillUnder(const QColor& text, const QColor& wanted) {
    // The fill moves away from the text's own brightness: darker under light text, lighter under
    // dark text.
    const QColor away = luminance(text) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    return towards(over(wanted, away == Qt::black ? Qt::white : Qt::black), away,
                   [&](const QColor& c) { return contrast(c, text) >= kText; });
}

QPalette applicationPalette(const QPalette& base) {
    QPalette palette = base;
    // The Disabled group keeps the placeholder colour it came with.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::PlaceholderText,
                         on(base.color(group, QPalette::PlaceholderText), base));
    }
    return palette;
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2a, 0x2a, 0x2e);
    const QColor base(0x1e, 0x1e, 0x21);
    const QColor text(0xee, 0xee, 0xee);
    const QColor button(0x37, 0x37, 0x3c);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled differs from the other groups in its text colours and its highlight; the
        // remaining roles are the same in all three.
        const bool disabled = group == QPalette::Disabled;
        const QColor shownText = disabled ? QColor(0x8a, 0x8a, 0x8a) : text;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, shownText);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, shownText);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, shownText);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(0x4a, 0x4a, 0x50));
        p.setColor(group, QPalette::Midlight, QColor(0x40, 0x40, 0x45));
        p.setColor(group, QPalette::Mid, QColor(0x6e, 0x6e, 0x75));
        p.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x1a));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight,
                   disabled ? QColor(0x45, 0x45, 0x4a) : QColor(0x3d, 0xae, 0xe9));
        p.setColor(group, QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, QColor(0x6c, 0xb6, 0xff));
        p.setColor(group, QPalette::LinkVisited, QColor(0xb0, 0x9c, 0xff));
        p.setColor(group, QPalette::PlaceholderText, QColor(0xa8, 0xa8, 0xa8));
    }
    return p;
}

}  // namespace Readable

QColor textColor(const DashboardColor& color, const QPalette& palette) {
    return Readable::on(toQColor(color, palette), palette, Readable::kText);
}

// Starts from the palette's Mid colour and holds it to kBoundary, where textColor() uses kText.
QColor boundaryColor(const QPalette& palette) {
    return Readable::on(palette.color(QPalette::Mid), palette, Readable::kBoundary);
}

QColor focusColor(const QPalette& palette) {
    return Readable::on(palette.color(QPalette::Highlight), palette, Readable::kBoundary);
}

}  // namespace tarnwick
