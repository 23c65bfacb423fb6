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

QLabel* headerCell(const QString& text, int width, Qt::Alignment align, QWidget* parent) {
    auto* label = new QLabel(text.toUpper(), parent);
    if (width > 0) label->setFixedWidth(width);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont f = label->font();
    f.setPointSizeF(8);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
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
    auto* choices = new QWidget(this);
    choices->setAccessibleName(tr("Show"));
    setAccessibleRole(choices, QAccessible::Grouping);
    auto* choiceRow = new QHBoxLayout(choices);
    choiceRow->setContentsMargins(0, 0, 0, 0);
    choiceRow->setSpacing(0);
    controls->addWidget(choices);
    filters_ = new QButtonGroup(this);
    filters_->setExclusive(true);
    // Three exclusive choices: radio buttons to a screen reader, drawn as one segmented row.
    for (JobFilter filter : kJobFilters) {
        const QString text = qs(std::string(T::filterText(filter)));
        auto* segment = new QPushButton(text, choices);
        segment->setCheckable(true);
        segment->setChecked(filter == filter_);
        segment->setObjectName(qs("filter" + std::string(T::filterText(filter))));
        segment->setAccessibleName(text);
        setAccessibleRole(segment, QAccessible::RadioButton);
        const bool firstOne = filter == kJobFilters[0];
        const bool lastOne = filter == std::end(kJobFilters)[-1];
        segment->setStyleSheet(segmentStyle(firstOne, lastOne, segment->palette()));
        filters_->addButton(segment, static_cast<int>(filter));
        choiceRow->addWidget(segment);
    }
    // Toggled, not clicked: assistive technologies check the segment without a click.
    connect(filters_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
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

    status_Label_ = new QLabel(this);
    status_Label_->setObjectName(QStringLiteral("backgroundStatus"));
    status_Label_->setWordWrap(true);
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
    header->addWidget(headerCell(tr("Job"), 0, Qt::AlignLeft, this), 1);
    header->addWidget(headerCell(tr("Memory"), BackgroundColumns::memory, Qt::AlignRight, this));
    header->addWidget(headerCell(tr("CPU"), BackgroundColumns::cpu, Qt::AlignRight, this));
    header->addWidget(headerCell(tr("Zombies"), BackgroundColumns::zombies, Qt::AlignRight, this));
    header->addWidget(
        headerCell(tr("Restarts"), BackgroundColumns::restarts, Qt::AlignRight, this));
    header->addWidget(
        headerCell(tr("Last exit"), BackgroundColumns::lastExit, Qt::AlignLeft, this));
    header->addWidget(headerCell(QString(), BackgroundColumns::buttons, Qt::AlignLeft, this));
    column->addLayout(header);
    column->addWidget(hairline(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(tr("Jobs"));
    rowsHost_ = new QWidget(scroll);
    rowsHost_->setAccessibleName(tr("Jobs"));
    setAccessibleRole(rowsHost_, QAccessible::List);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    empty_ = new QLabel(rowsHost_);
    empty_->setObjectName(QStringLiteral("backgroundEmpty"));
    empty_->setForegroundRole(QPalette::PlaceholderText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, 24, 0, 0);
    empty_->hide();
    rowsLayout_->addWidget(empty_);
    rowsLayout_->addStretch();
    scroll->setWidget(rowsHost_);
    column->addWidget(scroll, 1);

    connect(&monitor_, &BackgroundMonitor::changed, this, &BackgroundView::rebuild);
    rebuild();
}

bool BackgroundView::matches(const BackgroundJob& job, JobFilter filter, const QString& query) {
    if (!T::admits(filter, job)) return false;
    if (query.isEmpty()) return true;
    return qs(job.definition.label).contains(query, Qt::CaseInsensitive) ||
           qs(job.origin.summary()).contains(query, Qt::CaseInsensitive);
}

std::vector<BackgroundJob> BackgroundView::shown() const {
    std::vector<BackgroundJob> out;
    for (const auto& job : monitor_.jobs()) {
        if (matches(job, filter_, query_)) out.push_back(job);
    }
    return out;
}

void BackgroundView::setStatus(std::optional<std::string> status) {
    status_ = std::move(status);
    status_Label_->setText(status_ ? qs(*status_) : QString());
    status_Label_->setVisible(status_.has_value());
}

void BackgroundView::setFilter(JobFilter filter) {
    filter_ = filter;
    if (auto* button = filters_->button(static_cast<int>(filter))) button->setChecked(true);
    rebuild();
}

void BackgroundView::setQuery(const QString& query) {
    query_ = query;
    if (search_->text() != query) search_->setText(query);
    rebuild();
}

QString BackgroundView::summaryText() const { return summary_->text(); }
QString BackgroundView::statusText() const { return status_Label_->text(); }
QString BackgroundView::emptyText() const {
    return empty_->isHidden() ? QString() : empty_->text();
}

void BackgroundView::setBusy(const std::string& label, bool busy) {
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
    std::vector<BackgroundRow*> unused = rows_;
    const bool journal = monitor_.source().keepsJournal();
    for (const BackgroundJob& job : shown()) {
        BackgroundRow::Facts facts;
        facts.refusal = monitor_.source().refusal(job);
        if (auto log = job.definition.logPath()) facts.logFileExists = QFileInfo::exists(qs(*log));
        facts.journal = journal;
        facts.busy = busy_.contains(job.definition.label);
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
            connect(row, &BackgroundRow::stopRequested, this, &BackgroundView::stopRequested);
            connect(row, &BackgroundRow::setDisabledRequested, this,
                    &BackgroundView::setDisabledRequested);
            connect(row, &BackgroundRow::revealRequested, this, &BackgroundView::revealRequested);
            connect(row, &BackgroundRow::logRequested, this, &BackgroundView::logRequested);
        }
        const int at = static_cast<int>(kept.size());
        if (rowsLayout_->indexOf(row) != at) {
            rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(at, row);
        }
        kept.push_back(row);
    }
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
    const bool nothingShown = rows_.empty() && !monitor_.jobs().empty();
    empty_->setText(nothingShown ? qs(T::noMatch(filter_)) : QString());
    empty_->setVisible(nothingShown);
}

void BackgroundView::showEvent(QShowEvent* event) {
    monitor_.start();
    QWidget::showEvent(event);
}

void BackgroundView::hideEvent(QHideEvent* event) {
    monitor_.stop();
    QWidget::hideEvent(event);
}

}  // namespace tarnwick
