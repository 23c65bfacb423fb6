#pragma once

#include <memory>

namespace tarnwick {

// The clock of bounded waits (polling a process table until a deadline). Injected so that
// tests of the waiting logic advance time instead of sleeping.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;

    // Seconds since an arbitrary fixed point; never goes back.
    virtual double nowSeconds() = 0;
    // Blocks the calling thread for `seconds` (a fake only advances its time).
    virtual void sleepSeconds(double seconds) = 0;
};

// The system's monotonic clock, in seconds: on Linux the time since boot (CLOCK_MONOTONIC),
// which is also the clock input-event times are given in. Never goes back.
double monotonicSeconds();

// The real steady clock (monotonicSeconds).
std::unique_ptr<MonotonicClock> makeMonotonicClock();

}  // namespace tarnwick
