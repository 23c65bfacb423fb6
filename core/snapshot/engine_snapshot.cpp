/*
 * Derives identities, busy state and action facts from decoded snapshots, without changing the
 * records it is given. A pid alone can be reused, so offering an action pairs its pids with the
 * start times of the same snapshot, through startTimesOf. Merging a system-only snapshot therefore
 * has to carry consumers, actions and start times over together.
 */
#include "snapshot/engine_snapshot.h"

#include <string_view>

namespace tarnwick {

std::string EngineConsumer::id() const {
    if (kind == ConsumerKind::agentSession) {
        std::int32_t anchor = 0;
        if (root_pid) {
            anchor = *root_pid;
        } else if (!pids.empty()) {
            // With neither a root pid nor pids the anchor stays 0, so such sessions of one name
            // share "name|0".
            anchor = pids.front();
        }
        return name + "|" + std::to_string(anchor);
    }
    return name + "|" + profile.value_or("");
}

bool EngineConsumer::isBusyAgentSession() const {
    if (kind != ConsumerKind::agentSession || !detail) return false;
    static constexpr std::string_view kSeparator = " \u00B7 ";
    const std::string_view text = *detail;
    const auto first = text.find(kSeparator);
    if (first == std::string_view::npos) return false;
    const auto rest = text.substr(first + kSeparator.size());
    // Without a second separator find gives npos and substr takes the rest: "main · busy" and
    // "main · busy · 3m" both match, "main · busy now" does not.
    return rest.substr(0, rest.find(kSeparator)) == "busy";
}

StartTimes EngineSnapshot::startTimesOf(const std::vector<std::int32_t>& pids) const {
    StartTimes out;
    if (!process_starts) return out;
    for (const auto pid : pids) {
        if (auto it = process_starts->find(pid); it != process_starts->end()) out.insert(*it);
    }
    return out;
}

EngineSnapshot withInventoryOf(const EngineSnapshot& systemOnly, const EngineSnapshot& inventory) {
    EngineSnapshot merged = systemOnly;
    merged.consumers = inventory.consumers;
    merged.advice.breakdown = inventory.advice.breakdown;
    merged.advice.actions = inventory.advice.actions;
    merged.process_starts = inventory.process_starts;
    merged.inventory = true;
    return merged;
}

OfferedAction OfferedAction::from(const EngineAction& action, const EngineSnapshot& snapshot) {
    return {action, snapshot.startTimesOf(action.pids)};
}

bool EngineAction::endsProcesses() const { return kind != kActionKindGuide && !pids.empty(); }

}  // namespace tarnwick
