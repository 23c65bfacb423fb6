#pragma once

#include "app/settings/user_defaults.h"
#include "core/platform/settings_store.h"

namespace tarnwick {

// The core's key-value settings over the application's user defaults, so that the tab sweeper
// keeps its choices in the same file as everything else. Values keep their kind: a value stored
// as a boolean reads back as one, in this run and the next.
class QSettingsStore final : public SettingsStore {
public:
    explicit QSettingsStore(UserDefaults& defaults) : defaults_(defaults) {}

    std::optional<SettingValue> value(const std::string& key) const override;
    void setValue(const std::string& key, const SettingValue& value) override;
    void remove(const std::string& key) override;

private:
    UserDefaults& defaults_;
};

}  // namespace tarnwick
