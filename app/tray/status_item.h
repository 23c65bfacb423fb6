#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

#include "app/tray/status_icon.h"

class QMenu;

namespace tarnwick {

// The tray icon: shows a StatusLook and opens its menu on a click. The menu is one object for the
// life of the item: each change is filled into a model menu that is never shown, and the live menu
// is made to mirror it, keeping every item (and above all every submenu) that still has its place
// and leaving alone every item whose look did not change. The tray exports the live menu item by
// item, and menus or submenus made anew on every refresh cost memory inside the tray code that is
// never given back. New contents wait until the menu is about to show (a tray host asks for that
// before it shows the menu, and so does a pop-up here): a menu nobody opens costs the tray, and
// the panel it wakes, nothing; an open menu never changes under the pointer.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    // Whether the desktop offers a tray to show the icon in.
    static bool trayAvailable();

    void show(const StatusLook& look);
    const StatusLook& look() const { return look_; }
    // The tray icon's identity, which changes only when a different look is shown (for tests).
    qint64 iconCacheKey() const { return tray_.icon().cacheKey(); }

    using MenuFill = std::function<void(QMenu&)>;
    // Has `fill` add the new items to an empty menu, which the live one mirrors when it is next
    // about to show (the very first content at once).
    void setMenuContent(MenuFill fill);
    // The one menu.
    QMenu* menu() const { return menu_.get(); }
    // Opens the menu at `at` (the pointer when none); used for left clicks and by windows that
    // offer the menu.
    void popUpMenu(std::optional<QPoint> at = std::nullopt);
    // Whether content may go into a pop-up this application shows right now.
    enum class WhileShownHere { wait, fill };
    // Fills the waiting content in now: for a menu a tray host announced and still shows, whose
    // fresher content must not wait for the next opening. A pop-up shown here is left as it is
    // unless `shown` says fill (the run its opening asked for, arriving just after it opened,
    // before the pointer has had time to settle on an item).
    void fillPending(WhileShownHere shown = WhileShownHere::wait);

private:
    std::unique_ptr<QMenu> menu_;  // declared before the tray, which refers to it
    // The menu last filled, whose items the live menu's items trigger.
    std::unique_ptr<QMenu> model_;
    QSystemTrayIcon tray_;
    StatusLook look_;
    bool iconShown_ = false;  // a look was shown (the constructor's is only a placeholder)
    MenuFill pending_;
};

}  // namespace tarnwick
