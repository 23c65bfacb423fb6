/*
 * Turns the engine's advice into a scrolling list of rows, grouped under headers, below a summary
 * and the line with the last outcome. Each setSnapshot() refreshes the summary, but rebuilds the
 * rows only if the actions, consumers or start times differ from those kept from the last build,
 * or if there are no rows yet. A press on a closing row leaves as closeRequested() with an offer
 * made from the snapshot that built the row. Hovering is reported outwards through hovered(), and
 * setHovered() passes the pids it is given to the rows.
 */
#include "app/dashboard/free_up_panel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/dashboard/action_row.h"
#include "app/dashboard/dashboard_style.h"

namespace tarnwick {

FreeUpPanel::FreeUpPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("freeUpPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 12);
    column->setSpacing(4);
    auto* heading = new QLabel(tr("Free up memory"), this);
    heading->setFont(pointFont(font(), 15, QFont::DemiBold));
    column->addWidget(heading);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("freeUpSummary"));
    summary_->setWordWrap(true);
    styleLabel(summary_, 12, QFont::Normal, secondaryColor(palette()));
    column->addWidget(summary_);

    result_ = new QWidget(this);
    auto* resultLine = new QHBoxLayout(result_);
    resultLine->setContentsMargins(0, 4, 0, 0);
    resultLine->setSpacing(5);
    const QColor calm = toQColor(Palette::calm, palette());
    auto* check = new QLabel(result_);
    check->setPixmap(symbolIcon(Symbol::checkmark, calm).pixmap(QSize(13, 13)));
    resultLine->addWidget(check, 0, Qt::AlignTop);
    resultText_ = new WrappingLabel(result_);
    resultText_->setObjectName(QStringLiteral("lastResult"));
    styleLabel(resultText_, 12, QFont::Medium, textColor(Palette::calm, palette()));
    resultLine->addWidget(resultText_, 1);
    // Hidden until setLastResult() brings a text, so the check mark does not stand alone at the
    // start.
    result_->hide();
    column->addWidget(result_);

    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(tr("Free up memory"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll);
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 8, 0, 8);
    listColumn_->setSpacing(0);
    // This stretch stays the last item for good: it pushes the rows to the top, and setSnapshot()
    // inserts before it and clears down to it.
    listColumn_->addStretch();
    scroll->setWidget(list_);
    column->addSpacing(8);
    column->addWidget(scroll, 1);
}

void FreeUpPanel::setSnapshot(const EngineSnapshot& snapshot) {
    const auto& actions = snapshot.advice.actions;
    const std::vector<EngineConsumer> consumers =
        snapshot.consumers.value_or(std::vector<EngineConsumer>{});
    // Written before the comparison below, so the summary is set even when the rows are kept.
    summary_->setText(QString::fromStdString(freeUpSummary(actions)));
    // The same advice about the same processes draws the same rows: nothing flickers and an open
    // fold stays open.
    if (actions == shownActions_ && consumers == shownConsumers_ &&
        snapshot.process_starts == shownStarts_ && !rows_.empty())
        return;
    // Remembered for the next comparison; all three have to be stored together with the rows built
    // from them, or a later snapshot could wrongly keep old rows.
    shownActions_ = actions;
    shownConsumers_ = consumers;
    shownStarts_ = snapshot.process_starts;

    // Takes items from the front until the stretch is left. takeAt() hands over the layout item
    // but leaves its widget alive, so both are disposed of separately. For the spacing between
    // sections widget() is null, and discardLater() is given that null.
    while (listColumn_->count() > 1) {
        QLayoutItem* item = listColumn_->takeAt(0);
        discardLater(item->widget());
        delete item;
    }
    rows_.clear();
    sections_.clear();
    // Index of the next insertion, which keeps everything ahead of the stretch. A first group with
    // two actions puts its header at 0, caption at 1 and rows at 2 and 3; the next group then has
    // its spacing at 4 and its header at 5.
    int at = 0;
    for (ActionGroup group : kAllActionGroups) {
        // These pointers lead into the caller's snapshot and are used during this call only.
        std::vector<const EngineAction*> members;
        for (const auto& a : actions)
            if (actionGroup(a) == group) members.push_back(&a);
        // A group without actions gets no header and is absent from sections().
        if (members.empty()) continue;
        const QString title = QString::fromStdString(groupTitle(group));
        sections_ << title;
        auto* header = new QLabel(title.toUpper(), list_);
        QFont f = pointFont(font(), 10, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        header->setFont(f);
        QPalette pal = header->palette();
        pal.setColor(QPalette::WindowText, group == ActionGroup::safe
                                               ? textColor(Palette::close, pal)
                                               : secondaryColor(pal));
        header->setPalette(pal);
        // The label shows capitals; the accessible name keeps the title as written, as sections_
        // does.
        header->setAccessibleName(title);
        if (at > 0) listColumn_->insertSpacing(at++, 16);
        listColumn_->insertWidget(at++, header);
        auto* caption = new QLabel(QString::fromStdString(groupCaption(group)), list_);
        caption->setWordWrap(true);
        styleLabel(caption, 11, QFont::Normal, tertiaryColor(palette()));
        listColumn_->insertWidget(at++, caption);
        for (const EngineAction* a : members) {
            auto* row = new ActionRow(*a, target(*a, consumers), group, list_);
            if (row->closes()) {
                connect(row->button(), &QAbstractButton::clicked, this,
                        [this, offer = OfferedAction::from(*a, snapshot)] {
                            Q_EMIT closeRequested(offer);
                        });
            }
            connect(row, &ActionRow::hovered, this, &FreeUpPanel::hovered);
            rows_.push_back(row);
            listColumn_->insertWidget(at++, row);
        }
    }
}

// No value hides the whole line, check mark included, and clears its text.
void FreeUpPanel::setLastResult(const std::optional<QString>& text) {
    resultText_->setFullText(text.value_or(QString()));
    result_->setVisible(text.has_value());
}

void FreeUpPanel::setHovered(const PidSet& hovered) {
    for (auto* row : rows_) row->setHovered(hovered);
}

QString FreeUpPanel::summary() const { return summary_->text(); }

std::optional<QString> FreeUpPanel::lastResult() const {
    // Asks whether the line would show if the panel did. isVisible() would also be false while the
    // panel itself is hidden, and the result would seem to be missing.
    if (!result_->isVisibleTo(this)) return std::nullopt;
    return resultText_->fullText();
}

QStringList FreeUpPanel::sections() const { return sections_; }

}  // namespace tarnwick
