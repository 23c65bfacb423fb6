#pragma once

#include <QLocale>
#include <QTimeZone>
#include <QWidget>

#include "core/ledger/ledger_types.h"

class QVBoxLayout;

namespace tarnwick {

class TarnwickStore;

// The "Activity" tab: everything closed for the user, newest first, kept current while open.
class ActivityTab : public QWidget {
    Q_OBJECT
public:
    explicit ActivityTab(TarnwickStore& store, QWidget* parent = nullptr);

    // For pictures and tests: the locale and time zone of the rows' times.
    void setTimeFormat(const QLocale& locale, const QTimeZone& zone);

private:
    void rebuild();
    QWidget* rowFor(const LedgerAction& action) const;

    TarnwickStore& store_;
    QVBoxLayout* rows_ = nullptr;
    std::vector<LedgerAction> shown_;
    bool shownOnce_ = false;
    QLocale locale_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
};

}  // namespace tarnwick
