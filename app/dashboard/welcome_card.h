#pragma once

#include <QFrame>
#include <QString>
#include <functional>

#include "core/common/platform_words.h"

namespace tarnwick {

// The card's title and body, naming where the status item lives on the platform.
QString welcomeTitle(const PlatformWords& words = platformWords());
QString welcomeBody(const PlatformWords& words = platformWords());

// The same on a desktop without a tray: no status item to look for, so the card says where
// Pellmark is instead (this window, and starting it again).
QString welcomeTitleWithoutTray();
QString welcomeBodyWithoutTray();

// Shown at the top of the dashboard until the user dismisses it with "Got it".
class WelcomeCard : public QFrame {
    Q_OBJECT
public:
    explicit WelcomeCard(QWidget* parent = nullptr);
    // There is no tray: the texts say where Pellmark is instead.
    void setWithoutTray();

Q_SIGNALS:
    // "Got it".
    void dismissed();

private:
    class QLabel* title_ = nullptr;
    class QLabel* body_ = nullptr;
};

}  // namespace tarnwick
