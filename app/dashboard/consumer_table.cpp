#include "app/dashboard/consumer_table.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"
#include "app/platform/accessible_roles.h"
#include "app/tarnwick_store.h"

namespace tarnwick {

ConsumerTable::ConsumerTable(TarnwickStore& store, ProcessFetch fetch, QWidget* parent)
    : QWidget(parent), store_(store), fetch_(std::move(fetch)) {
    setObjectName(QStringLiteral("consumerTable"));
    // A list of what holds memory, one item per group, to screen readers.
    setAccessibleName(tr("What holds memory"));
    setAccessibleRole(this, QAccessible::List);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    showAllButton_ = new QPushButton(this);
    showAllButton_->setObjectName(QStringLiteral("showAll"));
    showAllButton_->setFlat(true);
    showAllButton_->setFont(pointFont(font(), 12));
    showAllButton_->setCursor(Qt::PointingHandCursor);
    showAllButton_->setStyleSheet(QStringLiteral("text-align: left; padding-left: 28px;"));
    connect(showAllButton_, &QPushButton::clicked, this, [this] { setShowAll(!showAll_); });
    column_->addSpacing(8);
    column_->addWidget(showAllButton_, 0, Qt::AlignLeft);
    showAllButton_->hide();
    connect(&store_, &TarnwickStore::hoveredPidsChanged, this, &ConsumerTable::applyHover);
}

QString ConsumerTable::showAllText(bool showAll, std::size_t shown, std::size_t all) {
    if (showAll) return tr("Show fewer");
    if (shown < all) return tr("Show all %1 apps").arg(all);
    return {};
}

std::vector<ConsumerRow*> ConsumerTable::rows() const { return order_; }

void ConsumerTable::setShowAll(bool showAll) {
    showAll_ = showAll;
    rebuild();
}

void ConsumerTable::toggle(const std::string& id) {
    // A fold keeps what was fetched; an answer still on its way is dropped when it arrives.
    if (expanded_.erase(id)) {
        rebuild();
        return;
    }
    expanded_.insert(id);
    rebuild();
    if (auto row = rowsById_.find(id); row != rowsById_.end()) fetch(row->second->group());
}

void ConsumerTable::refresh() {
    rebuild();
    for (auto* row : order_) {
        if (expanded_.count(row->group().id)) fetch(row->group());
    }
}

void ConsumerTable::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    rebuild();
}

void ConsumerTable::rebuild() {
    const auto& snapshot = store_.snapshot();
    const std::vector<EngineConsumer> consumers =
        snapshot ? snapshot->consumers.value_or(std::vector<EngineConsumer>{})
                 : std::vector<EngineConsumer>{};
    std::set<std::string> pinned;
    for (const auto& [id, reading] : store_.growthReadings()) pinned.insert(id);
    auto groups = MemoryMap::visibleConsumers(consumers, showAll_ || !query_.isEmpty(), pinned);
    if (!query_.isEmpty()) {
        std::erase_if(groups, [this](const ConsumerGroup& g) {
            return !QString::fromStdString(g.displayName).contains(query_, Qt::CaseInsensitive);
        });
    }
    const std::size_t allCount = MemoryMap::visibleConsumers(consumers, true, {}).size();

    std::map<std::string, DashboardColor> colours;
    if (snapshot) {
        for (const auto& piece : MemoryMap::segments(*snapshot))
            colours.emplace(piece.id, piece.color);
    }
    const double scale = groups.empty() ? 1 : groups.front().mb;
    PidSet kept;
    for (const auto& c : consumers)
        if (c.kind == ConsumerKind::keptProfile) kept.insert(c.pids.begin(), c.pids.end());

    // Rows are kept by group id, so an unfolded row keeps its process list across refreshes.
    std::map<std::string, ConsumerRow*> keep;
    std::vector<ConsumerRow*> order;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const ConsumerGroup& g = groups[i];
        if (keep.count(g.id)) continue;  // a duplicate id shows once
        ConsumerRow* row = nullptr;
        if (auto it = rowsById_.find(g.id); it != rowsById_.end()) {
            row = it->second;
            rowsById_.erase(it);
        } else {
            row = makeRow();
        }
        ConsumerRowModel model;
        model.group = g;
        model.starts = store_.startTimesOf(g.pids);
        auto colour = colours.find(g.id);
        model.colour = colour != colours.end() ? colour->second : DashboardColor::label(0.16);
        model.barFraction = scale > 0 ? g.mb / scale : 0;
        if (auto growth = store_.growthReadings().find(g.id);
            growth != store_.growthReadings().end())
            model.growth = growth->second;
        model.last = i + 1 == groups.size();
        row->setModel(model, expanded_.count(g.id) > 0);
        keep.emplace(g.id, row);
        order.push_back(row);
    }
    // Rows that left the screen go; their unfolded state stays for when they come back.
    for (auto& [id, row] : rowsById_) discardLater(row);
    rowsById_ = std::move(keep);
    for (auto* row : order_) column_->removeWidget(row);
    order_ = std::move(order);
    for (std::size_t i = 0; i < order_.size(); ++i)
        column_->insertWidget(static_cast<int>(i), order_[i]);

    const QString text = showAllText(showAll_, groups.size(), allCount);
    showAllButton_->setText(text);
    showAllButton_->setVisible(!text.isEmpty());

    for (auto* row : order_) {
        const std::string& id = row->group().id;
        if (!expanded_.count(id)) continue;
        if (auto rows = processRows_.find(id); rows != processRows_.end()) {
            row->showProcesses(rows->second, tabRows_[id], protectedPids_[id], kept);
        }
    }
    applyHover();
}

void ConsumerTable::fetch(const ConsumerGroup& group) {
    if (!fetch_) return;
    PidSet kept;
    if (const auto& s = store_.snapshot(); s && s->consumers) {
        for (const auto& c : *s->consumers)
            if (c.kind == ConsumerKind::keptProfile) kept.insert(c.pids.begin(), c.pids.end());
    }
    ++pending_;
    BlockingWork::shared().run(
        this, [fetch = fetch_, pids = group.pids, kept] { return fetch(pids, kept); },
        [this, id = group.id, kept](const ProcessFetchResult& result) {
            --pending_;
            // A row folded while its fetch ran drops the answer.
            if (!expanded_.count(id)) return;
            processRows_[id] = result.rows;
            tabRows_[id] = result.tabs;
            protectedPids_[id] = result.protectedPids;
            if (auto row = rowsById_.find(id); row != rowsById_.end())
                row->second->showProcesses(result.rows, result.tabs, result.protectedPids, kept);
        });
}

ConsumerRow* ConsumerTable::makeRow() {
    auto* row = new ConsumerRow(this);
    connect(row, &ConsumerRow::toggleRequested, this, &ConsumerTable::toggle);
    connect(row, &ConsumerRow::hovered, this, [this](const std::vector<Pid>& pids) {
        store_.setHoveredPids(PidSet(pids.begin(), pids.end()));
    });
    connect(row, &ConsumerRow::locateRequested, this, &ConsumerTable::locateRequested);
    connect(row, &ConsumerRow::removeRequested, this, &ConsumerTable::removeRequested);
    connect(row, &ConsumerRow::stopRequested, this, &ConsumerTable::stopRequested);
    // The process list's buttons name the rows; the table adds whose they are and the
    // identities the row was drawn with.
    connect(row->processList(), &ProcessList::endRequested, this,
            [this, row](const std::vector<ProcessRow>& rows) {
                Q_EMIT endRequested(rows, row->group().displayName, row->starts());
            });
    connect(row->processList(), &ProcessList::endTabsRequested, this,
            [this, row](const std::vector<ProcessRow>& tabs) {
                Q_EMIT endTabsRequested(tabs, row->group().displayName, row->starts());
            });
    return row;
}

void ConsumerTable::applyHover() {
    for (auto* row : order_) row->setHovered(store_.hoveredPids());
}

}  // namespace tarnwick
