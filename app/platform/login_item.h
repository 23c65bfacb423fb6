#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace tarnwick {

// Starting the application when the user logs in. The state is always read back from the
// system; nothing is cached.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    // Whether the application is registered to start at login.
    virtual bool isEnabled() const = 0;
    // Registers (true) or unregisters (false); returns a description of the failure, if any.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
};

// The login item of this platform for the executable at `executablePath`.
std::unique_ptr<LoginItem> makePlatformLoginItem(const QString& executablePath);

}  // namespace tarnwick
