/*
 * Keeps one stretch of memory history loaded and passes it to the plot, from which the summary,
 * readout and legend are brought up to date. Data travels in a loop: refresh() asks the service
 * for rows, apply() receives them in a callback, merges them into data_ and hands the same shared
 * object to the plot. One read runs at a time, guarded by reading_; requests that arrive meanwhile
 * are remembered in again_ and collapse into one more read. A highlight can start at the plot or
 * at the legend, and setHighlighted() brings both into step before the readout is rewritten.
 */
#include "app/dashboard/history_page.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/history_legend.h"
#include "app/dashboard/history_plot.h"
#include "app/history/history_service.h"
#include "app/platform/accessible_roles.h"
#include "app/qt_text.h"
#include "core/history/history_sample.h"

namespace tarnwick {

namespace {

// A whole new read once an hour: what the writer folded into minutes replaces the refreshes held
// here, so that a page left open for weeks holds no more than a fresh one.
constexpr HistorySeconds kWholeReadEverySeconds = 3600;

// The groups the cursor's line names besides the highlighted one.
constexpr std::size_t kReadoutGroups = 5;

// Stands in the readout whenever no moment is chosen, so the label has text even before the first
// read.
QString readoutHint() {
    return QCoreApplication::translate(
        "HistoryPage",
        "Point at the picture, or give it the focus and use the arrow keys, to read the values at "
        "a moment. Click a group to highlight it alone.");
}

// Goes into a file name, so it is left untranslated and has no spaces.
QString spanFileWord(HistorySpan span) {
    switch (span) {
        case HistorySpan::hour:
            return QStringLiteral("hour");
        case HistorySpan::day:
            return QStringLiteral("24-hours");
        case HistorySpan::month:
            return QStringLiteral("30-days");
    }
    // Reached only by a value outside the enumeration; the switch has no default, which lets a
    // compiler warn when a span is added.
    return QStringLiteral("hour");
}

QString defaultChooser(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("HistoryPage", "Export CSV"), suggested,
        QCoreApplication::translate("HistoryPage", "CSV files (*.csv)"));
}

}  // namespace

HistoryClock HistoryPage::localClock() {
    HistoryClock c;
    c.time = [](HistorySeconds t) {
        return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("HH:mm")).toStdString();
    };
    c.day = [](HistorySeconds t) {
        return shownDate(QDateTime::fromSecsSinceEpoch(t).date(), QLocale(), false).toStdString();
    };
    // Compares calendar dates in local time, not elapsed time: 23:59 and 00:01 are two minutes
    // apart and still count as different days.
    c.sameDay = [](HistorySeconds a, HistorySeconds b) {
        return QDateTime::fromSecsSinceEpoch(a).date() == QDateTime::fromSecsSinceEpoch(b).date();
    };
    return c;
}

HistoryPage::HistoryPage(HistoryService* history, std::shared_ptr<const Clock> clock,
                         QWidget* parent)
    : QWidget(parent), history_(history), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("historyPage"));
    chooseExportFile = defaultChooser;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 20, 28, 16);
    column->setSpacing(10);

    auto* top = new QHBoxLayout();
    auto* heading = new QLabel(tr("Memory over time"), this);
    heading->setFont(pointFont(font(), 15, QFont::DemiBold));
    top->addWidget(heading);
    top->addStretch();
    // Three exclusive ranges: radio buttons to a screen reader, drawn as one segmented row.
    auto* spans = new QWidget(this);
    segmentedRow(spans, tr("Range"), QAccessible::Grouping);
    auto* group = new QButtonGroup(this);
    auto make = [&](const QString& text, HistorySpan span, bool first, bool last) {
        QPushButton* b = segmentButton(text, QAccessible::RadioButton, first, last, group, spans);
        b->setMinimumWidth(86);
        // In an exclusive group one click toggles two buttons, the old one off and the new one on.
        // Acting on the "on" alone gives one change of span per click.
        connect(b, &QPushButton::toggled, this, [this, span](bool on) {
            if (on) setSpan(span);
        });
        return b;
    };
    hour_ = make(tr("Last hour"), HistorySpan::hour, true, false);
    day_ = make(tr("24 hours"), HistorySpan::day, false, false);
    month_ = make(tr("30 days"), HistorySpan::month, false, true);
    // This may run the toggled handler while plot_ and summary_ are still null. That does no harm
    // because span_ already is the hour, so setSpan() returns at its first test; a different
    // starting button would need a matching span_.
    hour_->setChecked(true);
    top->addWidget(spans);
    top->addSpacing(16);
    export_ = new QPushButton(tr("Export CSV\u2026"), this);
    export_->setAccessibleName(tr("Export CSV\u2026"));
    export_->setToolTip(tr("Save the stretch shown as comma-separated values"));
    connect(export_, &QPushButton::clicked, this, &HistoryPage::exportCsv);
    top->addWidget(export_);
    column->addLayout(top);

    summary_ = new WrappingLabel(this);
    summary_->setObjectName(QStringLiteral("historySummary"));
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(pointFont(font(), 12));
    column->addWidget(summary_);

    plot_ = new HistoryPlot(this);
    column->addWidget(plot_, 1);
    readout_ = new WrappingLabel(this);
    readout_->setFullText(readoutHint());
    readout_->setObjectName(QStringLiteral("historyReadout"));
    readout_->setWordWrap(true);
    readout_->setTextFormat(Qt::PlainText);
    styleLabel(readout_, 11, QFont::Normal, secondaryColor(palette()));
    readout_->setFont(digitsFont(font(), 11));
    // Room for two lines from the start, so the plot above does not change its height when the
    // text grows from one line to two.
    readout_->setMinimumHeight(readout_->fontMetrics().lineSpacing() * 2);
    column->addWidget(readout_);
    legend_ = new HistoryLegend(this);
    column->addWidget(legend_);
    column->addWidget(new HistoryKey(this));
    status_ = new WrappingLabel(this);
    status_->setObjectName(QStringLiteral("historyStatus"));
    status_->setWordWrap(true);
    styleLabel(status_, 11, QFont::Normal, secondaryColor(palette()));
    column->addWidget(status_);

    connect(plot_, &HistoryPlot::cursorMoved, this, &HistoryPage::updateReadout);
    connect(plot_, &HistoryPlot::layerClicked, this, &HistoryPage::highlight);
    // The plot emits this after a rebuild, which a resize also causes, so the legend follows the
    // picture drawn and not just new data.
    connect(plot_, &HistoryPlot::pictureChanged, this,
            [this] { legend_->setLayers(plot_->picture().layers); });
    connect(legend_, &HistoryLegend::entryToggled, this, [this](const QString& key, bool on) {
        const std::string k = key.toStdString();
        if (on) {
            // Turning an entry off clears the highlight only if that entry still holds it; a late
            // "off" from the previous entry must not wipe out the one just chosen.
            setHighlighted(k);
        } else if (plot_->highlighted() == k) {
            setHighlighted({});
        }
    });
    if (history_) {
        // What a refresh wrote is read once it is in the file.
        connect(history_, &HistoryService::recorded, this, &HistoryPage::refresh);
        connect(history_, &HistoryService::stateChanged, this, &HistoryPage::showState);
    }
    showState();
}

QPushButton* HistoryPage::spanButton(HistorySpan span) const {
    switch (span) {
        case HistorySpan::hour:
            return hour_;
        case HistorySpan::day:
            return day_;
        case HistorySpan::month:
            return month_;
    }
    return hour_;
}

QString HistoryPage::summary() const { return summary_->fullText(); }
QString HistoryPage::readout() const { return readout_->fullText(); }

HistorySeconds HistoryPage::nowSeconds() const { return historySeconds(clock_->now()); }

// span_ is stored before the button is checked: checking it comes back here through the toggled
// signal, and the equality test then ends that second call. Without this order the two would call
// each other again.
void HistoryPage::setSpan(HistorySpan span) {
    if (span == span_) return;
    span_ = span;
    spanButton(span)->setChecked(true);
    refresh();
}

// Refreshes are ignored while the page is hidden, so showing it has to catch up.
void HistoryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// Starts a read and returns at once; the drawing happens in apply(). The read is either the whole
// stretch or just the rows after the last one held.
void HistoryPage::refresh() {
    if (!history_ || !isVisible()) return;
    if (reading_) {
        again_ = true;
        return;
    }
    const HistorySeconds now = nowSeconds();
    const HistorySeconds from = now - historySpanSeconds(span_);
    // The last test covers a system clock that was set back: the age of the last whole read would
    // be negative and could hold off the hourly read for a long time.
    const bool whole = !data_ || loadedSpan_ != span_ || !wholeLoadAt_ ||
                       now - *wholeLoadAt_ >= kWholeReadEverySeconds || now < *wholeLoadAt_;
    // The plot shares ownership of the range, so both pointers must be let go before the memory
    // can be freed.
    if (whole && loadedSpan_ != span_ && data_) {
        // Another stretch: what was shown goes before the new one is read, so that two long
        // stretches are never held at once.
        plot_->releaseRange();
        data_.reset();
    }
    // Set before the read is requested and cleared first thing in apply(). In between, refresh()
    // cannot reset data_, which an incremental result relies on.
    reading_ = true;
    const HistorySpan span = span_;
    auto done = [this, whole, now, span](std::shared_ptr<HistoryRange> range) {
        apply(std::move(range), whole, now, span);
    };
    if (whole) {
        history_->read(from, now, std::nullopt, this, std::move(done));
    } else {
        // One second past the newest row, so that row is not fetched twice: with a last row at
        // 1000 the read starts at 1001. If the page was away for longer than the span, the start
        // of the span is later and wins.
        const HistorySeconds after = data_->points.empty() ? from : data_->points.back().at + 1;
        history_->read(std::max(after, from), now, from, this, std::move(done));
    }
}

// Receives the values that held when the read began, because the user may have picked another span
// since. The time passed in is also the right edge of the picture, so the rows and the axis agree.
void HistoryPage::apply(std::shared_ptr<HistoryRange> range, bool whole, HistorySeconds now,
                        HistorySpan span) {
    reading_ = false;
    if (span != span_) {
        // The stretch changed while this was read: read the new one.
        refresh();
        return;
    }
    if (whole) {
        plot_->releaseRange();
        data_ = std::move(range);
        loadedSpan_ = span;
        wholeLoadAt_ = now;
    } else {
        // Changes the object the plot is holding too. The setRange() below must follow before
        // control returns to the event loop, or the plot would paint with a cursor index and
        // slices made from the old rows.
        data_->append(*range);
    }
    const HistorySeconds from = now - historySpanSeconds(span);
    // Rows that scrolled out are dropped in batches: moving the array costs more than keeping a
    // few rows the picture ignores.
    std::size_t before = 0;
    while (before < data_->points.size() && data_->points[before].at < from) ++before;
    // More than 64 old rows and more than a tenth of the total are needed. Of 600 rows, 65 old
    // ones are dropped (650 > 600); of 10000 rows, it takes 1001.
    if (before > 64 && before * 10 > data_->points.size()) data_->dropBefore(from);
    shownTo_ = now;
    plot_->setRange(data_, from, now);
    const QString sentence =
        QString::fromStdString(historySummary(*data_, span, now, localClock()));
    summary_->setFullText(sentence);
    plot_->setAccessibleDescription(sentence);
    // The flag is cleared before the new read starts, so one round of waiting requests leads to
    // one read and not to an endless chain.
    if (again_) {
        again_ = false;
        refresh();
    }
    Q_EMIT refreshed();
}

// A click outside the bands arrives as an empty key and clears the highlight, since the comparison
// yields an empty string either way.
void HistoryPage::highlight(const QString& key) {
    const std::string k = key.toStdString();
    setHighlighted(k == plot_->highlighted() ? std::string() : k);
}

// The plot comes first because updateReadout() takes the highlighted key from it.
void HistoryPage::setHighlighted(const std::string& key) {
    plot_->setHighlighted(key);
    legend_->setHighlighted(key);
    updateReadout();
}

void HistoryPage::updateReadout() {
    const auto cursor = plot_->cursor();
    // The index is checked against data_ again, since it comes from the plot and is used here on
    // the page's own pointer.
    if (!cursor || !data_ || *cursor >= data_->points.size()) {
        readout_->setFullText(readoutHint());
        return;
    }
    const HistorySeconds at = data_->points[*cursor].at;
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(at);
    // Over 30 days a time alone would not say which day is meant, so the date is added; the
    // shorter spans show seconds instead.
    const QString when = span_ == HistorySpan::month ? shownDateTime(moment, QLocale(), false)
                                                     : moment.toString(QStringLiteral("HH:mm:ss"));
    readout_->setFullText(when + QStringLiteral(" \u00B7 ") +
                          QString::fromStdString(historyMomentText(*data_, *cursor, kReadoutGroups,
                                                                   plot_->highlighted())));
}

// Exports the span from the service, not the rows in data_. Both ends are fixed before the dialog
// opens, so the time spent choosing a file does not shift the stretch.
void HistoryPage::exportCsv() {
    if (!history_) return;
    const HistorySeconds now = nowSeconds();
    const HistorySeconds from = now - historySpanSeconds(span_);
    const QString suggested = QDir::home().filePath(
        QStringLiteral("pellmark-memory-%1-%2.csv")
            .arg(spanFileWord(span_),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    const QString path = chooseExportFile(this, suggested);
    if (path.isEmpty()) return;
    status_->setFullText(tr("Saving\u2026"));
    auto localTime = [](HistorySeconds t) {
        return QDateTime::fromSecsSinceEpoch(t)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            .toStdString();
    };
    history_->exportCsv(
        from, now, path.toStdString(), localTime, this,
        [this, path](std::optional<std::string> error, std::size_t rows) {
            // Both texts of the error go in through one arg() call, which keeps a path that
            // happens to contain %2 from being taken as a place to fill.
            const QString message =
                error ? tr("Could not save %1: %2").arg(path, QString::fromStdString(*error))
                      : tr("Saved %n rows to %1", nullptr, static_cast<int>(rows)).arg(path);
            status_->setFullText(message);
            Q_EMIT exported(message);
        });
}

// Runs once from the constructor and then on the service's state changes. Without a service,
// export is switched off for good, as nothing here enables it again.
void HistoryPage::showState() {
    if (!history_) {
        status_->setFullText(tr("No memory history is kept here."));
        export_->setEnabled(false);
        return;
    }
    switch (history_->state()) {
        case HistoryService::State::off:
            status_->setFullText(
                tr("The memory history cannot be kept here: the system log says why."));
            break;
        case HistoryService::State::paused:
            status_->setFullText(
                tr("The disk is full: nothing new is recorded until there is room."));
            break;
        case HistoryService::State::readOnly:
            status_->setFullText(
                tr("Another copy of Pellmark records the memory history; this one only reads it."));
            break;
        // The normal states show nothing; reaching one also clears an earlier warning or export
        // message.
        case HistoryService::State::opening:
        case HistoryService::State::writing:
            status_->setFullText(QString());
            break;
    }
}

}  // namespace tarnwick
