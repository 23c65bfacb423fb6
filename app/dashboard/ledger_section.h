#pragma once

#include <QWidget>

#include "core/ledger/ledger_types.h"

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tarnwick {

// The last block of the memory page: what the stall ledger learned in the last seven days, as
// four figures and a table of the latest incidents.
class LedgerSection : public QWidget {
    Q_OBJECT
public:
    explicit LedgerSection(QWidget* parent = nullptr);
    void setSummary(const LedgerSummary& summary);

    // The figures shown, in order ("Stalls caught", ...), and the cells of each table line.
    QStringList figureValues() const;
    std::vector<QStringList> tableLines() const;
    bool showsEmptyState() const;
    // What the system ended for want of memory: the count line, then one line per process.
    QStringList endedLines() const;

    // "Dec 13, 14:05" in the user's locale, for a ledger date.
    static QString startedText(double secondsSince2001);

private:
    void setEnded(const std::vector<LedgerOomKill>& kills);

    QLabel* empty_ = nullptr;
    QWidget* figures_ = nullptr;
    std::vector<QLabel*> values_;
    QWidget* table_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QStringList> lines_;
    QWidget* ended_ = nullptr;
    QVBoxLayout* endedColumn_ = nullptr;
    QStringList endedLines_;
};

}  // namespace tarnwick
