/*
 * Shows a ledger summary as text: a row of figures, a grid of incidents and a list of ended
 * processes, with a plain notice in place of figures and grid when no stall was counted. The
 * constructor builds the lasting frame; setSummary then rewrites the figure labels in place but
 * tears down and rebuilds the grid and the list. The strings of grid and list are also kept in
 * lines_ and endedLines_, from which the getters answer.
 */
#include "app/dashboard/ledger_section.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/reflow_row.h"
#include "app/qt_text.h"
#include "core/common/reference_date.h"
#include "core/dashboard/ledger_texts.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

// setSummary matches its values to these titles by index, so a change of order or number here
// needs the same change there.
const char* const kFigureTitles[] = {"Stalls caught", "Actions taken", "Measured freed",
                                     "Median recovery"};

struct Column {
    const char* title;
    Qt::Alignment align;
};
// Positions matter: cell() elides index 2, the loops and the rule count on five columns, and
// setSummary lists its texts in this order.
const Column kColumns[] = {{"Started", Qt::AlignLeft},
                           {"Peak swap", Qt::AlignRight},
                           {"Closed", Qt::AlignLeft},
                           {"Measured freed", Qt::AlignRight},
                           {"Recovery", Qt::AlignRight}};

}  // namespace

// Ledger dates count from the start of 2001 UTC, which is 978307200 in Unix time: an input of
// 86400 becomes 978393600, the start of 2 January 2001 UTC. The cast drops anything finer than a
// millisecond.
QString LedgerSection::startedText(double secondsSince2001) {
    const double unix = secondsSince2001 + 978307200.0;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unix * 1000.0));
    return shownDateTime(at);
}

LedgerSection::LedgerSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ledgerSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new QLabel(QString::fromLatin1(LedgerTexts::kHeading), this);
    heading->setFont(pointFont(font(), 15, QFont::DemiBold));
    column->addWidget(heading);
    empty_ = new QLabel(QString::fromLatin1(LedgerTexts::kEmpty), this);
    empty_->setWordWrap(true);
    styleLabel(empty_, 12, QFont::Normal, secondaryColor(palette()));
    column->addWidget(empty_);

    // The four figures side by side, or two by two on a narrow column.
    auto* row = new ReflowRow(ReflowRow::Fit::minimum, 32, this);
    figures_ = row;
    for (const char* title : kFigureTitles) {
        auto* figure = new QWidget(figures_);
        auto* stack = new QVBoxLayout(figure);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(1);
        auto* value = new QLabel(figure);
        value->setFont(digitsFont(font(), 16, QFont::Medium));
        auto* caption = new QLabel(QString::fromLatin1(title), figure);
        styleLabel(caption, 11, QFont::Normal, secondaryColor(palette()));
        stack->addWidget(value);
        stack->addWidget(caption);
        values_.push_back(value);
        row->addWidget(figure, 0, Qt::AlignTop | Qt::AlignLeft);
    }
    column->addWidget(figures_);

    table_ = new QWidget(this);
    grid_ = new QGridLayout(table_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(4);
    column->addWidget(table_);

    ended_ = new QWidget(this);
    endedColumn_ = new QVBoxLayout(ended_);
    endedColumn_->setContentsMargins(0, 4, 0, 0);
    endedColumn_->setSpacing(2);
    column->addWidget(ended_);
    // Comes last because setSummary reaches into the labels and layouts built above.
    setSummary({});
}

void LedgerSection::setSummary(const LedgerSummary& s) {
    const bool empty = s.stallsCaught == 0;
    empty_->setVisible(empty);
    figures_->setVisible(!empty);
    table_->setVisible(!empty);
    // Both steps run before the early return: tableLines() must not give out old rows, and kills
    // are listed even when no stall was caught. The old grid stays behind in that case, hidden
    // with table_, until the next summary with stalls replaces it.
    lines_.clear();
    setEnded(s.oomKills);
    if (empty) return;

    const QString figures[] = {
        QString::number(s.stallsCaught), QString::number(s.actionsTaken),
        QString::fromStdString(LedgerTexts::freedGB(s.measuredFreedMB)),
        QString::fromStdString(LedgerTexts::medianRecovery(s.medianRecoverySeconds))};
    for (std::size_t i = 0; i < values_.size(); ++i) {
        values_[i]->setText(figures[i]);
        // Read out alone, a value would be a bare number, so its accessible name carries the title
        // too, as in "Stalls caught: 3".
        values_[i]->setAccessibleName(QString::fromLatin1(kFigureTitles[i]) + QStringLiteral(": ") +
                                      figures[i]);
    }

    // takeAt hands over the layout item but leaves its widget a child of table_, so the two are
    // disposed of separately.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    const QColor secondary = secondaryColor(palette());
    auto cell = [&](const QString& text, int r, int c, bool header) {
        // The "Closed" column holds what was acted on, names and paths from outside: it gives up
        // width, never takes it.
        QLabel* label = nullptr;
        if (c == 2 && !header) {
            auto* closed = new ElidingLabel(table_);
            closed->setFullText(text);
            label = closed;
        } else {
            label = new QLabel(text, table_);
            // On a narrow column a header of two words ("Measured freed") or a date takes two
            // lines.
            label->setWordWrap(true);
        }
        label->setFont(header ? pointFont(font(), 11, QFont::DemiBold) : digitsFont(font(), 12));
        if (header) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, secondary);
            label->setPalette(pal);
        }
        label->setAlignment(kColumns[c].align | (header ? Qt::AlignBottom : Qt::AlignVCenter));
        grid_->addWidget(label, r, c);
    };
    auto rule = [&](int r) {
        auto* line = new QWidget(table_);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, toQColor(Palette::hairline, pal));
        line->setPalette(pal);
        grid_->addWidget(line, r, 0, 1, 5);
    };
    // Row 0 is the header, then each incident takes two rows: the first has its rule in row 1 and
    // its cells in row 2, the second in rows 3 and 4.
    int r = 0;
    for (int c = 0; c < 5; ++c) cell(QString::fromLatin1(kColumns[c].title), r, c, true);
    ++r;
    for (const auto& incident : s.latestIncidents) {
        rule(r++);
        QStringList line = {
            startedText(incident.start),
            QString::fromStdString(LedgerTexts::peakSwap(incident.peakSwapPct)),
            QString::fromStdString(LedgerTexts::closedText(incident)),
            QString::fromStdString(LedgerTexts::freedGB(incident.measuredFreedMB())),
            QString::fromStdString(LedgerTexts::recovery(incident))};
        for (int c = 0; c < 5; ++c) cell(line[c], r, c, false);
        // Keeps the full texts, so tableLines() does not depend on how much of the "Closed" column
        // fits.
        lines_.push_back(line);
        ++r;
    }
    // The figures' columns are as wide as their texts; "Closed" takes what is left.
    grid_->setColumnStretch(2, 1);
}

void LedgerSection::setEnded(const std::vector<LedgerOomKill>& kills) {
    while (QLayoutItem* item = endedColumn_->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    endedLines_.clear();
    ended_->setVisible(!kills.empty());
    if (kills.empty()) return;
    endedLines_ << tr("Ended by Linux: %n in the last 7 days", nullptr,
                      static_cast<int>(kills.size()));
    for (const auto& kill : kills) {
        const QString size =
            kill.sizeMB > 0 ? QString::fromStdString(fmtMB(kill.sizeMB)) : tr("size unknown");
        // arg() with three strings fills all places in one pass, so a process name that itself
        // contains "%2" stays as it is; chained calls would substitute into it.
        const QString line =
            kill.certain ? tr("%1, %2, %3")
                               .arg(QString::fromStdString(kill.name), size, startedText(kill.at))
                         : tr("%1 (probably), %2, %3")
                               .arg(QString::fromStdString(kill.name), size, startedText(kill.at));
        endedLines_ << line;
    }
    for (int i = 0; i < endedLines_.size(); ++i) {
        // The lines name what ended (names from outside): they wrap, never widen the page.
        auto* label = new WrappingLabel(ended_);
        label->setFullText(endedLines_[i]);
        if (i == 0) {
            label->setFont(pointFont(font(), 12, QFont::DemiBold));
        } else {
            styleLabel(label, 12, QFont::Normal, secondaryColor(palette()));
        }
        endedColumn_->addWidget(label);
    }
}

QStringList LedgerSection::endedLines() const { return endedLines_; }

QStringList LedgerSection::figureValues() const {
    QStringList out;
    // The labels may still hold an earlier summary's texts while hidden. isVisibleTo(this) asks
    // whether they would show if the section did, so the answer holds before the window is on
    // screen.
    if (!figures_->isVisibleTo(this)) return out;
    for (auto* v : values_) out << v->text();
    return out;
}

std::vector<QStringList> LedgerSection::tableLines() const { return lines_; }

bool LedgerSection::showsEmptyState() const { return empty_->isVisibleTo(this); }

}  // namespace tarnwick
