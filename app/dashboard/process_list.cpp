/*
 * Builds the lines and buttons for a set of processes and turns clicks on them into signals; it
 * ends nothing itself. show() stores its arguments and calls redraw(), which discards the old
 * lines and buttons and builds new ones. A click on the sort header runs redraw() again over the
 * stored rows, without a new fetch. The End buttons of live processes are collected in ends_,
 * which the key and context menu handlers search to find the process that is meant.
 */
#include "app/dashboard/process_list.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/sort_header.h"
#include "app/platform/accessible_roles.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

// Passes the tint through textColor(), which shifts it until it is readable on the palette's
// backgrounds.
QPushButton* tintedButton(const QString& text, const DashboardColor& tint, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, textColor(tint, pal));
    b->setPalette(pal);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// The widths of a process line's columns, shared by the header, and the columns' places.
namespace ProcessColumns {
constexpr int kSpacing = 10;
constexpr int kSizeWidth = 72;  // room for "1023 MB" and the header "MEMORY ▾"
constexpr int kCpuWidth = 42;
constexpr int kEndWidth = 48;
// These follow the order of the addColumn() calls in the constructor, because redraw() compares
// them with the column number it gets from the header. Change both together.
enum Index { pidIndex, nameIndex, memoryIndex, cpuIndex };
}  // namespace ProcessColumns

ProcessList::ProcessList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("processList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    buttons_ = new QWidget(this);
    auto* line = new QHBoxLayout(buttons_);
    line->setContentsMargins(0, 0, 0, 0);
    buttons_->hide();
    column->addWidget(buttons_);

    // Pids have up to seven digits (the kernel's largest is 4194304).
    pidWidth_ = QFontMetrics(digitsFont(font(), 10)).horizontalAdvance(QStringLiteral("0000000"));
    header_ = new SortHeader(this);
    header_->line()->setSpacing(ProcessColumns::kSpacing);
    header_->addColumn(tr("PID"), SortHeader::Kind::figures, pidWidth_, Qt::AlignLeft);
    header_->addColumn(tr("Name"), SortHeader::Kind::names, 0, Qt::AlignLeft);
    header_->addColumn(tr("Memory"), SortHeader::Kind::figures, ProcessColumns::kSizeWidth,
                       Qt::AlignRight);
    header_->addColumn(tr("CPU"), SortHeader::Kind::figures, ProcessColumns::kCpuWidth,
                       Qt::AlignRight);
    // Leaves room for the End buttons, which have no heading: 10 + 48 = 58 pixels, the gap and
    // button width of each live line. Without it the headings would not stand over their columns.
    header_->addSpacing(ProcessColumns::kSpacing + ProcessColumns::kEndWidth);
    header_->hide();
    connect(header_, &SortHeader::sortChanged, this, &ProcessList::redraw);
    column->addWidget(header_);

    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("processLines"));
    list_->setAccessibleName(tr("Processes"));
    setAccessibleRole(list_, QAccessible::List);
    auto* lines = new QVBoxLayout(list_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    column->addWidget(list_);
}

void ProcessList::setOwnerName(const QString& name) {
    list_->setAccessibleName(tr("Processes of %1").arg(name));
}

// Reads the lines back from the layout, so the result follows the current sort order and includes
// ended processes, which ends_ does not.
std::vector<QWidget*> ProcessList::lines() const {
    std::vector<QWidget*> out;
    auto* column = list_->layout();
    for (int i = 0; i < column->count(); ++i) {
        if (QWidget* w = column->itemAt(i)->widget()) out.push_back(w);
    }
    return out;
}

// Kept pids are tested first because the protected set may contain them too, as
// systemProcessFetch() merges them in. The other way round, a kept process would show the wrong
// reason.
QString ProcessList::endHelp(Pid pid, const PidSet& protectedPids, const PidSet& keptPids) {
    if (keptPids.count(pid)) return tr("Protected: kept profile in Settings");
    if (protectedPids.count(pid)) return tr("Protected: Pellmark needs this process");
    return tr("End this process");
}

QString ProcessList::endedText() { return tr("Ended, waiting for its parent"); }

// Adds up the memory of the given tabs. One tab reads "End 1 heaviest tab", two read "End 2
// heaviest tabs", each followed by the total size.
QString ProcessList::endTabsText(const std::vector<ProcessRow>& tabs) {
    double mb = 0;
    for (const auto& t : tabs) mb += t.rssMB;
    return tr("End %1 heaviest tab%2 \u00B7 ")
               .arg(tabs.size())
               .arg(tabs.size() == 1 ? QString() : QStringLiteral("s")) +
           QString::fromStdString(fmtMB(mb));
}

// Keeps copies, since redraw() needs them again whenever the sort order changes.
void ProcessList::show(const std::vector<ProcessRow>& rows,
                       const std::vector<ProcessRow>& heaviestTabs, const PidSet& protectedPids,
                       const PidSet& keptPids) {
    rows_ = rows;
    tabs_ = heaviestTabs;
    protected_ = protectedPids;
    kept_ = keptPids;
    redraw();
}

// Rebuilds the buttons and lines from the stored rows. The steps are: empty both layouts, add the
// buttons that apply, sort a copy of the rows, then make one line per row and refill ends_.
void ProcessList::redraw() {
    auto* line = static_cast<QHBoxLayout*>(buttons_->layout());
    // takeAt() hands over the layout item, which is deleted here, while its widget goes to
    // discardLater(). For the stretch added further down, widget() is null.
    while (QLayoutItem* item = line->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    auto* column = static_cast<QVBoxLayout*>(list_->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }

    // Ended processes (zombies) are listed for what they are; nothing can be sent to them.
    std::vector<ProcessRow> live;
    for (const auto& row : rows_) {
        if (!row.ended) live.push_back(row);
    }
    if (!tabs_.empty()) {
        auto* tabs = tintedButton(endTabsText(tabs_), Palette::close, buttons_);
        tabs->setObjectName(QStringLiteral("endTabs"));
        tabs->setToolTip(
            QStringLiteral("Ends the pages using the most memory. They show a "
                           "crash page; Reload brings each back."));
        // The handler holds its own copy of the tabs, so a click asks for the same ones that the
        // button's text counted.
        connect(tabs, &QPushButton::clicked, this,
                [this, heaviest = tabs_] { Q_EMIT endTabsRequested(heaviest); });
        line->addWidget(tabs);
    }
    // A single live process already has its own End button, so this one appears from two on. With
    // three rows of which one has ended, it reads "Quit all 2".
    if (live.size() >= 2) {
        auto* all = new QPushButton(tr("Quit all %1").arg(live.size()), buttons_);
        // quitAll_ is a QPointer and turns null once the button is destroyed; contextMenuEvent()
        // reads it later.
        quitAll_ = all;
        all->setObjectName(QStringLiteral("quitAll"));
        connect(all, &QPushButton::clicked, this, [this, live] { Q_EMIT endRequested(live); });
        line->addWidget(all);
    }
    line->addStretch();
    buttons_->setVisible(!tabs_.empty() || live.size() >= 2);
    header_->setVisible(!rows_.empty());

    // Sorts a copy, so rows_ keeps the order in which the rows came in.
    std::vector<ProcessRow> shown = rows_;
    // The first function gives the text to sort by and needs no column number, as Name is the one
    // column of that kind. The second gives the figure: pid, CPU, or else memory.
    header_->order(
        shown, [](const ProcessRow& r, int) { return QString::fromStdString(r.name); },
        [](const ProcessRow& r, int c) {
            if (c == ProcessColumns::pidIndex) return static_cast<double>(r.pid);
            if (c == ProcessColumns::cpuIndex) return r.cpu;
            return r.rssMB;
        });

    ends_.clear();
    const QColor secondary = secondaryColor(palette());
    for (const auto& row : shown) {
        const QString name = QString::fromStdString(row.name);
        const QString sizeText = QString::fromStdString(fmtMB(row.rssMB));
        auto* item = new QWidget(list_);
        setAccessibleRole(item, QAccessible::ListItem);
        auto* cells = new QHBoxLayout(item);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(ProcessColumns::kSpacing);
        auto* pid = new QLabel(QString::asprintf("%d", row.pid), item);
        pid->setFont(digitsFont(font(), 10));
        pid->setFixedWidth(pidWidth_);
        QPalette pal = pid->palette();
        pal.setColor(QPalette::WindowText, secondary);
        pid->setPalette(pal);
        auto* label = new ElidingLabel(item);
        label->setFullText(name);
        label->setToolTip(QString::fromStdString(row.command));
        label->setFont(pointFont(font(), 12));
        cells->addWidget(pid);
        cells->addWidget(label, 1);
        // An ended process gets a text in place of size, CPU and button. The loop moves on before
        // ends_ is touched, so the keyboard and the context menu pass over such lines.
        if (row.ended) {
            auto* ended = new QLabel(endedText(), item);
            ended->setPalette(pal);
            ended->setFont(pointFont(font(), 11));
            ended->setToolTip(
                tr("This process has ended; it stays listed until the program "
                   "that started it collects it. There is nothing left to end."));
            label->setAccessibleName(name + QStringLiteral(", ") + endedText());
            item->setAccessibleName(tr("%1 (pid %2), %3").arg(name).arg(row.pid).arg(endedText()));
            cells->addWidget(ended, 0, Qt::AlignRight | Qt::AlignVCenter);
            column->addWidget(item);
            continue;
        }
        auto* size = new QLabel(sizeText, item);
        size->setFont(digitsFont(font(), 11));
        size->setFixedWidth(ProcessColumns::kSizeWidth);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QString cpuText = QString::asprintf("%.1f%%", row.cpu);
        auto* cpu = new QLabel(cpuText, item);
        cpu->setFont(digitsFont(font(), 11));
        cpu->setFixedWidth(ProcessColumns::kCpuWidth);
        cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cpu->setPalette(pal);
        item->setAccessibleName(
            tr("%1 (pid %2), %3, CPU %4").arg(name).arg(row.pid).arg(sizeText, cpuText));
        auto* end = new QPushButton(tr("End"), item);
        end->setFixedWidth(ProcessColumns::kEndWidth);
        const QString help = endHelp(row.pid, protected_, kept_);
        end->setToolTip(help);
        // Named with its process: every row has an "End" button.
        end->setAccessibleName(tr("End %1 (pid %2)").arg(name).arg(row.pid));
        end->setAccessibleDescription(name + tr(" (pid %1). ").arg(row.pid) + help);
        // Tests the same two sets as endHelp(), so a button is disabled exactly when its tooltip
        // gives a reason.
        end->setEnabled(!kept_.count(row.pid) && !protected_.count(row.pid));
        // Captures the row by value: `row` refers into `shown`, which is gone when redraw()
        // returns.
        connect(end, &QPushButton::clicked, this, [this, row] { Q_EMIT endRequested({row}); });
        cells->addWidget(size);
        cells->addWidget(cpu);
        cells->addWidget(end);
        ends_.emplace_back(end);
        column->addWidget(item);
    }
}

// Handles keys just while one of the End buttons is this widget's focus widget; other cases go to
// the base class.
void ProcessList::keyPressEvent(QKeyEvent* event) {
    const auto focused = std::find(ends_.begin(), ends_.end(), focusWidget());
    // focusWidget() can be null and would then match an entry whose button has been destroyed, so
    // the entry found is checked as well.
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
            // Movement stops at both ends instead of wrapping. With three buttons, Down on index 2
            // gives 3, which equals the count, so the focus stays; the key is accepted all the
            // same.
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
        // Compares heights only, so the pointer may be anywhere along the line. The 2 pixels on
        // each side cover the gap between lines: a button from 100 to 123 matches 98 to 125. Where
        // two such bands overlap, the upper line wins because the loop stops at the first match.
        if (event->pos().y() >= area.top() - 2 && event->pos().y() <= area.bottom() + 2) {
            line = end;
            break;
        }
    }
    // A menu opened from the keyboard may have no line at its position; the focused End button
    // then tells which process is meant.
    if (!line && event->reason() == QContextMenuEvent::Keyboard) {
        const auto focused = std::find(ends_.begin(), ends_.end(), focusWidget());
        if (focused != ends_.end()) line = *focused;
    }
    // Either entry can be null: the first when no live line was found, the second when there is no
    // "Quit all" button.
    popUpRowMenu(this, event->globalPos(), {line, quitAll_.data()});
    event->accept();
}

}  // namespace tarnwick
