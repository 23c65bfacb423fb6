/*
 * Both conversions go through whole milliseconds since the epoch; the cast truncates, so 1.9 ms
 * becomes 1 ms and a round trip may lose the rest.
 */
#include "app/clock.h"

#include <chrono>

namespace tarnwick {

QDateTime toQDateTime(WallTime t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
}

WallTime fromQDateTime(const QDateTime& t) {
    return WallTime(std::chrono::duration_cast<WallClock::duration>(
        std::chrono::milliseconds(t.toMSecsSinceEpoch())));
}

}  // namespace tarnwick
