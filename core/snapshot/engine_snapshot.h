#pragma once

// The application's decoded engine snapshot. The field names are the document's own keys, so
// that the record reads like the document it came from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pid.h"
#include "snapshot/consumer_kind.h"

namespace tarnwick {

// The scale the application draws; the engine sends fixed values.
struct EngineThresholds {
    double swap_warn_pct = 75;
    double swap_crit_pct = 85;
    double load_warn_per_core = 4;
    double load_crit_per_core = 10;
    double pressure_warn_free_pct = 35;
    double pressure_crit_free_pct = 15;
    double compressor_warn_mb = 4096;

    // What the application shows when a snapshot carries no thresholds.
    static EngineThresholds fallback() { return {}; }

    friend bool operator==(const EngineThresholds&, const EngineThresholds&) = default;
};

// One named memory consumer of the snapshot.
struct EngineConsumer {
    std::string name;
    std::optional<std::string> profile;
    ConsumerKind kind = ConsumerKind::other;
    double mb = 0;
    std::vector<std::int32_t> pids;
    std::optional<std::int32_t> root_pid;
    std::optional<std::string> detail;
    // Of the control groups its processes run in (cgroup v2 only): the highest share of the last
    // ten seconds a task waited on memory, and tasks the kernel ended at their limits.
    std::optional<double> memory_pressure_pct;
    std::optional<std::int64_t> oom_kills;

    // Identity across snapshots: "name|root pid" for agent sessions, "name|profile" otherwise.
    std::string id() const;
    // An agent session whose detail says, in its second " · " part, that it is working.
    bool isBusyAgentSession() const;

    friend bool operator==(const EngineConsumer&, const EngineConsumer&) = default;
};

// One proposed action of the advice.
struct EngineAction {
    std::string label;
    std::optional<std::string> detail;
    std::vector<std::int32_t> pids;
    std::int64_t reclaim_mb = 0;
    std::optional<std::string> kind;
    std::optional<bool> auto_safe;

    // Actions are told apart by their label in lists.
    const std::string& id() const { return label; }
    // True for an action that would end processes: not a "guide" and with pids to end.
    bool endsProcesses() const;

    friend bool operator==(const EngineAction&, const EngineAction&) = default;
};

struct EngineAdvice {
    std::string level;  // "Ok", "Warn" or "Critical" as the engine wrote it
    std::string headline;
    std::vector<std::string> reasons;
    std::vector<EngineAction> actions;
    std::optional<std::vector<std::string>> breakdown;

    friend bool operator==(const EngineAdvice&, const EngineAdvice&) = default;
};

struct EngineSnapshot {
    double swap_pct = 0;
    double swap_used_mb = 0;
    double swap_total_mb = 0;
    double ram_used_mb = 0;
    double ram_total_mb = 0;
    std::optional<std::int64_t> pressure_free_pct;
    std::optional<double> load_1m;
    std::optional<std::int64_t> ncpu;
    std::optional<double> compressed_mb;
    // Processes the kernel's out-of-memory killer ended since boot (absent where not counted).
    std::optional<std::int64_t> oom_kills;
    std::optional<std::vector<EngineConsumer>> consumers;
    std::optional<EngineThresholds> thresholds;
    EngineAdvice advice;
    // When each process the document names started, as the engine read it while sampling: the
    // identity every request to end one of them carries. Absent from older engines' documents.
    std::optional<StartTimes> process_starts;
    // False for the engine's system-only document ("inventory": false): system figures, level,
    // headline and reasons, but no consumers, breakdown or actions. Documents without the member
    // are full.
    bool inventory = true;

    // The start times this snapshot lists for `pids`: the identity of the processes it showed.
    // A pid it lists no start time for is left out (and so is never signalled).
    StartTimes startTimesOf(const std::vector<std::int32_t>& pids) const;

    friend bool operator==(const EngineSnapshot&, const EngineSnapshot&) = default;
};

// A system-only snapshot completed with what the last full one knew: the system's figures, level,
// headline and reasons of `systemOnly`; the consumers, breakdown, actions and start times of
// `inventory`. The result is marked full, since it holds everything a full snapshot holds.
EngineSnapshot withInventoryOf(const EngineSnapshot& systemOnly, const EngineSnapshot& inventory);

// An engine action as one snapshot offered it: its pids together with the start times they had
// then. Every request to end it carries these down to the signal, so a pid that ended and was
// reused since is never signalled.
struct OfferedAction {
    EngineAction action;
    StartTimes starts;

    // `action` with the start times `snapshot` lists for its pids.
    static OfferedAction from(const EngineAction& action, const EngineSnapshot& snapshot);

    friend bool operator==(const OfferedAction&, const OfferedAction&) = default;
};

// The action kinds of the document.
inline constexpr const char* kActionKindGuide = "guide";
inline constexpr const char* kActionKindQuit = "quit";

}  // namespace tarnwick
