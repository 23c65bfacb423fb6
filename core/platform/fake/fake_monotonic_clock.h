#pragma once

#include <mutex>
#include <vector>

#include "platform/monotonic_clock.h"

namespace tarnwick {

// A clock for tests: sleeping advances its time at once and is recorded.
class FakeMonotonicClock : public MonotonicClock {
public:
    explicit FakeMonotonicClock(double startSeconds = 1000.0) : now_(startSeconds) {}

    double nowSeconds() override;
    void sleepSeconds(double seconds) override;

    void advance(double seconds);
    std::vector<double> sleeps() const;
    // All sleeps added up.
    double sleptSeconds() const;

private:
    mutable std::mutex mutex_;
    double now_;
    std::vector<double> sleeps_;
};

}  // namespace tarnwick
