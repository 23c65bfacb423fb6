#pragma once

#include <QFrame>
#include <QString>
#include <functional>

#include "core/common/platform_words.h"

namespace tarnwick {

// The card's title and body, naming where the status item lives on the platform.
QString welcomeTitle(const PlatformWords& words = platformWords());
QString welcomeBody(const PlatformWords& words = platformWords());

// Shown at the top of the dashboard until the user dismisses it with "Got it".
class WelcomeCard : public QFrame {
    Q_OBJECT
public:
    explicit WelcomeCard(QWidget* parent = nullptr);

Q_SIGNALS:
    // "Got it".
    void dismissed();
};

}  // namespace tarnwick
