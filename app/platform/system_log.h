#pragma once

#include <QString>

namespace tarnwick {

// The application's diagnostic sink (the system log). Lines are never shown to the user.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    // Writes one diagnostic line as given (callers include the "[tarnwick] " prefix).
    virtual void write(const QString& line) = 0;
};

}  // namespace tarnwick
