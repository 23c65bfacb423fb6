#include "app/dashboard/welcome_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

WelcomeCard::WelcomeCard(std::function<void()> dismissed, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("welcomeCard"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    QColor track = pal.color(QPalette::WindowText);
    track.setAlphaF(0.07);
    pal.setColor(QPalette::Window, track);
    setPalette(pal);
    setFrameShape(QFrame::StyledPanel);

    auto* row = new QHBoxLayout(this);
    auto* texts = new QVBoxLayout();
    auto* title = new QLabel(QStringLiteral("Pellmark is running in your menu bar"), this);
    QFont semibold = title->font();
    semibold.setBold(true);
    title->setFont(semibold);
    auto* body = new QLabel(
        QStringLiteral("Look for the coloured dot and percentage at the top right of your screen. "
                       "Click it any time to see what is using memory. Nothing closes unless you "
                       "click Close."),
        this);
    body->setWordWrap(true);
    body->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    auto* gotIt = new QPushButton(QStringLiteral("Got it"), this);
    gotIt->setDefault(false);
    connect(gotIt, &QPushButton::clicked, this, [dismissed] { dismissed(); });
    row->addWidget(gotIt, 0, Qt::AlignVCenter);
}

}  // namespace tarnwick
