#include "app/tray/status_item.h"

#include <QCursor>
#include <QMenu>

#include "app/tray/information_menu.h"
#include "app/tray/menu_mirror.h"

namespace tarnwick {

StatusItem::StatusItem(QObject* parent)
    : QObject(parent), menu_(std::make_unique<InformationMenu>()) {
    menu_->setToolTipsVisible(true);
    look_.kind = StatusLook::Kind::loading;
    tray_.setIcon(statusIcon(look_));
    tray_.setToolTip(QStringLiteral("Pellmark"));
    tray_.setContextMenu(menu_.get());
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A left click opens the menu, as clicking a status item does elsewhere; the right click
        // is served by the tray itself through the context menu.
        if (r == QSystemTrayIcon::Trigger) popUpMenu();
    });
    // Emitted before a pop-up shows and when a tray host announces that it shows the menu (its
    // AboutToShow call), so the content is filled in before either reads it.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { fillPending(); });
    tray_.show();
}

StatusItem::~StatusItem() {
    tray_.setContextMenu(nullptr);
    tray_.hide();
}

bool StatusItem::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void StatusItem::show(const StatusLook& look) {
    // Most refreshes change nothing the item shows; the tray then hears nothing either.
    if (look == look_ && iconShown_) return;
    iconShown_ = true;
    look_ = look;
    tray_.setIcon(statusIcon(look));
    tray_.setToolTip(look.trayToolTip());
}

void StatusItem::setMenuContent(MenuFill fill) {
    pending_ = std::move(fill);
    // The first content goes in at once: a host that reads the menu without announcing it first
    // still finds the commands (Open Dashboard, Quit) in it.
    if (menu_->actions().isEmpty()) fillPending();
}

void StatusItem::popUpMenu(std::optional<QPoint> at) {
    if (!menu_->isVisible()) menu_->popup(at.value_or(QCursor::pos()));
}

void StatusItem::fillPending(WhileShownHere shown) {
    if (!pending_ || (menu_->isVisible() && shown == WhileShownHere::wait)) return;
    const MenuFill fill = std::move(pending_);
    pending_ = nullptr;
    auto model = std::make_unique<QMenu>();
    model->setToolTipsVisible(true);
    fill(*model);
    mirrorMenu(*menu_, *model);
    // The old model goes later, not now: this may run inside the triggered signal of one of its
    // items (a menu command that changes what the menu shows).
    if (model_) model_.release()->deleteLater();
    model_ = std::move(model);
}

}  // namespace tarnwick
