/*
 * Builds the one-line text for an engine failure.
 */
#include "snapshot/engine_error.h"

namespace tarnwick {

std::string EngineError::description() const {
    switch (kind) {
        // A time-out reads like any other failed run; only its message can tell them apart.
        case Case::executionFailed:
        case Case::timedOut:
            if (message.empty()) return "Engine failed to run";
            return "Engine failed to run: " + message;
        case Case::decodeFailed:
            return "Engine returned unparseable JSON: " + message;
        case Case::notFound:
            return "Expected an embedded engine, a path from TARNWICK_ENGINE, or tarnwick on PATH.";
    }
    // Reached only when `kind` holds none of the listed values.
    return {};
}

}  // namespace tarnwick
