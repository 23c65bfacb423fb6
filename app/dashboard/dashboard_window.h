#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/clock.h"
#include "app/dashboard/confirm_sheet.h"
#include "app/settings/user_defaults.h"

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QTimer;

namespace tarnwick {

class TarnwickStore;
class DashboardHeader;
class WelcomeCard;

// The dashboard window: created once, kept when closed, brought forward by every show(). It reads
// the shared store only; "Refresh now" and "Try again" ask the store for fresh data. The memory
// page's own content goes into `memoryContent()`.
class DashboardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kIdentifier = "dashboard";

    // The two pages of the picker at the top left.
    enum class Page { memory, background };

    DashboardWindow(TarnwickStore& store, UserDefaults& defaults,
                    std::shared_ptr<const Clock> clock, std::function<void()> openSettings,
                    QWidget* parent = nullptr);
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

    QWidget* memoryContent() const { return memoryContent_; }

    // The page picker: "Memory" and "Background".
    void showPage(Page page);
    Page page() const;
    // Puts the background page's content in place of its placeholder; the window owns it.
    void setBackgroundPage(QWidget* content);
    QWidget* backgroundPage() const { return backgroundPage_; }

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

    DashboardHeader* header_ = nullptr;
    WelcomeCard* welcome_ = nullptr;
    QButtonGroup* pagePicker_ = nullptr;
    QStackedWidget* sections_ = nullptr;  // the memory page and the background page
    QWidget* memorySection_ = nullptr;
    QWidget* backgroundPage_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* memoryPage_ = nullptr;
    QWidget* memoryContent_ = nullptr;
    QLabel* footerUpdated_ = nullptr;
    QTimer* footerTimer_ = nullptr;
};

}  // namespace tarnwick
