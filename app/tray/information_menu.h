#pragma once

#include <QMenu>

namespace tarnwick {

// The application's menu as a pop-up: its information lines (items with an InfoStyle) are drawn
// as plain text in the menu's text colour (secondary lines in the readable secondary colour),
// never highlighted like a command, though choosing one opens the dashboard.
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
