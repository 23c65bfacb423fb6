#include "app/dashboard/page_picker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/dashboard/dashboard_style.h"
#include "app/platform/accessible_roles.h"

namespace tarnwick {

PagePicker::PagePicker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pagePicker"));
    setAccessibleName(tr("Page"));
    setAccessibleRole(this, QAccessible::PageTabList);
    setFixedWidth(300);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto make = [&](const QString& text, DashboardPage page, bool first, bool last) {
        auto* b = new QPushButton(text, this);
        b->setCheckable(true);
        b->setAccessibleName(text);
        setAccessibleRole(b, QAccessible::PageTab);
        b->setStyleSheet(segmentStyle(first, last, b->palette()));
        group->addButton(b);
        connect(b, &QPushButton::toggled, this, [this, page](bool on) {
            if (on && page_ != page) {
                page_ = page;
                Q_EMIT pageChanged(page);
            }
        });
        row->addWidget(b, 1);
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
