/*
 * Adjusts the style option that Qt fills for each menu line, so that lines tagged with
 * kInfoStyleProperty are painted as readable text while all others keep the base look.
 */
#include "app/tray/information_menu.h"

#include <QStyleOptionMenuItem>

#include "app/dashboard/dashboard_style.h"
#include "app/tray/menu_builder.h"

namespace tarnwick {

void InformationMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (!action || !action->property(kInfoStyleProperty).isValid()) return;
    const auto style = static_cast<InfoStyle>(action->property(kInfoStyleProperty).toInt());
    // Drawn as enabled text, but never highlighted: it is information, not a command.
    option->state |= QStyle::State_Enabled;
    option->state &= ~QStyle::State_Selected;
    const QPalette& menuPalette = palette();
    const QColor text =
        style == InfoStyle::secondary ? secondaryColor(menuPalette) : primaryColor(menuPalette);
    // Which colour group and text role is read for an item is up to the style, so all nine pairs
    // are set; one left out could bring back the greyed colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option->palette.setColor(group, QPalette::Text, text);
        option->palette.setColor(group, QPalette::WindowText, text);
        option->palette.setColor(group, QPalette::ButtonText, text);
    }
}

}  // namespace tarnwick
