#pragma once

#include <QMenu>

namespace tarnwick {

// The application's menu as a pop-up: its information lines (items with an InfoStyle, disabled
// because there is nothing to do with them) are drawn as readable text in the menu's text
// colour (secondary lines in the readable secondary colour), not greyed out like unavailable
// commands.
class InformationMenu final : public QMenu {
public:
    using QMenu::QMenu;
    // The option a line is drawn with (public for the readability tests).
    void styleOption(QStyleOptionMenuItem* option, const QAction* action) const {
        initStyleOption(option, action);
    }

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace tarnwick
