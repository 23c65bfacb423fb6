/*
 * Keeps time as a number that sleeping or advance() moves, under a mutex, without really waiting.
 */
#include "platform/fake/fake_monotonic_clock.h"

namespace tarnwick {

double FakeMonotonicClock::nowSeconds() {
    std::lock_guard lock(mutex_);
    return now_;
}

void FakeMonotonicClock::sleepSeconds(double seconds) {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(seconds);
    // Zero and negative sleeps are recorded but leave the time alone.
    if (seconds > 0) now_ += seconds;
}

void FakeMonotonicClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ += seconds;
}

std::vector<double> FakeMonotonicClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

// Counts sleeps only; time added by advance() is not included.
double FakeMonotonicClock::sleptSeconds() const {
    std::lock_guard lock(mutex_);
    double total = 0;
    for (double s : sleeps_) total += s;
    return total;
}

}  // namespace tarnwick
