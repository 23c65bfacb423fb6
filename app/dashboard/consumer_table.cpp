/*
 * Turns the store's snapshot into a column of consumer rows, and turns clicks, hover and keys on
 * them into table state or outgoing signals. A change of sort, query, fold or snapshot goes
 * through rebuild(), which reuses row widgets by group id and puts back process lists already
 * fetched. Fetches run through BlockingWork; the answer is stored by group id and handed to the
 * row then on screen. What has to outlast a row widget (unfolded ids, fetched lists, the
 * selection) is therefore keyed by group id and not by pointer.
 */
#include "app/dashboard/consumer_table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/sort_header.h"
#include "app/platform/accessible_roles.h"
#include "app/tarnwick_store.h"

namespace tarnwick {

// Makes the header and the hidden button; there are no rows until the first rebuild().
ConsumerTable::ConsumerTable(TarnwickStore& store, ProcessFetch fetch, QWidget* parent)
    : QWidget(parent), store_(store), fetch_(std::move(fetch)) {
    setObjectName(QStringLiteral("consumerTable"));
    // A list of what holds memory, one item per group, to screen readers.
    setAccessibleName(tr("What holds memory"));
    setAccessibleRole(this, QAccessible::List);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    header_ = new SortHeader(this);
    // The header's cells stand over the row's columns: the name after the chevron and the
    // colour dot, the memory over the size bar and the size, the icon buttons left bare.
    header_->line()->setContentsMargins(ConsumerRow::kNameIndent, 0, ConsumerRow::kButtonsWidth, 2);
    header_->addColumn(tr("Name"), SortHeader::Kind::names, 0, Qt::AlignLeft);
    // With ConsumerRow's constants this column is 192 wide: bar 120, gap 8, size label 64. The
    // margins set above come to 45 on the left (8 + 12 + 8 + 9 + 8) and 60 on the right (two
    // buttons of 18 with a gap of 8 each, plus 8). Taking them from the row keeps the header in
    // line when a row's measures change.
    header_->addColumn(tr("Memory"), SortHeader::Kind::figures, ConsumerRow::kSizeWidth,
                       Qt::AlignRight);
    connect(header_, &SortHeader::sortChanged, this, &ConsumerTable::rebuild);
    column_->addWidget(header_);
    showAllButton_ = new QPushButton(this);
    showAllButton_->setObjectName(QStringLiteral("showAll"));
    showAllButton_->setFlat(true);
    showAllButton_->setFont(pointFont(font(), 12));
    showAllButton_->setCursor(Qt::PointingHandCursor);
    showAllButton_->setStyleSheet(QStringLiteral("text-align: left; padding-left: 28px;"));
    connect(showAllButton_, &QPushButton::clicked, this, [this] { setShowAll(!showAll_); });
    // The layout now runs header, gap, button. rebuild() inserts rows from index 1, so another
    // item placed above them would shift that index.
    column_->addSpacing(8);
    column_->addWidget(showAllButton_, 0, Qt::AlignLeft);
    showAllButton_->hide();
    // Hover takes a round trip through the store: a row reports its pids, the store announces the
    // change, and applyHover() passes the set to the rows. A hover set by another part of the
    // program reaches the rows the same way.
    connect(&store_, &TarnwickStore::hoveredPidsChanged, this, &ConsumerTable::applyHover);
    // The row the focus is in is the selected one, however the focus got there.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { followFocus(now); });
}

// With 7 of 11 groups shown this gives "Show all 11 apps"; with 11 of 11 it is empty, which
// rebuild() takes as the sign to hide the button. The showAll case comes first because the full
// list would otherwise leave no way back.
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
    // The id is recorded before the rebuild, so the row is drawn unfolded while the fetch runs. An
    // id with no row on screen stays recorded and is fetched by a later refresh() that shows its
    // group.
    expanded_.insert(id);
    rebuild();
    if (auto row = rowsById_.find(id); row != rowsById_.end()) fetch(row->second->group());
}

void ConsumerTable::refresh() {
    // The rebuild has to come first: fetch() takes its pids from the row's group, which must be
    // the one from the new snapshot.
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
    // A query looks through the full list even when the short one is chosen, so a match outside
    // the short list is still found.
    auto groups = MemoryMap::visibleConsumers(consumers, showAll_ || !query_.isEmpty(), pinned);
    if (!query_.isEmpty()) {
        std::erase_if(groups, [this](const ConsumerGroup& g) {
            return !QString::fromStdString(g.displayName).contains(query_, Qt::CaseInsensitive);
        });
    }
    const std::size_t allCount = MemoryMap::visibleConsumers(consumers, true, {}).size();
    // The header reorders the groups in place. This must happen before the loop below, which takes
    // the row order and the last-row flag from the index.
    header_->order(
        groups, [](const ConsumerGroup& g, int) { return QString::fromStdString(g.displayName); },
        [](const ConsumerGroup& g, int) { return g.mb; });
    header_->setVisible(!groups.empty());

    // If several segments share an id, emplace keeps the first one's colour. A group without a
    // segment gets the faint label colour further down.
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
    // Rows taken over are removed from rowsById_, so what remains there after the loop is the rows
    // without a group. Old rows A, B, C and new groups C, A, D reuse C and A, make D and leave B
    // to be discarded.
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
    // order_ is still the old list here, discarded rows included, so those widgets have to stay
    // alive until this loop is done.
    for (auto* row : order_) column_->removeWidget(row);
    order_ = std::move(order);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        // Index 0 is the header, so the first row goes in at 1 and pushes the gap and the button
        // down.
        column_->insertWidget(static_cast<int>(i) + 1, order_[i]);
        // Screen readers list a widget's children in the order they were made: raising each row
        // in turn puts them in the order shown, so "2 of 7" is the second row on screen.
        order_[i]->raise();
    }
    showAllButton_->raise();
    // selected_ is kept when its row leaves the screen, so the group is marked again on its
    // return; until then selectedRow() gives null.
    for (auto* row : order_) row->setSelected(row->group().id == selected_);

    const QString text = showAllText(showAll_, groups.size(), allCount);
    showAllButton_->setText(text);
    showAllButton_->setVisible(!text.isEmpty());

    for (auto* row : order_) {
        const std::string& id = row->group().id;
        if (!expanded_.count(id)) continue;
        // An answer fills the three maps together, so an entry in processRows_ means the other two
        // lookups find theirs. A row unfolded for the first time has none until its answer
        // arrives.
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
    // Counted up before the job is handed over and down at the start of the answer, ahead of the
    // fold check, so dropped answers are counted off as well. The job gets copies of the function,
    // the pids and the kept set, and so reads nothing from the table while it runs.
    ++pending_;
    BlockingWork::shared().run(
        this, [fetch = fetch_, pids = group.pids, kept] { return fetch(pids, kept); },
        [this, id = group.id, kept](const ProcessFetchResult& result) {
            --pending_;
            // A row folded while its fetch ran drops the answer.
            if (!expanded_.count(id)) return;
            // Stored by id, with the row looked up afresh, because the group may have left the
            // screen since the fetch began. In that case the lists wait here until rebuild() shows
            // the group again.
            processRows_[id] = result.rows;
            tabRows_[id] = result.tabs;
            protectedPids_[id] = result.protectedPids;
            if (auto row = rowsById_.find(id); row != rowsById_.end())
                row->second->showProcesses(result.rows, result.tabs, result.protectedPids, kept);
        });
}

// Connects a row once for its whole life, which lets rebuild() reuse it with just a new model. The
// handlers read the row's group and starts when the signal fires, so they pass on the latest model
// and not the one at creation.
ConsumerRow* ConsumerTable::makeRow() {
    auto* row = new ConsumerRow(this);
    connect(row, &ConsumerRow::toggleRequested, this, &ConsumerTable::toggle);
    for (QWidget* button :
         {static_cast<QWidget*>(row->foldButton()), static_cast<QWidget*>(row->locateButton()),
          static_cast<QWidget*>(row->trashButton())})
        button->installEventFilter(this);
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

ConsumerRow* ConsumerTable::selectedRow() const {
    const auto found = rowsById_.find(selected_);
    return found != rowsById_.end() ? found->second : nullptr;
}

// Null clears the selection. This changes the marks alone; moving the focus is left to the caller.
void ConsumerTable::select(ConsumerRow* row) {
    selected_ = row ? row->group().id : std::string();
    for (auto* r : order_) r->setSelected(r == row);
}

// Climbs from the focused widget to the row around it, so focus on a button or inside a process
// list selects that row. When the focus leaves the table the selection stays, and the arrow keys
// can resume from it.
void ConsumerTable::followFocus(QWidget* now) {
    for (QWidget* w = now; w && w != this; w = w->parentWidget()) {
        if (auto* row = qobject_cast<ConsumerRow*>(w); row && rowsById_.count(row->group().id)) {
            if (row->group().id != selected_) select(row);
            return;
        }
    }
}

void ConsumerTable::keyPressEvent(QKeyEvent* event) {
    // What has (or last had) the focus inside the table: a key reaches the table through it.
    QWidget* focus = focusWidget();
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (shiftF10 && focus) {
        // The menu of whatever has the focus: a process line's inside a process list, else the
        // row's own.
        const QPoint at = focus->mapToGlobal(QPoint(0, focus->height()));
        // sendEvent delivers before it returns, so the event can live on the stack.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, focus->mapFromGlobal(at), at);
        QApplication::sendEvent(focus, &menu);
        event->accept();
        return;
    }
    ConsumerRow* current = selectedRow();
    // Enter opens the menu when the row itself has the focus, not when a button or process line
    // inside it does.
    const bool onRow = current && focus == current;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onRow) {
        const QPoint at = current->mapToGlobal(current->menuPoint());
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, current->menuPoint(), at);
        QApplication::sendEvent(current, &menu);
        event->accept();
        return;
    }
    // Keys on the numeric pad carry KeypadModifier. Or-ing it in makes "no modifier" and "keypad
    // alone" compare equal, while Shift or Ctrl still fails the test and goes to the base class.
    if (order_.empty() || (event->modifiers() | Qt::KeypadModifier) != Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const auto at = std::find(order_.begin(), order_.end(), current);
    const auto last = static_cast<std::ptrdiff_t>(order_.size()) - 1;
    // -1 stands for no selected row. With 7 rows last is 6: from -1, Down gives 0 and Up gives 6;
    // Down at 6 and Up at 0 stay put, so the walk does not wrap.
    std::ptrdiff_t next = at == order_.end() ? -1 : at - order_.begin();
    switch (event->key()) {
        case Qt::Key_Up:
            next = next < 0 ? last : std::max<std::ptrdiff_t>(next - 1, 0);
            break;
        case Qt::Key_Down:
            next = std::min(next + 1, last);
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = last;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    ConsumerRow* row = order_[static_cast<std::size_t>(next)];
    // Selecting before moving the focus means followFocus() finds this id already selected and has
    // nothing to do.
    select(row);
    row->setFocus(Qt::OtherFocusReason);
    // Looks for the nearest scroll area around the table, if there is one, and scrolls it just far
    // enough to show the row.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureWidgetVisible(row, 0, 0);
            break;
        }
    }
    event->accept();
}

bool ConsumerTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier;
        switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (plain) {
                    // Called directly, since the event was addressed to the button; returning true
                    // then keeps the button from acting on it too. With another modifier held the
                    // key goes on to the button as usual.
                    keyPressEvent(key);
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConsumerTable::applyHover() {
    for (auto* row : order_) row->setHovered(store_.hoveredPids());
}

}  // namespace tarnwick
