#pragma once

#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/background/background_page.h"
#include "app/clock.h"
#include "app/dashboard/confirm_sheet.h"
#include "app/dashboard/page_picker.h"
#include "app/dashboard/process_fetch.h"
#include "app/settings/user_defaults.h"

class QLabel;
class QStackedWidget;
class QTimer;

namespace tarnwick {

class ActionRunner;
class TarnwickStore;
class DashboardFlows;
class ErrorPage;
class HistoryPage;
class HistoryService;
class Locator;
class MemoryPage;

// The dashboard window: created once, kept when closed, brought forward by every show(). A page
// picker chooses the memory page or the background page. It reads the shared store only; the
// signals of every page's buttons are connected once, here, to the flows, which confirm on this
// window and end through the action runner.
class DashboardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kIdentifier = "dashboard";

    // Where the window reaches outside itself; tests hand in their own.
    struct Services {
        ProcessTools tools;                        // the process table the page reads
        Pid selfPid = 0;                           // this application, never offered for ending
        std::shared_ptr<const ActionTrace> trace;  // confirmations are traced here
        ProcessFetch fetch;                        // none: the real process tree
        std::shared_ptr<Locator> locator;          // none: the desktop's file manager
        std::shared_ptr<JobSource> jobs;           // none: the background page lists nothing
        BackgroundPage::Desktop desktop;           // how the background page shows files
        HistoryService* history = nullptr;         // none: the history page says none is kept
    };

    // `input` is the latest click or key press, which each confirmation's answer records.
    DashboardWindow(TarnwickStore& store, ActionRunner& runner, UserDefaults& defaults,
                    std::shared_ptr<const Clock> clock, const InputTracker& input,
                    Services services, QWidget* parent = nullptr);
    ~DashboardWindow() override;

    // Shows the window (restoring its saved frame the first time) and brings it to the front.
    void showAndActivate();

    // Confirmations shown on this window; nothing happens while the window is not open.
    QMessageBox* presentConfirm(DashboardConfirm kind, const std::string& title,
                                const std::string& message, ConfirmSheet::Continuation then);

    // The footer's text for the time since the store's last update: "", "live", "7s ago".
    static QString updatedText(std::optional<WallTime> updatedAt, WallTime now);

    // Adds the menu button (and F10) to the header, for desktops without a tray: it asks for
    // the application's menu with menuRequested.
    void showMenuButton();
    void showPage(DashboardPage page);

    MemoryPage* memoryPage() const { return memoryPage_; }
    ErrorPage* errorPage() const { return errorPage_; }
    HistoryPage* historyPage() const { return historyPage_; }
    DashboardFlows* flows() const { return flows_; }
    PagePicker* picker() const { return picker_; }
    QWidget* currentPage() const;

Q_SIGNALS:
    // The gear button or its shortcut.
    void settingsRequested();
    // The header's menu button or F10: the menu opens at `at` (screen coordinates).
    void menuRequested(QPoint at);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshFromStore();
    void refreshFooter();
    void saveFrame();
    void addShortcut(const QKeySequence& key, std::function<void()> then);

    TarnwickStore& store_;
    UserDefaults& defaults_;
    std::shared_ptr<const Clock> clock_;
    ConfirmSheet sheet_;
    bool frameRestored_ = false;
    bool menuShortcut_ = false;

    PagePicker* picker_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    ErrorPage* errorPage_ = nullptr;
    MemoryPage* memoryPage_ = nullptr;
    QWidget* backgroundPage_ = nullptr;
    HistoryPage* historyPage_ = nullptr;
    DashboardFlows* flows_ = nullptr;
    QLabel* footerUpdated_ = nullptr;
    QTimer* footerTimer_ = nullptr;
};

}  // namespace tarnwick
