#include "app/dashboard/page_picker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace tarnwick {

PagePicker::PagePicker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pagePicker"));
    setAccessibleName(tr("Page"));
    setFixedWidth(210);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto make = [&](const QString& text, DashboardPage page, const QString& corners) {
        auto* b = new QPushButton(text, this);
        b->setCheckable(true);
        b->setAccessibleName(text);
        b->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid palette(mid); padding: 3px 0; %1 }"
                           "QPushButton:checked { background: palette(highlight);"
                           " color: palette(highlighted-text); }")
                .arg(corners));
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
    memory_ = make(tr("Memory"), DashboardPage::memory,
                   QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;"));
    background_ =
        make(tr("Background"), DashboardPage::background,
             QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;"
                            " border-left: none;"));
    memory_->setChecked(true);
}

void PagePicker::setPage(DashboardPage page) { button(page)->setChecked(true); }

QPushButton* PagePicker::button(DashboardPage page) const {
    return page == DashboardPage::memory ? memory_ : background_;
}

}  // namespace tarnwick
