#pragma once

#include <memory>
#include <string>

#include "error.h"
#include "model.h"

namespace tarnwick {

// One desktop notification, ready to show: no double quotes, and no line breaks in the body.
struct Notification {
    Level level = Level::Ok;
    std::string title;
    std::string body;
};

// Shows desktop notifications through the platform's notifier tool.
class Notifier {
public:
    virtual ~Notifier() = default;
    // Starts showing `n` and returns at once: true when the notifier tool started, false when it
    // could not be started (not an error); an error only when the started tool could not be
    // handed to the thread that waits for it.
    virtual Result<bool> notify(const Notification& n) = 0;
};

// The notifier of this platform (defined once per platform folder).
std::unique_ptr<Notifier> make_notifier();

}  // namespace tarnwick
