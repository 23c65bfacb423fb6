#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tarnwick::testing {

// One environment variable for the length of a test: its value when the object was made comes
// back (or it is unset again) when the object goes.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
    }
    // The same, and sets the variable to `value` now (unsets it for nothing).
    ScopedEnv(const char* name, std::optional<std::string> value) : ScopedEnv(name) {
        set(std::move(value));
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace tarnwick::testing
