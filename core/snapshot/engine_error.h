#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// Why no snapshot was obtained from the engine.
struct EngineError {
    // timedOut: found and started, but stopped for not answering within the time-out.
    enum class Case { executionFailed, decodeFailed, notFound, timedOut };

    Case kind = Case::notFound;
    std::string message;                // empty for notFound
    std::vector<std::string> searched;  // notFound: where the engine was looked for, in order

    static EngineError executionFailed(std::string message) {
        return {Case::executionFailed, std::move(message), {}};
    }
    static EngineError decodeFailed(std::string message) {
        return {Case::decodeFailed, std::move(message), {}};
    }
    static EngineError timedOut(std::string message) {
        return {Case::timedOut, std::move(message), {}};
    }
    static EngineError notFound(std::vector<std::string> searched = {}) {
        return {Case::notFound, {}, std::move(searched)};
    }

    // The text the store publishes and the menu shows.
    std::string description() const;

    friend bool operator==(const EngineError&, const EngineError&) = default;
};

}  // namespace tarnwick
