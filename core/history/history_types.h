#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/stall_level.h"
#include "snapshot/consumer_kind.h"

namespace tarnwick {

// The history's clock: whole seconds since 1970-01-01 UTC.
using HistorySeconds = std::int64_t;

// The key of the row that holds what the kept groups leave over, as on the memory bar.
inline constexpr std::string_view kHistoryOtherKey = "other";
inline constexpr std::string_view kHistoryOtherName = "Everything else";

// What one consumer group held at one moment (or over one minute).
struct HistoryGroupValue {
    std::string key;   // the group's stable id; kHistoryOtherKey for everything else
    std::string name;  // its display name then
    ConsumerKind kind = ConsumerKind::other;
    double mb = 0;

    friend bool operator==(const HistoryGroupValue&, const HistoryGroupValue&) = default;
};

// What one refresh leaves in the history.
struct HistorySample {
    HistorySeconds at = 0;
    double ramUsedMB = 0;
    double ramTotalMB = 0;
    double swapUsedMB = 0;
    double swapTotalMB = 0;
    std::optional<double> compressedMB;
    std::optional<double> pressureFreePct;
    std::optional<double> load1m;
    StallLevel level = StallLevel::ok;
    // The kept groups, largest first, then everything else; together they hold the used RAM
    // that the compressor does not.
    std::vector<HistoryGroupValue> groups;

    friend bool operator==(const HistorySample&, const HistorySample&) = default;
};

// What the picture marks. `oomKill` has no source yet: the kind is kept so that stored kills
// are drawn once something records them.
enum class HistoryEventKind { stall, action, leak, notification, oomKill };

// The stored texts: "stall", "action", "leak", "notification", "oom_kill".
std::string_view historyEventKindText(HistoryEventKind kind);
std::optional<HistoryEventKind> parseHistoryEventKind(std::string_view text);

struct HistoryEvent {
    // Its identity: a write with the same key replaces it (a stall that ends, an action whose
    // freed memory became known).
    std::string key;
    HistoryEventKind kind = HistoryEventKind::action;
    HistorySeconds at = 0;
    std::optional<HistorySeconds> endAt;  // a stall's end; absent while it lasts
    std::string label;                    // what a person reads next to the marker
    std::string groupKey;                 // a leak warning's group
    std::optional<double> mb;             // memory an action gave back, or a leak's growth

    friend bool operator==(const HistoryEvent&, const HistoryEvent&) = default;
};

// One stored row as it is read back: a refresh, or the average of one minute.
struct HistoryPoint {
    HistorySeconds at = 0;
    int spanSeconds = 0;  // 0 for one refresh, 60 for a minute's average
    float ramUsedMB = 0;
    float ramUsedMaxMB = 0;  // the minute's peak; the value itself for a refresh
    float ramTotalMB = 0;
    float swapUsedMB = 0;
    float swapUsedMaxMB = 0;
    float swapTotalMB = 0;
    float compressedMB = 0;
    std::optional<float> pressureFreePct;
    std::optional<float> load1m;
    StallLevel level = StallLevel::ok;  // a minute's worst
    // This point's values are HistoryRange::values[firstValue, next point's firstValue).
    std::uint32_t firstValue = 0;

    friend bool operator==(const HistoryPoint&, const HistoryPoint&) = default;
};

// One group's value at one point (a minute's average; its peak stays in the file). A month of a
// busy machine holds a million of these, so they are kept small.
struct HistoryValue {
    std::uint32_t group = 0;  // index into HistoryRange::groups
    float mb = 0;

    friend bool operator==(const HistoryValue&, const HistoryValue&) = default;
};

struct HistoryGroupInfo {
    std::string key;
    std::string name;
    ConsumerKind kind = ConsumerKind::other;

    bool isOther() const { return key == kHistoryOtherKey; }
    friend bool operator==(const HistoryGroupInfo&, const HistoryGroupInfo&) = default;
};

// A stretch of history as read back: points oldest first, their values side by side in one
// array (a 30-day range holds hundreds of thousands of them), the groups they name and the
// events that touch the stretch.
struct HistoryRange {
    std::vector<HistoryPoint> points;
    std::vector<HistoryValue> values;
    std::vector<HistoryGroupInfo> groups;
    std::vector<HistoryEvent> events;

    bool empty() const { return points.empty(); }
    // The values of point `index`.
    std::pair<const HistoryValue*, const HistoryValue*> valuesOf(std::size_t index) const;
    // The index of the group with `key`, added when new.
    std::uint32_t groupIndex(const HistoryGroupInfo& info);
    // Adds what a later read found: points after the last one here, and events (a newer copy of
    // an event replaces the one held).
    void append(const HistoryRange& newer);
    // Forgets the points before `from` and the events that ended before it.
    void dropBefore(HistorySeconds from);

    friend bool operator==(const HistoryRange&, const HistoryRange&) = default;
};

}  // namespace tarnwick
