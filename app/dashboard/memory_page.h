#pragma once

#include <QWidget>
#include <optional>

#include "app/dashboard/consumer_table.h"
#include "app/dashboard/process_fetch.h"

class QLineEdit;
class QScrollArea;

namespace tarnwick {

class TarnwickStore;
class UserDefaults;
class WelcomeCard;
class DashboardHeader;
class MeterRow;
class MemoryBar;
class Ruler;
class LedgerSection;
class FreeUpPanel;

// The memory page: on the left a scrolling column (welcome card, header, meters, the memory bar
// with its ruler and legend, the consumer table and the stall ledger section), on the right the
// free-up panel. It reads the store and shows its snapshot; the window connects the signals of
// its header, consumer table and panel to the dashboard's flows.
class MemoryPage : public QWidget {
    Q_OBJECT
public:
    MemoryPage(TarnwickStore& store, UserDefaults& defaults, ProcessFetch fetch,
               QWidget* parent = nullptr);

    // Shows the store's snapshot (the caller shows this page only while there is one).
    void refresh();
    void setLastResult(const std::optional<QString>& text);
    void scrollToTop();
    // Gives the consumer table's "Filter" field the keyboard focus, its text selected (Ctrl+F).
    void focusFilter();

    DashboardHeader* header() const { return header_; }
    // The welcome card, while it has not been put away for good; else null.
    WelcomeCard* welcomeCard() const { return welcome_; }
    MeterRow* meters() const { return meters_; }
    MemoryBar* bar() const { return bar_; }
    Ruler* ruler() const { return ruler_; }
    ConsumerTable* table() const { return table_; }
    LedgerSection* ledger() const { return ledger_; }
    FreeUpPanel* panel() const { return panel_; }

private:
    void refreshLedger();
    void applyHover();

    TarnwickStore& store_;
    UserDefaults& defaults_;
    QScrollArea* scroll_ = nullptr;
    WelcomeCard* welcome_ = nullptr;
    DashboardHeader* header_ = nullptr;
    MeterRow* meters_ = nullptr;
    MemoryBar* bar_ = nullptr;
    Ruler* ruler_ = nullptr;
    ConsumerTable* table_ = nullptr;
    QLineEdit* filter_ = nullptr;
    LedgerSection* ledger_ = nullptr;
    FreeUpPanel* panel_ = nullptr;
};

}  // namespace tarnwick
