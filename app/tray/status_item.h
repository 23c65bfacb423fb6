#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

#include "app/tray/status_icon.h"

class QMenu;

namespace tarnwick {

// The tray icon: shows a StatusLook and opens the installed menu on a click. A menu installed
// while the previous one is open waits until that one closes, so an open menu never changes
// under the pointer.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    // Whether the desktop offers a tray to show the icon in.
    static bool trayAvailable();

    void show(const StatusLook& look);
    const StatusLook& look() const { return look_; }

    // Installs `menu` (owned from now on) as the icon's menu.
    void setMenu(std::unique_ptr<QMenu> menu);
    // The menu shown now (or the one installed last when none is open).
    QMenu* menu() const;
    // Opens the menu at `at` (the pointer when none); used for left clicks and by windows that
    // offer the menu.
    void popUpMenu(std::optional<QPoint> at = std::nullopt);

private:
    void installPending();

    QSystemTrayIcon tray_;
    StatusLook look_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QMenu> pending_;
};

}  // namespace tarnwick
