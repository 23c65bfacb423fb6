#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick {

// An error with its chain of causes, outermost first.
struct Error {
    std::string message;
    std::vector<std::string> causes;

    // Wraps this error in a new outer message.
    Error context(std::string outer) const {
        Error e{std::move(outer), causes};
        e.causes.insert(e.causes.begin(), message);
        return e;
    }
    // "message: cause: cause", as the entry point prints it after "Error: ".
    std::string chain() const {
        std::string out = message;
        for (const auto& c : causes) out += ": " + c;
        return out;
    }
};

template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}
    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(v_); }
    const T& value() const { return std::get<T>(v_); }
    const Error& error() const { return std::get<Error>(v_); }

private:
    std::variant<T, Error> v_;
};

}  // namespace tarnwick
