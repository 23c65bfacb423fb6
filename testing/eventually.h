#pragma once

#include <chrono>
#include <thread>

namespace tarnwick::testing {

// Waits for something another process or thread does, up to `limit`, looking every `poll`; true
// once `done()` holds. For results that arrive from elsewhere, never as a stand-in for a clock.
template <class Pred>
bool eventually(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace tarnwick::testing
