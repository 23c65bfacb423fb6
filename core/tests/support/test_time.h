#pragma once

#include <chrono>

#include "common/reference_date.h"

namespace tarnwick::testing {

// A fixed moment, and times counted from it, so that rules about seconds and days are tested
// without waiting or reading the clock.
inline const WallTime kTestEpoch = fromSecondsSince2001(700'000'000);

inline WallTime at(double secondsAfterEpoch) {
    return kTestEpoch + std::chrono::duration_cast<WallClock::duration>(
                            std::chrono::duration<double>(secondsAfterEpoch));
}

}  // namespace tarnwick::testing
