#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dashboard/palette.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick {

// One row of the consumer table: a single consumer, or all agent sessions merged.
struct ConsumerGroup {
    std::string id;  // the consumer's id, or "agent_sessions" for the merged sessions
    std::string displayName;
    double mb = 0;
    std::vector<std::int32_t> pids;
    ConsumerKind kind = ConsumerKind::other;
    std::vector<EngineConsumer> consumers;  // members, in snapshot order

    // The members that are agent sessions, in member order.
    std::vector<EngineConsumer> sessions() const;
    // The highest memory pressure of its members' own control groups; 0 when none is known.
    double memoryPressurePct() const;

    friend bool operator==(const ConsumerGroup&, const ConsumerGroup&) = default;
};

// One piece of the memory bar.
struct Segment {
    enum class Role { consumer, other, compressor, free, swap };

    std::string id;  // group id, or "other", "compressor", "free", "swap"
    std::string label;
    double mb = 0;
    Role role = Role::other;
    ConsumerKind kind = ConsumerKind::other;  // the group's consumer kind, for Role::consumer
    std::set<std::int32_t> pids;              // empty for compressor, free and swap
    DashboardColor color;

    friend bool operator==(const Segment&, const Segment&) = default;
};

namespace MemoryMap {

// Opacity of ordinary consumer pieces by their position among such pieces; the last entry
// holds for every later piece.
inline constexpr std::array<double, 9> opacityRamp = {0.62, 0.52, 0.44, 0.37, 0.31,
                                                      0.26, 0.22, 0.19, 0.16};

// The colour of "Everything else".
inline constexpr DashboardColor kOtherColor = DashboardColor::label(0.16);

// The colour of a group's piece: leftover automation browsers in `Palette::close`, the everyday
// browser in `Palette::caution`, any other group in the label colour at the ramp's opacity for
// `plainBefore`, the number of such other groups drawn before it.
DashboardColor groupColor(ConsumerKind kind, std::size_t plainBefore);
// True for the groups that take the ramp's colours.
bool takesRampColor(ConsumerKind kind);

// How many groups the short list shows before only browsers and pinned groups are added.
inline constexpr std::size_t kShortListLength = 9;

// The name a consumer is shown under: "Brave · Work" for a consumer named Brave Browser with
// profile Work; without a profile, the friendly name of a runtime ("node" is "Node.js tools").
std::string displayName(const EngineConsumer& consumer);

// The consumer table's rows: one group per consumer, all agent sessions merged into one group
// "Claude Code", larger first (ties by name). Without `showAll`, the first nine groups and every
// later browser group or group whose id is pinned.
std::vector<ConsumerGroup> visibleConsumers(const std::vector<EngineConsumer>& consumers,
                                            bool showAll, const std::set<std::string>& pinned);

// The memory bar: consumer pieces of the short list scaled to fit the uncompressed used RAM,
// then "other", "compressor", "free" and "swap" where their sizes are positive.
std::vector<Segment> segments(const EngineSnapshot& snapshot);

// The grey line under a row's name.
std::string tag(const ConsumerGroup& group);

}  // namespace MemoryMap

}  // namespace tarnwick
