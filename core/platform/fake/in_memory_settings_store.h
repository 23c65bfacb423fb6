#pragma once

#include <map>
#include <mutex>

#include "platform/settings_store.h"

namespace tarnwick {

// A SettingsStore kept in memory, for tests and replays.
class InMemorySettingsStore : public SettingsStore {
public:
    std::optional<SettingValue> value(const std::string& key) const override;
    void setValue(const std::string& key, const SettingValue& value) override;
    void remove(const std::string& key) override;

    // How many times a value was written, to show that writes happen when values change.
    int writes() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, SettingValue> values_;
    int writes_ = 0;
};

}  // namespace tarnwick
