/*
 * Holds settings in a map under one mutex and counts the writes made to it.
 */
#include "platform/fake/in_memory_settings_store.h"

namespace tarnwick {

std::optional<SettingValue> InMemorySettingsStore::value(const std::string& key) const {
    std::lock_guard guard(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InMemorySettingsStore::setValue(const std::string& key, const SettingValue& value) {
    std::lock_guard guard(mutex_);
    values_[key] = value;
    // Counts each call, even one that stores the value already there; remove leaves the count
    // alone.
    ++writes_;
}

void InMemorySettingsStore::remove(const std::string& key) {
    std::lock_guard guard(mutex_);
    values_.erase(key);
}

int InMemorySettingsStore::writes() const {
    std::lock_guard guard(mutex_);
    return writes_;
}

}  // namespace tarnwick
