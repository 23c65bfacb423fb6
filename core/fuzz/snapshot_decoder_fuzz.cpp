// Feeds arbitrary bytes to the snapshot decoder and, when they decode, to everything the
// application derives from a snapshot: ids, the memory map, the action wording and the
// autopilot's candidates. Nothing may crash or misbehave, whatever the engine printed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "autopilot/autopilot_policy.h"
#include "dashboard/action_wording.h"
#include "dashboard/memory_map.h"
#include "snapshot/engine_launch.h"
#include "snapshot/snapshot_decoder.h"

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = decodeSnapshot(text);
    if (!decoded) {
        if (decoded.error.empty()) std::abort();  // a rejection always says why
        return 0;
    }
    const EngineSnapshot& snapshot = *decoded.value;
    const std::vector<EngineConsumer> consumers =
        snapshot.consumers.value_or(std::vector<EngineConsumer>{});
    for (const auto& consumer : consumers) {
        (void)consumer.id();
        (void)consumer.isBusyAgentSession();
    }
    const auto all = MemoryMap::visibleConsumers(consumers, true, {});
    const auto shortList = MemoryMap::visibleConsumers(consumers, false, {"agent_sessions"});
    if (shortList.size() > all.size()) std::abort();
    for (const auto& group : all) (void)MemoryMap::tag(group);
    for (const auto& piece : MemoryMap::segments(snapshot)) {
        if (piece.mb != piece.mb) std::abort();  // a NaN width would break drawing
    }
    for (const auto& action : snapshot.advice.actions) {
        const auto aimedAt = target(action, consumers);
        (void)ActionCopy(action, aimedAt);
        (void)actionGroup(action);
        (void)closeConfirmTitle(action);
        (void)closeConfirmMessage(action);
        (void)hoverPids(action, aimedAt);
    }
    (void)freeUpSummary(snapshot.advice.actions);
    const auto candidates =
        AutopilotPolicy::candidates(AutopilotPolicy::eligibleActions(snapshot.advice));
    (void)AutopilotPolicy::decide(AutopilotMode::automatic,
                                  stallLevelFromEngine(snapshot.advice.level), candidates, {}, {},
                                  std::nullopt, WallTime{});
    // The same bytes as a captured engine run must give the same snapshot.
    const auto outcome = interpretEngineRun({std::string(text), "", 0});
    if (!std::holds_alternative<EngineSnapshot>(outcome) ||
        std::get<EngineSnapshot>(outcome) != snapshot) {
        std::abort();
    }
    return 0;
}
