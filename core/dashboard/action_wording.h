#pragma once

// How the engine's actions are worded for people in the dashboard: which group an action falls
// in, which consumer it is aimed at, its title and subtitle, and the confirmation texts.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "snapshot/engine_snapshot.h"

namespace tarnwick {

// The free-up panel's groups, in the order it shows them.
enum class ActionGroup { safe = 0, yourCall = 1, byHand = 2 };

inline constexpr std::array<ActionGroup, 3> kAllActionGroups = {
    ActionGroup::safe, ActionGroup::yourCall, ActionGroup::byHand};

// Guides and actions without pids are by hand; "Close one-off…" and "Stop …" are safe; the rest
// is the user's call. The engine's auto_safe flag plays no part.
ActionGroup actionGroup(const EngineAction& action);

// The section header ("Safe to close", "Your call", "By hand"; shown in upper case) and caption.
std::string groupTitle(ActionGroup group);
std::string groupCaption(ActionGroup group);

// The line under the panel's heading: what closing every safe action gives back.
std::string freeUpSummary(const std::vector<EngineAction>& actions);

// The consumer an action is aimed at: the one sharing most pids with it (the first of equals),
// or for an action without pids the consumer its label names. None when nothing matches.
std::optional<EngineConsumer> target(const EngineAction& action,
                                     const std::vector<EngineConsumer>& consumers);

// The pids a row highlights while hovered: the action's own, else its target's.
std::vector<std::int32_t> hoverPids(const EngineAction& action,
                                    const std::optional<EngineConsumer>& target);

// The wording of one action: a short title and an optional one-line subtitle.
struct ActionCopy {
    std::string title;
    std::optional<std::string> subtitle;

    ActionCopy(const EngineAction& action, const std::optional<EngineConsumer>& target);
    ActionCopy(std::string title, std::optional<std::string> subtitle)
        : title(std::move(title)), subtitle(std::move(subtitle)) {}

    friend bool operator==(const ActionCopy&, const ActionCopy&) = default;
};

// "1 process", "2 processes".
std::string processCountText(std::size_t count);

// The confirmation asked before an action runs: "Close <title>?" and what it does.
std::string closeConfirmTitle(const EngineAction& action);
std::string closeConfirmMessage(const EngineAction& action);

}  // namespace tarnwick
