/*
 * Lays out the memory view, a scrolling column beside a panel, and feeds its parts from the store.
 * refresh() hands the current snapshot to them, while ledger and hover changes come in through
 * store signals and touch only what they concern. Hover makes a round trip: the panel reports it
 * to the store, whose signal brings it back to both bar and panel. The store is held by reference,
 * so it must outlive the page.
 */
#include "app/dashboard/memory_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/free_up_panel.h"
#include "app/dashboard/ledger_section.h"
#include "app/dashboard/memory_bar.h"
#include "app/dashboard/meter_row.h"
#include "app/dashboard/reflow_row.h"
#include "app/dashboard/ruler_legend.h"
#include "app/dashboard/welcome_card.h"
#include "app/settings/settings_keys.h"
#include "app/settings/user_defaults.h"
#include "app/tarnwick_store.h"
#include "core/dashboard/memory_scale.h"

namespace tarnwick {

namespace {

// A thin rule in the hairline colour.
QWidget* hairline(QWidget* parent, int height, bool vertical = false) {
    // The height is the rule's thickness and becomes its width when vertical. A plain QWidget
    // fills no background of its own, hence autoFillBackground; the colour is looked up once, at
    // creation.
    auto* line = new QWidget(parent);
    if (vertical) {
        line->setFixedWidth(height);
    } else {
        line->setFixedHeight(height);
    }
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, toQColor(Palette::hairline, pal));
    line->setPalette(pal);
    return line;
}

}  // namespace

MemoryPage::MemoryPage(TarnwickStore& store, UserDefaults& defaults, ProcessFetch fetch,
                       QWidget* parent)
    : QWidget(parent), store_(store), defaults_(defaults) {
    setObjectName(QStringLiteral("memoryPage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("mainColumn"));
    // It takes the focus so the arrow keys scroll it; named for screen readers.
    scroll_->setAccessibleName(tr("Memory"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column fits its width at every size of the window: meters and the legend fold into
    // more lines, names elide, the rows' size bars narrow. It never scrolls sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(16);

    // A key never written counts as not seen, so the card comes back until it is dismissed. After
    // that it is not built at all, so welcome_ can't be assumed to point to a card.
    if (!defaults_.boolValue(keys::hasSeenWelcome).value_or(false)) {
        welcome_ = new WelcomeCard(content);
        connect(welcome_, &WelcomeCard::dismissed, this, [this] {
            defaults_.setBool(keys::hasSeenWelcome, true);
            welcome_->hide();
        });
        column->addWidget(welcome_);
    }
    header_ = new DashboardHeader(content);
    column->addWidget(header_);
    meters_ = new MeterRow(content);
    column->addWidget(meters_);
    column->addWidget(hairline(content, 1));

    // The heading and the filter, with the legend beside them or, on a narrow column, under them.
    auto* headingLine = new ReflowRow(ReflowRow::Fit::preferred, 12, content);
    auto* headingBlock = new QWidget(headingLine);
    auto* headingRow = new QHBoxLayout(headingBlock);
    headingRow->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(tr("Memory"), headingBlock);
    heading->setFont(pointFont(font(), 15, QFont::DemiBold));
    headingRow->addWidget(heading);
    headingRow->addStretch();
    filter_ = new QLineEdit(headingBlock);
    filter_->setPlaceholderText(tr("Filter"));
    filter_->setAccessibleName(tr("Filter"));
    filter_->setClearButtonEnabled(true);
    filter_->setMaximumWidth(180);
    headingRow->addWidget(filter_);
    headingLine->addWidget(headingBlock, 1);
    headingLine->addWidget(new MemoryLegend(headingLine), 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(headingLine);

    // Sharing one layout gives bar and ruler the same width, which they need for the common scale
    // from refresh() to line up.
    auto* barBlock = new QVBoxLayout();
    barBlock->setSpacing(2);
    bar_ = new MemoryBar(content);
    ruler_ = new Ruler(content);
    barBlock->addWidget(bar_);
    barBlock->addWidget(ruler_);
    column->addLayout(barBlock);

    table_ = new ConsumerTable(store_, std::move(fetch), content);
    // Each edit of the filter goes straight to the table, so the connection has to wait until both
    // exist.
    connect(filter_, &QLineEdit::textChanged, table_, &ConsumerTable::setQuery);
    column->addWidget(table_);
    column->addWidget(hairline(content, 1));
    ledger_ = new LedgerSection(content);
    column->addWidget(ledger_);
    // Takes up spare height, so the blocks stay at the top in a tall window.
    column->addStretch();
    scroll_->setWidget(content);
    row->addWidget(scroll_, 1);

    row->addWidget(hairline(this, 1, true));
    panel_ = new FreeUpPanel(this);
    connect(panel_, &FreeUpPanel::hovered, &store_, &TarnwickStore::setHoveredPids);
    // The panel grows with the window, up to a width its rows read well at.
    panel_->setMinimumWidth(250);
    panel_->setMaximumWidth(520);
    panel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Spare width is shared two to one, index 0 being the scrolling column. In a window about 1200
    // wide the panel gets some 400; at 1800 its share would be 600, so it stops at 520 and the
    // column takes the rest.
    row->setStretch(0, 2);
    row->addWidget(panel_, 1);

    // Hover and ledger changes arrive by themselves, but no connection here leads to refresh();
    // the page's user calls it when there is a new snapshot.
    connect(&store_, &TarnwickStore::hoveredPidsChanged, this, &MemoryPage::applyHover);
    connect(&store_, &TarnwickStore::ledgerChanged, this, &MemoryPage::refreshLedger);
}

void MemoryPage::refresh() {
    const auto& snapshot = store_.snapshot();
    // Before the first snapshot the parts are left as they were built.
    if (!snapshot) return;
    header_->show(*snapshot);
    std::vector<MeterReading> history;
    history.reserve(store_.history().size());
    // Copies the samples, in the store's order, into the type that Meters::build takes.
    for (const auto& sample : store_.history()) {
        MeterReading r;
        r.pressureFreePct = sample.pressureFreePct;
        r.swapPct = sample.swapPct;
        r.compressedGB = sample.compressedGB;
        r.loadPerCore = sample.loadPerCore;
        history.push_back(r);
    }
    meters_->setMeters(Meters::build(*snapshot, store_.thresholds(), history));
    const double scale = MemoryScale::scaleMB(*snapshot);
    // setPieces goes first because it sizes the opacities that setHoveredPids then works on. If
    // the bar already knew these pids, the second call finds nothing to fade.
    bar_->setPieces(MemoryMap::segments(*snapshot), snapshot->ram_total_mb, scale);
    bar_->setHoveredPids(store_.hoveredPids());
    ruler_->setScale(snapshot->ram_total_mb, scale);
    table_->refresh();
    panel_->setSnapshot(*snapshot);
    panel_->setHovered(store_.hoveredPids());
    refreshLedger();
}

// Needs no snapshot, so the ledger can fill in before the first one arrives.
void MemoryPage::refreshLedger() { ledger_->setSummary(store_.ledgerSummary()); }

// Leaves the pieces alone so that the bar can fade; refresh() would go through setPieces, which
// jumps to the final opacities.
void MemoryPage::applyHover() {
    bar_->setHoveredPids(store_.hoveredPids());
    panel_->setHovered(store_.hoveredPids());
}

void MemoryPage::setLastResult(const std::optional<QString>& text) { panel_->setLastResult(text); }

void MemoryPage::focusFilter() {
    filter_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the next key typed replaces it; until then the query stays in
    // force.
    filter_->selectAll();
}

void MemoryPage::scrollToTop() { scroll_->verticalScrollBar()->setValue(0); }

}  // namespace tarnwick
