/*
 * Composes the welcome texts and the card that shows them with one button. The constructor fills
 * the card with the wording for a desktop with a tray, and setWithoutTray replaces both texts
 * afterwards through the stored label pointers. A click on the button leaves the card as the
 * dismissed signal.
 */
#include "app/dashboard/welcome_card.h"

#include <QCoreApplication>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

QString welcomeTitle(const PlatformWords& words) {
    // Passed with its length, so the conversion does not depend on a terminating zero.
    return QCoreApplication::translate("WelcomeCard", "Pellmark is running in your ") +
           QString::fromUtf8(words.trayPlace.data(), qsizetype(words.trayPlace.size()));
}

QString welcomeBody(const PlatformWords& words) {
    return QCoreApplication::translate("WelcomeCard", "Look for the coloured dot and percentage ") +
           QString::fromUtf8(words.trayCorner.data(), qsizetype(words.trayCorner.size())) +
           QStringLiteral(
               ". Click it any time to see what is using memory. Nothing closes unless you click "
               "Close.");
}

QString welcomeTitleWithoutTray() {
    return QCoreApplication::translate("WelcomeCard", "Pellmark is running in this window");
}

QString welcomeBodyWithoutTray() {
    return QCoreApplication::translate(
        "WelcomeCard",
        "This desktop has no system tray, so there is no dot to click. Closing this window keeps "
        "Pellmark watching; start Pellmark again from your applications to bring the window "
        "back. Nothing closes unless you click Close.");
}

// Only the texts change; the labels wrap, so the longer body takes more lines.
void WelcomeCard::setWithoutTray() {
    title_->setText(welcomeTitleWithoutTray());
    body_->setText(welcomeBodyWithoutTray());
}

WelcomeCard::WelcomeCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("welcomeCard"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The text colour at 7% opacity gives a faint tint that darkens a light theme and lightens a
    // dark one. It shows because the card fills its own background with the Window colour.
    QColor track = pal.color(QPalette::WindowText);
    track.setAlphaF(0.07);
    pal.setColor(QPalette::Window, track);
    setPalette(pal);
    setFrameShape(QFrame::StyledPanel);

    auto* row = new QHBoxLayout(this);
    auto* texts = new QVBoxLayout();
    auto* title = new QLabel(welcomeTitle(), this);
    title_ = title;
    title->setWordWrap(true);
    QFont semibold = title->font();
    semibold.setBold(true);
    title->setFont(semibold);
    auto* body = new QLabel(welcomeBody(), this);
    body_ = body;
    body->setWordWrap(true);
    body->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(body);
    // The texts take all the spare width and the button keeps its own.
    row->addLayout(texts, 1);
    auto* gotIt = new QPushButton(tr("Got it"), this);
    gotIt->setDefault(false);
    // The click is only passed on; hiding or removing the card is left to whoever listens.
    connect(gotIt, &QPushButton::clicked, this, &WelcomeCard::dismissed);
    row->addWidget(gotIt, 0, Qt::AlignVCenter);
}

}  // namespace tarnwick
