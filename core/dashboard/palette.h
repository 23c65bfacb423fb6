#pragma once

namespace tarnwick {

// A colour as data, for a toolkit to turn into its own colour: an sRGB colour, the toolkit's
// primary label colour at some opacity (so it follows light and dark appearance), or clear.
struct DashboardColor {
    enum class Base { srgb, label, clear };

    Base base = Base::clear;
    double red = 0, green = 0, blue = 0;  // sRGB components, for Base::srgb
    double opacity = 0;

    static constexpr DashboardColor srgb(double r, double g, double b) {
        return {Base::srgb, r, g, b, 1};
    }
    static constexpr DashboardColor label(double opacity) {
        return {Base::label, 0, 0, 0, opacity};
    }
    static constexpr DashboardColor clear() { return {}; }

    friend constexpr bool operator==(const DashboardColor&, const DashboardColor&) = default;
};

// The dashboard's few fixed colours.
namespace Palette {
// Leftover automation browsers; "safe to close" signals.
inline constexpr DashboardColor close = DashboardColor::srgb(0.92, 0.34, 0.27);
// The user's own browser; warnings.
inline constexpr DashboardColor caution = DashboardColor::srgb(0.95, 0.65, 0.22);
// Healthy signals.
inline constexpr DashboardColor calm = DashboardColor::srgb(0.33, 0.74, 0.48);
// The empty track of bars and meters.
inline constexpr DashboardColor track = DashboardColor::label(0.07);
// Thin separators.
inline constexpr DashboardColor hairline = DashboardColor::label(0.1);
}  // namespace Palette

}  // namespace tarnwick
