#pragma once

#include <time.h>

#include "core/common/reference_date.h"

namespace tarnwick {

// Where the application's logic reads the time, so tests can move it instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    // The current wall-clock time.
    virtual WallTime now() const = 0;
    // Seconds since boot: the clock input-event ages are measured against.
    virtual double uptimeSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
    WallTime now() const override { return WallClock::now(); }
    double uptimeSeconds() const override {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
};

}  // namespace tarnwick
