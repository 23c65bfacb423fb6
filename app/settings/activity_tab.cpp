/*
 * Shows the store's closed actions as a column of rows with lines between them. The store's change
 * signal and a new time format both lead to one rebuild, which compares the actions with the copy
 * shown last and replaces all rows when they differ. Each row is built from the action alone plus
 * the tab's locale and zone.
 */
#include "app/settings/activity_tab.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "app/settings/settings_rules.h"
#include "app/settings/settings_style.h"
#include "app/tarnwick_store.h"

namespace tarnwick {

ActivityTab::ActivityTab(TarnwickStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* layout = new QVBoxLayout(this);
    auto* section = new QGroupBox;
    auto* sectionLayout = new QVBoxLayout(section);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(10);
    sectionLayout->addLayout(rows_);
    layout->addWidget(section);
    layout->addStretch(1);
    // Connected before the first fill, so later ledger changes reach the same method.
    connect(&store_, &TarnwickStore::ledgerChanged, this, &ActivityTab::rebuild);
    rebuild();
}

void ActivityTab::setTimeFormat(const QLocale& locale, const QTimeZone& zone) {
    locale_ = locale;
    zone_ = zone;
    // The actions are unchanged, so without this reset rebuild() would return early and leave the
    // times in the old format.
    shownOnce_ = false;
    rebuild();
}

void ActivityTab::rebuild() {
    const auto& actions = store_.activityActions();
    // The flag lets the first call through: an empty list equals the empty initial copy, yet the
    // placeholder text must still be added.
    if (shownOnce_ && actions == shown_) return;
    shownOnce_ = true;
    shown_ = actions;
    // takeAt() hands over the layout item but not its widget, so both are deleted here.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (actions.empty()) {
        rows_->addWidget(settings_style::secondaryLabel(tr("Nothing has been closed yet.")));
        return;
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        // Lines go before every row but the first: three actions give two lines.
        if (i > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            rows_->addWidget(line);
        }
        rows_->addWidget(rowFor(actions[i]));
    }
}

QWidget* ActivityTab::rowFor(const LedgerAction& action) const {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(settings_style::secondaryLabel(activityTimeText(action, locale_, zone_)), 1);
    auto* actor = settings_style::secondaryLabel(activityActorText(action.source));
    actor->setWordWrap(false);
    actor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(actor);
    layout->addLayout(top);
    auto* label = new QLabel;
    // Plain text keeps a label that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(breakableText(qs(action.label)));
    label->setAccessibleName(qs(action.label));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(settings_style::secondaryLabel(activityAmountText(action), true));
    return row;
}

}  // namespace tarnwick
