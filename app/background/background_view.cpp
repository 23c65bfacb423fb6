/*
 * Shows the monitor's jobs as a filtered, searched and sorted list under a row of controls. The
 * filter, the query, the sort order and the set of busy labels are kept as fields; a change of one
 * of them, or the monitor's `changed` signal, ends in rebuild, which asks shown() for the jobs and
 * fits the rows to them. Showing the widget starts the monitor's timer and hiding it stops it. Row
 * clicks pass through as the view's own signals, and the owner answers with setBusy and setStatus.
 */
#include "app/background/background_view.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/background/background_monitor.h"
#include "app/dashboard/dashboard_style.h"
#include "app/platform/accessible_roles.h"
#include "app/qt_text.h"

namespace tarnwick {
namespace {

namespace T = JobListTexts;

// A column header: a flat button that sorts the list by its column, a column header to screen
// readers, named by its column.
QToolButton* headerCell(const QString& text, int width, Qt::Alignment align, QWidget* parent) {
    auto* header = new QToolButton(parent);
    header->setText(text.toUpper());
    // sortBy rebuilds the visible text from this name, so it keeps the original case and has no
    // arrow.
    header->setAccessibleName(text);
    setAccessibleRole(header, QAccessible::ColumnHeader);
    header->setAutoRaise(true);
    header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (width > 0) header->setFixedWidth(width);
    header->setSizePolicy(width > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                          QSizePolicy::Preferred);
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setStyleSheet(
        QStringLiteral("QToolButton { text-align: %1; border: none; padding: 0; }")
            .arg(align & Qt::AlignRight ? QStringLiteral("right") : QStringLiteral("left")));
    QFont f = header->font();
    f.setPointSizeF(8);
    f.setWeight(QFont::DemiBold);
    header->setFont(f);
    return header;
}

// The figure a job is sorted by in `column`.
double sortKey(const BackgroundJob& job, BackgroundView::SortColumn column) {
    using C = BackgroundView::SortColumn;
    switch (column) {
        case C::memory:
            // A job that is not running ranks as -1, below a running job at 0, so largest first
            // puts it after the running ones.
            return job.running() ? job.footprintMB : -1;
        case C::cpu:
            return job.running() ? job.cpu : -1;
        case C::zombies:
            return static_cast<double>(job.zombies.size());
        case C::restarts:
            return static_cast<double>(job.restarts());
        case C::scan:
        case C::job:
            return 0;
    }
    return 0;
}

QFrame* hairline(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setFixedHeight(1);
    rule->setForegroundRole(QPalette::Mid);
    return rule;
}

}  // namespace

BackgroundView::BackgroundView(BackgroundMonitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    setObjectName(QStringLiteral("backgroundView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto* title = new QLabel(tr("Background"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("backgroundSummary"));
    summary_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(summary_);

    auto* controls = new QHBoxLayout();
    controls->setSpacing(0);
    // Three exclusive choices: radio buttons to a screen reader, drawn as one segmented row.
    auto* choices = new QWidget(this);
    segmentedRow(choices, tr("Show"), QAccessible::Grouping);
    controls->addWidget(choices);
    filters_ = new QButtonGroup(this);
    filters_->setExclusive(true);
    for (JobFilter filter : kJobFilters) {
        const std::string text(T::filterText(filter));
        QPushButton* segment =
            segmentButton(qs(text), QAccessible::RadioButton, filter == kJobFilters[0],
                          filter == std::end(kJobFilters)[-1], filters_, choices);
        filters_->setId(segment, static_cast<int>(filter));
        segment->setChecked(filter == filter_);
        segment->setObjectName(qs("filter" + text));
    }
    // Toggled, not clicked: assistive technologies check the segment without a click.
    connect(filters_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // An exclusive group also reports the segment that goes off, hence the test of checked.
        if (checked && filter_ != static_cast<JobFilter>(id)) setFilter(static_cast<JobFilter>(id));
    });
    controls->addSpacing(12);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Filter"));
    search_->setAccessibleName(tr("Filter"));
    search_->setMaximumWidth(260);
    connect(search_, &QLineEdit::textChanged, this, &BackgroundView::setQuery);
    controls->addWidget(search_);
    controls->addSpacing(6);
    scanNow_ = new QToolButton(this);
    scanNow_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    scanNow_->setAutoRaise(true);
    scanNow_->setToolTip(tr("Scan now"));
    scanNow_->setAccessibleName(tr("Scan now"));
    connect(scanNow_, &QToolButton::clicked, &monitor_, &BackgroundMonitor::refresh);
    controls->addWidget(scanNow_);
    controls->addStretch();
    column->addLayout(controls);

    status_Label_ = new WrappingLabel(this);  // names a unit and quotes systemctl: from outside
    status_Label_->setObjectName(QStringLiteral("backgroundStatus"));
    status_Label_->hide();
    column->addWidget(status_Label_);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("backgroundNote"));
    note_->setWordWrap(true);
    note_->setForegroundRole(QPalette::PlaceholderText);
    note_->hide();
    column->addWidget(note_);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto sortable = [this, header](const QString& text, int width, Qt::Alignment align,
                                   SortColumn column, int stretch) {
        QToolButton* cell = headerCell(text, width, align, this);
        connect(cell, &QToolButton::clicked, this, [this, column] { sortBy(column); });
        headers_.emplace_back(column, cell);
        header->addWidget(cell, stretch);
    };
    // Order, widths and spacing match the cells of BackgroundRow; Job has width 0 and stretch 1,
    // so it grows as the row's job column does.
    sortable(tr("Job"), 0, Qt::AlignLeft, SortColumn::job, 1);
    sortable(tr("Memory"), BackgroundColumns::memory, Qt::AlignRight, SortColumn::memory, 0);
    sortable(tr("CPU"), BackgroundColumns::cpu, Qt::AlignRight, SortColumn::cpu, 0);
    sortable(tr("Zombies"), BackgroundColumns::zombies, Qt::AlignRight, SortColumn::zombies, 0);
    sortable(tr("Restarts"), BackgroundColumns::restarts, Qt::AlignRight, SortColumn::restarts, 0);
    // Last exit cannot be sorted, so it is a plain label; it borrows the first header's font and
    // therefore needs a header made before it.
    auto* lastExit = new QLabel(tr("Last exit").toUpper(), this);
    lastExit->setFixedWidth(BackgroundColumns::lastExit);
    lastExit->setForegroundRole(QPalette::PlaceholderText);
    lastExit->setFont(headers_.front().second->font());
    header->addWidget(lastExit);
    header->addSpacing(BackgroundColumns::buttons);
    column->addLayout(header);
    column->addWidget(hairline(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(tr("Jobs"));
    rowsHost_ = new QWidget(scroll);
    rowsHost_->setAccessibleName(tr("Jobs"));
    for (const auto& [which, header] : headers_)
        header->setAccessibleDescription(tr("Sort by this column"));
    setAccessibleRole(rowsHost_, QAccessible::List);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    empty_ = new WrappingLabel(rowsHost_);
    empty_->setObjectName(QStringLiteral("backgroundEmpty"));
    empty_->setForegroundRole(QPalette::PlaceholderText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, 24, 0, 0);
    empty_->hide();
    // The message and the stretch stay behind the rows: rebuild inserts rows from index 0 on, so
    // the layout reads rows, message, stretch.
    rowsLayout_->addWidget(empty_);
    rowsLayout_->addStretch();
    scroll->setWidget(rowsHost_);
    column->addWidget(scroll, 1);

    connect(&monitor_, &BackgroundMonitor::changed, this, &BackgroundView::rebuild);
    rebuild();
}

bool BackgroundView::matches(const BackgroundJob& job, JobFilter filter, const QString& query) {
    // The filter has to admit the job first; then an empty query accepts it, and any other must
    // occur in the label or the origin's summary, ignoring case, so "backup" finds
    // "Nightly-Backup".
    if (!T::admits(filter, job)) return false;
    if (query.isEmpty()) return true;
    return qs(job.definition.label).contains(query, Qt::CaseInsensitive) ||
           qs(job.origin.summary()).contains(query, Qt::CaseInsensitive);
}

std::vector<BackgroundJob> BackgroundView::shown() const {
    // Works on copies, so sorting leaves the monitor's scan order alone. Both sorts are stable:
    // equal jobs stay in scan order unless the list is reversed at the end.
    std::vector<BackgroundJob> out;
    for (const auto& job : monitor_.jobs()) {
        if (matches(job, filter_, query_)) out.push_back(job);
    }
    if (sort_ == SortColumn::job) {
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return qs(a.definition.label).compare(qs(b.definition.label), Qt::CaseInsensitive) < 0;
        });
    } else if (sort_ != SortColumn::scan) {
        // Figures read largest first by default.
        std::stable_sort(out.begin(), out.end(), [this](const auto& a, const auto& b) {
            return sortKey(a, sort_) > sortKey(b, sort_);
        });
    }
    // The right side tells whether the list is already largest first: true for figures, false for
    // names and scan order. If it equals descending_, the order stands. Memory with descending_
    // false gives false == true, so the list is reversed to smallest first, which puts jobs that
    // are not running at the top.
    if (descending_ == (sort_ != SortColumn::job && sort_ != SortColumn::scan)) return out;
    std::reverse(out.begin(), out.end());
    return out;
}

void BackgroundView::sortBy(SortColumn column) {
    // A second click on the same header turns the order round; another header starts in its own
    // direction. Coming from another column, Memory clicked twice gives largest first, then
    // smallest first. No header stands for the scan order, so clicks do not lead back to it.
    if (sort_ == column) {
        descending_ = !descending_;
    } else {
        sort_ = column;
        // Names A to Z, figures largest first.
        descending_ = column != SortColumn::job;
    }
    for (const auto& [which, header] : headers_) {
        const bool sorted = which == sort_;
        QString state = tr("Sort by this column");
        if (sorted && which == SortColumn::job) {
            state = descending_ ? tr("Sorted Z to A") : tr("Sorted A to Z");
        } else if (sorted) {
            state = descending_ ? tr("Sorted, largest first") : tr("Sorted, smallest first");
        }
        header->setAccessibleDescription(state);
        // Built anew from the plain name, or arrows would pile up with each click.
        QString text = header->accessibleName().toUpper();
        if (sorted) text += descending_ ? QStringLiteral(" \u25BE") : QStringLiteral(" \u25B4");
        header->setText(text);
    }
    rebuild();
}

void BackgroundView::focusFilter() {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
}

void BackgroundView::setStatus(std::optional<std::string> status) {
    status_ = std::move(status);
    status_Label_->setFullText(status_ ? qs(*status_) : QString());
    status_Label_->setVisible(status_.has_value());
}

void BackgroundView::setFilter(JobFilter filter) {
    // Stored before the button is checked: the toggled handler then finds the value unchanged and
    // does not call back here.
    filter_ = filter;
    if (auto* button = filters_->button(static_cast<int>(filter))) button->setChecked(true);
    rebuild();
}

void BackgroundView::setQuery(const QString& query) {
    query_ = query;
    // Typing arrives here with the texts already equal. A call from code fills the box, whose
    // textChanged signal calls this method once more, and the comparison stops it there.
    if (search_->text() != query) search_->setText(query);
    rebuild();
}

QString BackgroundView::summaryText() const { return summary_->text(); }
QString BackgroundView::statusText() const { return status_Label_->fullText(); }
QString BackgroundView::emptyText() const {
    // isHidden asks for the label's own state, so the text is reported even while the page itself
    // is not on screen.
    return empty_->isHidden() ? QString() : empty_->fullText();
}

void BackgroundView::setBusy(const std::string& label, bool busy) {
    // insert and erase tell whether the set changed, so marking a busy job again costs no rebuild.
    // The set keeps no count: one call with false clears the mark.
    const bool changed = busy ? busy_.insert(label).second : busy_.erase(label) > 0;
    if (changed) rebuild();
}

void BackgroundView::rebuild() {
    summary_->setText(qs(T::summary(monitor_.jobs())));
    note_->setText(monitor_.note() ? qs(*monitor_.note()) : QString());
    note_->setVisible(monitor_.note().has_value());

    // Rows are kept across rescans and shown the new facts in place: a row's buttons keep the
    // focus, and nothing is drawn or decoded again that did not change.
    std::vector<BackgroundRow*> kept;
    // Starts as all present rows; each row that finds its job is taken off, and what remains at
    // the end belongs to jobs no longer shown.
    std::vector<BackgroundRow*> unused = rows_;
    const bool journal = monitor_.source().keepsJournal();
    for (const BackgroundJob& job : shown()) {
        BackgroundRow::Facts facts;
        facts.refusal = monitor_.source().refusal(job);
        if (auto log = job.definition.logPath()) facts.logFileExists = QFileInfo::exists(qs(*log));
        facts.journal = journal;
        facts.busy = busy_.contains(job.definition.label);
        // Matching by id, not position, lets a row keep its widgets when the order changes. A
        // matched row leaves the list, so it cannot serve two jobs.
        const auto same = std::find_if(unused.begin(), unused.end(), [&](BackgroundRow* row) {
            return row->job().id() == job.id();
        });
        BackgroundRow* row = nullptr;
        if (same != unused.end()) {
            row = *same;
            unused.erase(same);
            row->showJob(job, std::move(facts));
        } else {
            row = new BackgroundRow(job, std::move(facts), rowsHost_);
            // Connected once, when the row is made; a reused row keeps these links, and connecting
            // again would send each click twice.
            connect(row, &BackgroundRow::stopRequested, this, &BackgroundView::stopRequested);
            connect(row, &BackgroundRow::setDisabledRequested, this,
                    &BackgroundView::setDisabledRequested);
            connect(row, &BackgroundRow::revealRequested, this, &BackgroundView::revealRequested);
            connect(row, &BackgroundRow::logRequested, this, &BackgroundView::logRequested);
        }
        // The number of rows placed so far is this row's index. If rows A, B, C must become C, A,
        // B, then C moves from 2 to 0 and the others already stand at 1 and 2. A new row has index
        // -1, so it is inserted as well.
        const int at = static_cast<int>(kept.size());
        if (rowsLayout_->indexOf(row) != at) {
            rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(at, row);
        }
        kept.push_back(row);
    }
    // A rebuild can start inside a row's own click, for BackgroundPage::setDisabled marks the job
    // busy at once, so a leftover row leaves the layout now and is discarded later.
    for (BackgroundRow* row : unused) {
        rowsLayout_->removeWidget(row);
        discardLater(row);
    }
    rows_ = std::move(kept);
    // Tab follows the rows as they are shown, each row's buttons in turn.
    QWidget* previous = nullptr;
    for (BackgroundRow* row : rows_) {
        for (QWidget* button : {static_cast<QWidget*>(row->actionButton()),
                                static_cast<QWidget*>(row->revealButton()),
                                static_cast<QWidget*>(row->logButton())}) {
            if (previous) QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
    // The message needs jobs that the filter or the query holds back; an empty scan, or none yet,
    // shows no message.
    const bool nothingShown = rows_.empty() && !monitor_.jobs().empty();
    empty_->setFullText(nothingShown ? qs(T::noMatch(filter_)) : QString());
    empty_->setVisible(nothingShown);
}

void BackgroundView::showEvent(QShowEvent* event) {
    // Starting scans at once, so a page that comes back does not wait a whole interval with old
    // figures.
    monitor_.start();
    QWidget::showEvent(event);
}

void BackgroundView::hideEvent(QHideEvent* event) {
    monitor_.stop();
    QWidget::hideEvent(event);
}

}  // namespace tarnwick
