#pragma once

#include <QObject>
#include <optional>

#include "app/clock.h"
#include "core/actions/input_event.h"

namespace tarnwick {

// Remembers the application's latest input event (a click or a key), so that an action can say
// which input was in flight when it was chosen. Installed once on the application.
class InputTracker : public QObject {
    Q_OBJECT
public:
    explicit InputTracker(std::shared_ptr<const Clock> clock, QObject* parent = nullptr);

    // The latest click or key press, with its time on the uptime clock; none before the first.
    std::optional<InputEvent> current() const { return current_; }
    double uptimeSeconds() const { return clock_->uptimeSeconds(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<const Clock> clock_;
    std::optional<InputEvent> current_;
};

// The identifier of the application in front: this one's while one of its windows is active,
// otherwise "none" (the desktop does not tell other applications' identifiers).
std::string frontmostAppIdentifier();

inline constexpr const char* kApplicationIdentifier = "com.brenlow.tarnwick";

}  // namespace tarnwick
