#pragma once

#include <QDateTime>

#include "core/common/reference_date.h"
#include "core/platform/monotonic_clock.h"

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

// The system's wall clock, and its monotonic clock for uptimes.
class SystemClock final : public Clock {
public:
    WallTime now() const override { return WallClock::now(); }
    double uptimeSeconds() const override { return monotonicSeconds(); }
};

// Wall-clock times as Qt's dates (UTC, millisecond precision) and back.
QDateTime toQDateTime(WallTime t);
WallTime fromQDateTime(const QDateTime& t);

}  // namespace tarnwick
