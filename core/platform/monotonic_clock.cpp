/*
 * Reads the steady clock as fractional seconds; the injectable clock returns the same reading, so
 * times from either can be compared.
 */
#include "platform/monotonic_clock.h"

#include <chrono>
#include <thread>

namespace tarnwick {
namespace {

class SteadyClock final : public MonotonicClock {
public:
    double nowSeconds() override { return monotonicSeconds(); }
    void sleepSeconds(double seconds) override {
        // Zero, negative and NaN durations fail this test and return at once.
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

}  // namespace

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<MonotonicClock> makeMonotonicClock() { return std::make_unique<SteadyClock>(); }

}  // namespace tarnwick
