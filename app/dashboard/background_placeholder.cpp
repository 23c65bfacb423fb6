/*
 * Shows a single centred line of muted text on an otherwise empty page; the stretches above and
 * below share the spare height, which keeps the line in the middle at any size.
 */
#include "app/dashboard/background_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/dashboard/dashboard_style.h"

namespace tarnwick {

BackgroundPlaceholder::BackgroundPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("backgroundPlaceholder"));
    auto* l = new QVBoxLayout(this);
    auto* text = new QLabel(tr("Background jobs will be listed here."), this);
    styleLabel(text, 12, QFont::Normal, secondaryColor(palette()));
    l->addStretch();
    l->addWidget(text, 0, Qt::AlignCenter);
    l->addStretch();
}

}  // namespace tarnwick
