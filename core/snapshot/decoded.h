#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tarnwick {

// A value read from outside bytes, or the reason the bytes did not hold one.
template <class T>
struct Decoded {
    std::optional<T> value;
    std::string error;  // empty when value is set

    static Decoded success(T v) { return Decoded{std::move(v), {}}; }
    static Decoded failure(std::string why) { return Decoded{std::nullopt, std::move(why)}; }
    explicit operator bool() const { return value.has_value(); }
};

}  // namespace tarnwick
