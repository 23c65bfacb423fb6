#include "app/tray/status_item.h"

#include <QCursor>
#include <QMenu>

namespace tarnwick {

StatusItem::StatusItem(QObject* parent) : QObject(parent) {
    look_.kind = StatusLook::Kind::loading;
    tray_.setIcon(statusIcon(look_));
    tray_.setToolTip(QStringLiteral("Pellmark"));
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A left click opens the menu, as clicking a status item does elsewhere; the right click
        // is served by the tray itself through the context menu.
        if (r == QSystemTrayIcon::Trigger) popUpMenu();
    });
    tray_.show();
}

StatusItem::~StatusItem() {
    tray_.setContextMenu(nullptr);
    tray_.hide();
}

bool StatusItem::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void StatusItem::show(const StatusLook& look) {
    look_ = look;
    tray_.setIcon(statusIcon(look));
    tray_.setToolTip(look.toolTip);
}

void StatusItem::setMenu(std::unique_ptr<QMenu> menu) {
    if (menu_ && menu_->isVisible()) {
        if (!pending_) {
            connect(menu_.get(), &QMenu::aboutToHide, this, &StatusItem::installPending,
                    Qt::QueuedConnection);
        }
        pending_ = std::move(menu);
        return;
    }
    pending_ = std::move(menu);
    installPending();
}

QMenu* StatusItem::menu() const { return pending_ ? pending_.get() : menu_.get(); }

void StatusItem::popUpMenu(std::optional<QPoint> at) {
    if (menu_ && !menu_->isVisible()) menu_->popup(at.value_or(QCursor::pos()));
}

void StatusItem::installPending() {
    if (!pending_) return;
    tray_.setContextMenu(pending_.get());
    if (menu_) {
        QMenu* old = menu_.release();
        old->deleteLater();
    }
    menu_ = std::move(pending_);
}

}  // namespace tarnwick
