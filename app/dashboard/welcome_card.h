#pragma once

#include <QFrame>
#include <functional>

namespace tarnwick {

// Shown at the top of the dashboard until the user dismisses it with "Got it".
class WelcomeCard : public QFrame {
    Q_OBJECT
public:
    explicit WelcomeCard(std::function<void()> dismissed, QWidget* parent = nullptr);
};

}  // namespace tarnwick
