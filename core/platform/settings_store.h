#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick {

// One stored setting: the kinds the application keeps in its user settings.
using SettingValue =
    std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>>;

// The application's key-value settings (the user defaults of the product's macOS version; the
// application backs it with its own settings storage). Values are written the moment they change.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored value, in the kind it was stored as; nullopt when the key is absent.
    virtual std::optional<SettingValue> value(const std::string& key) const = 0;
    // Stores the value under the key, replacing any earlier one.
    virtual void setValue(const std::string& key, const SettingValue& value) = 0;
    // Forgets the key.
    virtual void remove(const std::string& key) = 0;
};

}  // namespace tarnwick
