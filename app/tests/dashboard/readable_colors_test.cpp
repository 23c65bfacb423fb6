/*
 * Checks that the colours the windows, the Close button and the tray menu use keep enough contrast
 * to be read. The contrast formula is first pinned to known values, and the later tests then rely
 * on it. A table of foreground and background functions is run against a light and a dark palette,
 * so a colour is computed from the palette it is drawn with. The last two tests build a real
 * action row and a real menu and read the colours back from them, which catches a widget that
 * doesn't use the readable colour.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <functional>
#include <memory>

#include "app/dashboard/action_row.h"
#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/readable_colors.h"
#include "app/tray/information_menu.h"
#include "app/tray/menu_builder.h"

namespace tarnwick {
namespace {

// The palettes the windows are drawn with: the desktop's light one (Qt's own, as on a desktop
// without a theme) and a dark one, each as the application adjusts it at start.
struct NamedPalette {
    const char* name;
    QPalette palette;
};

// The style is needed only to ask for its standard palette. It is owned here and destroyed on
// return, while the palettes are returned by value and outlive it.
std::vector<NamedPalette> palettes() {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return {{"light", Readable::applicationPalette(fusion->standardPalette())},
            {"dark", Readable::applicationPalette(Readable::darkPalette())}};
}

TEST(Readable, ContrastFollowsTheWcagFormula) {
    // The formula is (lighter + 0.05) / (darker + 0.05) on relative luminance, so black on white
    // gives 1.05 / 0.05 = 21, the highest ratio there is, and a colour on itself gives 1.
    EXPECT_NEAR(Readable::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(Readable::contrast(Qt::white, Qt::white), 1.0, 0.001);
    // White on the dashboard's red as it was: 3.5:1, short of 4.5.
    EXPECT_NEAR(Readable::contrast(Qt::white, QColor(235, 87, 69)), 3.5, 0.05);
    // This grey has a luminance of about 0.181, so 1.05 / 0.231 gives 4.54, just above the 4.5
    // needed for text. A small error in the formula would show here.
    EXPECT_NEAR(Readable::contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.02);
}

// Each text and edge the windows draw, read from the code that draws it, against what it is
// drawn on.
TEST(Readable, EveryTextAndEdgeMeetsWcagAaInLightAndDark) {
    // The colours are held as functions, not values, because each case is evaluated once for each
    // palette. The ratio is the least contrast allowed: kText for words, kBoundary for edges,
    // fills and the focus ring.
    struct Case {
        const char* what;
        std::function<QColor(const QPalette&)> foreground;
        std::function<QColor(const QPalette&)> background;
        double ratio;
    };
    auto window = [](const QPalette& p) { return p.color(QPalette::Window); };
    auto base = [](const QPalette& p) { return p.color(QPalette::Base); };
    // Used on both sides of the table: as the background under the white label, and as the
    // foreground against the window. A change to this fill has to satisfy both, and on a dark
    // window darkening it helps the label but costs the edge.
    auto closeFill = [](const QPalette& p) {
        return Readable::fillUnder(Qt::white, toQColor(Palette::close, p));
    };
    // Like the Close fill, this one has two neighbours to satisfy: the selected item's text on top
    // of it and the unselected buttons beside it.
    auto checkedFill = [](const QPalette& p) {
        return Readable::fillUnder(p.color(QPalette::HighlightedText),
                                   p.color(QPalette::Highlight));
    };
    const std::vector<Case> cases = {
        {"primary text", primaryColor, window, Readable::kText},
        {"secondary text", secondaryColor, window, Readable::kText},
        {"grey captions (tertiary)", tertiaryColor, window, Readable::kText},
        {"placeholder text on the window",
         [](const QPalette& p) { return p.color(QPalette::PlaceholderText); }, window,
         Readable::kText},
        {"placeholder text in a field",
         [](const QPalette& p) { return p.color(QPalette::PlaceholderText); }, base,
         Readable::kText},
        {"red text", [](const QPalette& p) { return textColor(Palette::close, p); }, window,
         Readable::kText},
        {"green result line", [](const QPalette& p) { return textColor(Palette::calm, p); }, window,
         Readable::kText},
        {"orange growth line", [](const QPalette& p) { return textColor(Palette::caution, p); },
         window, Readable::kText},
        {"white on the red Close button", [](const QPalette&) { return QColor(Qt::white); },
         closeFill, Readable::kText},
        {"the Close button's edge on the window", closeFill, window, Readable::kBoundary},
        {"control boundaries", boundaryColor, window, Readable::kBoundary},
        {"focus ring", focusColor, window, Readable::kBoundary},
        {"text of the selected filter or page",
         [](const QPalette& p) { return p.color(QPalette::HighlightedText); }, checkedFill,
         Readable::kText},
        {"the selected filter against the others", checkedFill,
         [](const QPalette& p) { return p.color(QPalette::Button); }, Readable::kBoundary},
    };
    for (const auto& named : palettes()) {
        for (const auto& c : cases) {
            // Both colours are laid over the window colour before they are compared, so a partly
            // transparent one is measured as it appears on the window and not by its bare RGB
            // values.
            const QColor front = Readable::over(c.foreground(named.palette), window(named.palette));
            const QColor back = Readable::over(c.background(named.palette), window(named.palette));
            EXPECT_GE(Readable::contrast(front, back), c.ratio)
                << named.name << ": " << c.what << " " << front.name().toStdString() << " on "
                << back.name().toStdString();
        }
    }
}

TEST(Readable, TheCloseButtonIsDrawnInTheReadableRed) {
    ActionRow row(EngineAction{}, std::nullopt, ActionGroup::safe);
    // The cast gives null if the row's button is another kind of widget, and the assertion stops
    // the test before it is used.
    auto* button = qobject_cast<QPushButton*>(row.button());
    ASSERT_NE(button, nullptr);
    const QColor fill = button->palette().color(QPalette::Button);
    EXPECT_GE(Readable::contrast(Qt::white, fill), Readable::kText) << fill.name().toStdString();
    // A style sheet takes precedence over the palette when a button is drawn, so a readable
    // palette colour alone proves nothing. The sheet must name the same fill, in the "#rrggbb"
    // form that name() returns.
    EXPECT_TRUE(button->styleSheet().contains(fill.name())) << button->styleSheet().toStdString();
}

TEST(Readable, MenuInformationLinesAreDrawnAsReadableText) {
    for (const auto& named : palettes()) {
        InformationMenu menu;
        menu.setPalette(named.palette);
        // Default state and empty handlers are enough, as only the look of the lines is examined
        // and no action is triggered.
        fillLoadingMenu(menu, MenuState{}, MenuHandlers{});
        int lines = 0;
        for (QAction* action : menu.actions()) {
            // Only actions carrying the information property are measured; ordinary menu items are
            // passed over.
            if (!action->property(kInfoStyleProperty).isValid()) continue;
            ++lines;
            QStyleOptionMenuItem option;
            menu.styleOption(&option, action);
            // The state flag and the colour are separate conditions: the option must count as
            // enabled, while the colour is taken from the palette's Disabled group.
            EXPECT_TRUE(option.state & QStyle::State_Enabled) << action->text().toStdString();
            const QColor text = option.palette.color(QPalette::Disabled, QPalette::Text);
            EXPECT_GE(
                Readable::contrast(Readable::over(text, named.palette.color(QPalette::Window)),
                                   named.palette.color(QPalette::Window)),
                Readable::kText)
                << named.name << ": " << action->text().toStdString();
        }
        // Without this count, a menu with no information lines would pass, because the loop would
        // have checked nothing.
        EXPECT_GT(lines, 0);
    }
}

}  // namespace
}  // namespace tarnwick
