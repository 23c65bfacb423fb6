/*
 * Offers the dashboard's pages as three buttons of which exactly one is checked. Clicks and
 * setPage() both work through a button's checked state, whose toggled signal updates page_ and
 * emits pageChanged.
 */
#include "app/dashboard/page_picker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/dashboard/dashboard_style.h"
#include "app/platform/accessible_roles.h"

namespace tarnwick {

PagePicker::PagePicker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pagePicker"));
    setFixedWidth(300);
    segmentedRow(this, tr("Page"), QAccessible::PageTabList);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto make = [&](const QString& text, DashboardPage page, bool first, bool last) {
        QPushButton* b = segmentButton(text, QAccessible::PageTab, first, last, group, this);
        // The cast relies on segmentedRow() having given this widget a horizontal layout.
        static_cast<QHBoxLayout*>(layout())->setStretchFactor(b, 1);
        connect(b, &QPushButton::toggled, this, [this, page](bool on) {
            // toggled also fires for the button being switched off, hence the test of `on`.
            // Comparing with page_ keeps the constructor's setChecked() below from emitting, since
            // page_ already starts as memory.
            if (on && page_ != page) {
                page_ = page;
                Q_EMIT pageChanged(page);
            }
        });
        return b;
    };
    memory_ = make(tr("Memory"), DashboardPage::memory, true, false);
    background_ = make(tr("Background"), DashboardPage::background, false, false);
    history_ = make(tr("History"), DashboardPage::history, false, true);
    memory_->setChecked(true);
}

void PagePicker::setPage(DashboardPage page) { button(page)->setChecked(true); }

QPushButton* PagePicker::button(DashboardPage page) const {
    switch (page) {
        case DashboardPage::memory:
            return memory_;
        case DashboardPage::background:
            return background_;
        case DashboardPage::history:
            return history_;
    }
    return memory_;
}

}  // namespace tarnwick
