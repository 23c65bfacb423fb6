#pragma once

#include <string>

namespace tarnwick {

// Why no snapshot was obtained from the engine.
struct EngineError {
    enum class Case { executionFailed, decodeFailed, notFound };

    Case kind = Case::notFound;
    std::string message;  // empty for notFound

    static EngineError executionFailed(std::string message) {
        return {Case::executionFailed, std::move(message)};
    }
    static EngineError decodeFailed(std::string message) {
        return {Case::decodeFailed, std::move(message)};
    }
    static EngineError notFound() { return {Case::notFound, {}}; }

    // The text the store publishes and the menu shows.
    std::string description() const;

    friend bool operator==(const EngineError&, const EngineError&) = default;
};

}  // namespace tarnwick
