#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/clock.h"
#include "app/dashboard/confirm_sheet.h"
#include "app/dashboard/page_picker.h"
#include "app/dashboard/process_fetch.h"
#include "app/settings/user_defaults.h"

class QLabel;
class QStackedWidget;
class QTimer;

namespace tarnwick {

class TarnwickStore;
class DashboardFlows;
class ErrorPage;
class Locator;
class MemoryPage;

// The dashboard window: created once, kept when closed, brought forward by every show(). A page
// picker chooses the memory page or the background page. It reads the shared store only; every
// button's action runs through the store by way of the dashboard's flows.
class DashboardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kIdentifier = "dashboard";

    // Where the window reaches outside itself; tests hand in their own.
    struct Services {
        ProcessFetch fetch;                // none: the real process tree
        std::shared_ptr<Locator> locator;  // none: the desktop's file manager
    };

    DashboardWindow(TarnwickStore& store, UserDefaults& defaults,
                    std::shared_ptr<const Clock> clock, std::function<void()> openSettings,
                    QWidget* parent = nullptr, Services services = {});
    ~DashboardWindow() override;

    // Shows the window (restoring its saved frame the first time) and brings it to the front.
    void showAndActivate();

    // Confirmations shown on this window; nothing happens while the window is not open.
    QMessageBox* presentConfirm(DashboardConfirm kind, const std::string& title,
                                const std::string& message, ConfirmSheet::Continuation then);
    void setConfirmSheet(std::unique_ptr<ConfirmSheet> sheet);

    // The footer's text for the time since the store's last update: "", "live", "7s ago".
    static QString updatedText(std::optional<WallTime> updatedAt, WallTime now);

    // Optional extra command shown in the header (the tray menu on desktops without a tray).
    void setMenuButton(std::function<void(QPoint)> showMenu);

    // The background page's content; the window owns it from then on.
    void setBackgroundPage(QWidget* page);
    void showPage(DashboardPage page);

    MemoryPage* memoryPage() const { return memoryPage_; }
    DashboardFlows* flows() const { return flows_; }
    PagePicker* picker() const { return picker_; }
    QWidget* currentPage() const;

Q_SIGNALS:
    // The gear button or its shortcut.
    void settingsRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshFromStore();
    void refreshFooter();
    void saveFrame();

    TarnwickStore& store_;
    UserDefaults& defaults_;
    std::shared_ptr<const Clock> clock_;
    std::function<void()> openSettings_;
    std::unique_ptr<ConfirmSheet> sheet_;
    bool frameRestored_ = false;

    PagePicker* picker_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    ErrorPage* errorPage_ = nullptr;
    MemoryPage* memoryPage_ = nullptr;
    QWidget* backgroundPage_ = nullptr;
    DashboardFlows* flows_ = nullptr;
    QLabel* footerUpdated_ = nullptr;
    QTimer* footerTimer_ = nullptr;
};

}  // namespace tarnwick
