#pragma once

#include <chrono>

#include "app/clock.h"

namespace tarnwick::test {

// A clock that stands still until a test moves it.
class FakeClock final : public Clock {
public:
    FakeClock() : now_(WallTime(std::chrono::seconds(1'800'000'000))) {}
    WallTime now() const override { return now_; }
    double uptimeSeconds() const override { return uptime_; }
    void advance(std::chrono::duration<double> by) {
        now_ += std::chrono::duration_cast<WallClock::duration>(by);
        uptime_ += by.count();
    }

private:
    WallTime now_;
    double uptime_ = 5000;
};

}  // namespace tarnwick::test
