#include "common/reference_date.h"

#include <cmath>

namespace tarnwick {

double secondsSince2001(WallTime t) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    return static_cast<double>(micros) / 1e6 - kSecondsFrom1970To2001;
}

WallTime fromSecondsSince2001(double seconds) {
    // Clamp so that absurd stored values cannot overflow the clock's nanosecond ticks, which
    // span about 292 years either side of 1970.
    constexpr double kLimit = 9.0e9;
    if (!std::isfinite(seconds)) seconds = 0;
    double unixSeconds = seconds + kSecondsFrom1970To2001;
    if (unixSeconds > kLimit) unixSeconds = kLimit;
    if (unixSeconds < -kLimit) unixSeconds = -kLimit;
    const auto micros = static_cast<long long>(std::llround(unixSeconds * 1e6));
    return WallTime(
        std::chrono::duration_cast<WallClock::duration>(std::chrono::microseconds(micros)));
}

}  // namespace tarnwick
