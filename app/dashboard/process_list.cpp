#include "app/dashboard/process_list.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dashboard/dashboard_style.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

QPushButton* tintedButton(const QString& text, const DashboardColor& tint, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, textColor(tint, pal));
    b->setPalette(pal);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

ProcessList::ProcessList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("processList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
}

QString ProcessList::endHelp(Pid pid, const PidSet& protectedPids, const PidSet& keptPids) {
    if (keptPids.count(pid)) return tr("Protected: kept profile in Settings");
    if (protectedPids.count(pid)) return tr("Protected: Pellmark needs this process");
    return tr("End this process");
}

QString ProcessList::endedText() { return tr("Ended, waiting for its parent"); }

QString ProcessList::endTabsText(const std::vector<ProcessRow>& tabs) {
    double mb = 0;
    for (const auto& t : tabs) mb += t.rssMB;
    return tr("End %1 heaviest tab%2 \u00B7 ")
               .arg(tabs.size())
               .arg(tabs.size() == 1 ? QString() : QStringLiteral("s")) +
           QString::fromStdString(fmtMB(mb));
}

void ProcessList::show(const std::vector<ProcessRow>& rows,
                       const std::vector<ProcessRow>& heaviestTabs, const PidSet& protectedPids,
                       const PidSet& keptPids) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        discardLater(item->widget());
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                discardLater(inner->widget());
                delete inner;
            }
        }
        delete item;
    }

    // Ended processes (zombies) are listed for what they are; nothing can be sent to them.
    std::vector<ProcessRow> live;
    for (const auto& row : rows) {
        if (!row.ended) live.push_back(row);
    }
    if (!heaviestTabs.empty() || live.size() >= 2) {
        auto* buttons = new QWidget(this);
        auto* line = new QHBoxLayout(buttons);
        line->setContentsMargins(0, 0, 0, 0);
        if (!heaviestTabs.empty()) {
            auto* tabs = tintedButton(endTabsText(heaviestTabs), Palette::close, buttons);
            tabs->setObjectName(QStringLiteral("endTabs"));
            tabs->setToolTip(
                QStringLiteral("Ends the pages using the most memory. They show a "
                               "crash page; Reload brings each back."));
            connect(tabs, &QPushButton::clicked, this,
                    [this, heaviestTabs] { Q_EMIT endTabsRequested(heaviestTabs); });
            line->addWidget(tabs);
        }
        if (live.size() >= 2) {
            auto* all = new QPushButton(tr("Quit all %1").arg(live.size()), buttons);
            quitAll_ = all;
            all->setObjectName(QStringLiteral("quitAll"));
            connect(all, &QPushButton::clicked, this, [this, live] { Q_EMIT endRequested(live); });
            line->addWidget(all);
        }
        line->addStretch();
        column->addWidget(buttons);
    }

    ends_.clear();
    auto* table = new QWidget(this);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    const QColor secondary = secondaryColor(palette());
    int r = 0;
    for (const auto& row : rows) {
        auto* pid = new QLabel(QString::asprintf("%d", row.pid), table);
        pid->setFont(digitsFont(font(), 10));
        QPalette pal = pid->palette();
        pal.setColor(QPalette::WindowText, secondary);
        pid->setPalette(pal);
        auto* name = new ElidingLabel(table);
        name->setFullText(QString::fromStdString(row.name));
        name->setToolTip(QString::fromStdString(row.command));
        name->setFont(pointFont(font(), 12));
        auto* size = new QLabel(QString::fromStdString(fmtMB(row.rssMB)), table);
        size->setFont(digitsFont(font(), 11));
        size->setFixedWidth(54);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* cpu = new QLabel(QString::asprintf("%.1f%%", row.cpu), table);
        cpu->setFont(digitsFont(font(), 11));
        cpu->setFixedWidth(42);
        cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cpu->setPalette(pal);
        if (row.ended) {
            auto* ended = new QLabel(endedText(), table);
            ended->setPalette(pal);
            ended->setFont(pointFont(font(), 11));
            ended->setToolTip(
                tr("This process has ended; it stays listed until the program "
                   "that started it collects it. There is nothing left to end."));
            name->setAccessibleName(QString::fromStdString(row.name) + QStringLiteral(", ") +
                                    endedText());
            grid->addWidget(pid, r, 0);
            grid->addWidget(name, r, 1);
            grid->addWidget(ended, r, 2, 1, 3, Qt::AlignRight | Qt::AlignVCenter);
            ++r;
            continue;
        }
        auto* end = new QPushButton(tr("End"), table);
        end->setFixedWidth(48);
        const QString help = endHelp(row.pid, protectedPids, keptPids);
        end->setToolTip(help);
        // Named with its process: every row has an "End" button.
        end->setAccessibleName(
            tr("End %1 (pid %2)").arg(QString::fromStdString(row.name)).arg(row.pid));
        end->setAccessibleDescription(QString::fromStdString(row.name) +
                                      tr(" (pid %1). ").arg(row.pid) + help);
        end->setEnabled(!keptPids.count(row.pid) && !protectedPids.count(row.pid));
        connect(end, &QPushButton::clicked, this, [this, row] { Q_EMIT endRequested({row}); });
        grid->addWidget(pid, r, 0);
        grid->addWidget(name, r, 1);
        grid->addWidget(size, r, 2);
        grid->addWidget(cpu, r, 3);
        grid->addWidget(end, r, 4);
        ends_.emplace_back(end);
        ++r;
    }
    column->addWidget(table);
}

void ProcessList::keyPressEvent(QKeyEvent* event) {
    const auto focused = std::find(ends_.begin(), ends_.end(), focusWidget());
    if (focused == ends_.end() || !*focused) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto at = focused - ends_.begin();
    const auto count = static_cast<std::ptrdiff_t>(ends_.size());
    switch (event->key()) {
        case Qt::Key_Delete:
            if ((*focused)->isEnabled()) (*focused)->click();
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const auto next = at + (event->key() == Qt::Key_Up ? -1 : 1);
            if (next >= 0 && next < count && ends_[next]) ends_[next]->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
        default:
            QWidget::keyPressEvent(event);
    }
}

void ProcessList::contextMenuEvent(QContextMenuEvent* event) {
    QAbstractButton* line = nullptr;
    for (const auto& end : ends_) {
        if (!end) continue;
        const QRect area(end->mapTo(this, QPoint(0, 0)), end->size());
        if (event->pos().y() >= area.top() - 2 && event->pos().y() <= area.bottom() + 2) {
            line = end;
            break;
        }
    }
    if (!line && event->reason() == QContextMenuEvent::Keyboard) {
        const auto focused = std::find(ends_.begin(), ends_.end(), focusWidget());
        if (focused != ends_.end()) line = *focused;
    }
    popUpRowMenu(this, event->globalPos(), {line, quitAll_.data()});
    event->accept();
}

}  // namespace tarnwick
