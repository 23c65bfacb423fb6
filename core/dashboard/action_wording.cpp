/*
 * Turns an engine action into what the dashboard shows and asks: its group, the consumer it aims
 * at, its title and subtitle, and the confirmation. Grouping and titles read the label's opening
 * words, so a change in the engine's label wording changes both here. What `target` returns is the
 * optional consumer that ActionCopy and hoverPids take, and both also work without one. Nothing is
 * kept between calls.
 */
#include "dashboard/action_wording.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "actions/ending_texts.h"
#include "common/text_pieces.h"
#include "dashboard/memory_map.h"
#include "dashboard/removing_all.h"
#include "dashboard/size_format.h"

namespace tarnwick {

namespace {

// Spaces and parentheses off both ends.
std::string trimmed(std::string_view text) { return std::string(trim(text, " ()")); }

// The label without its last parenthesised remark.
std::string head(const std::string& label) {
    // rfind picks the last remark only, so "Quit A (b) (c)" becomes "Quit A (b)".
    const auto cut = label.rfind(" (");
    return cut == std::string::npos ? label : label.substr(0, cut);
}

}  // namespace

ActionGroup actionGroup(const EngineAction& action) {
    // Tested before the labels, so a "Stop ..." action without pids is by hand rather than safe.
    if (action.kind == kActionKindGuide || action.pids.empty()) return ActionGroup::byHand;
    if (action.label.starts_with("Close one-off") || action.label.starts_with("Stop "))
        return ActionGroup::safe;
    return ActionGroup::yourCall;
}

std::string groupTitle(ActionGroup group) {
    switch (group) {
        case ActionGroup::safe:
            return "Safe to close";
        case ActionGroup::yourCall:
            return "Your call";
        case ActionGroup::byHand:
            return "By hand";
    }
    return {};
}

std::string groupCaption(ActionGroup group) {
    switch (group) {
        case ActionGroup::safe:
            return "Leftovers and background workers nothing is waiting on.";
        case ActionGroup::yourCall:
            return "Apps you may be using. Closing loses unsaved work.";
        case ActionGroup::byHand:
            return "Close tabs inside the browser itself.";
    }
    return {};
}

std::string freeUpSummary(const std::vector<EngineAction>& actions) {
    // Summed as doubles: absurd estimates must not overflow an integer.
    double safeMB = 0;
    for (const auto& action : actions) {
        if (actionGroup(action) == ActionGroup::safe)
            safeMB += static_cast<double>(action.reclaim_mb);
    }
    // Also the answer for an empty list or one without safe actions, whose total stays 0.
    if (safeMB < 1) return "Nothing is safe to close without asking you first.";
    return "Closing everything marked safe gives back about " + fmtMB(safeMB) + ".";
}

std::optional<EngineConsumer> target(const EngineAction& action,
                                     const std::vector<EngineConsumer>& consumers) {
    if (!action.pids.empty()) {
        // Sets count each pid once, so a pid listed twice on either side does not inflate the
        // overlap. With {1, 2, 3} wanted, a consumer holding {2, 3} scores 2 and beats an earlier
        // one holding {1}.
        const std::set<std::int32_t> wanted(action.pids.begin(), action.pids.end());
        auto shared = [&](const EngineConsumer& c) {
            const std::set<std::int32_t> own(c.pids.begin(), c.pids.end());
            return std::count_if(own.begin(), own.end(),
                                 [&](std::int32_t pid) { return wanted.contains(pid); });
        };
        const EngineConsumer* best = nullptr;
        std::ptrdiff_t bestShared = 0;
        for (const auto& consumer : consumers) {
            const auto count = shared(consumer);
            // Strictly greater, so the earlier consumer stays on a tie.
            if (!best || count > bestShared) best = &consumer, bestShared = count;
        }
        // An action whose pids no consumer shares has no target; its label is not tried as a
        // fallback.
        if (!best || bestShared == 0) return std::nullopt;
        return *best;
    }
    // Profiles are matched first, and consumers with a profile are left out of the name pass
    // below, so a label that names just a browser does not pick one of its profiles.
    for (const auto& consumer : consumers) {
        if (consumer.profile &&
            action.label.find("profile " + *consumer.profile) != std::string::npos)
            return consumer;
    }
    for (const auto& consumer : consumers) {
        if (!consumer.profile && action.label.find(consumer.name) != std::string::npos)
            return consumer;
    }
    return std::nullopt;
}

std::vector<std::int32_t> hoverPids(const EngineAction& action,
                                    const std::optional<EngineConsumer>& target) {
    if (!action.pids.empty()) return action.pids;
    return target ? target->pids : std::vector<std::int32_t>{};
}

std::string processCountText(std::size_t count) {
    return std::to_string(count) + " " + EndingTexts::processWord(count);
}

ActionCopy::ActionCopy(const EngineAction& action, const std::optional<EngineConsumer>& target) {
    const std::string& label = action.label;
    const std::string h = head(label);
    const std::string count = processCountText(action.pids.size());
    const std::optional<std::string> name =
        target ? std::optional(MemoryMap::displayName(*target)) : std::nullopt;

    // The order of the branches matters: "Quit duplicate" has to come before the plain "Quit ",
    // which would match it too.
    if (label.starts_with("Close one-off browser profile")) {
        title = name ? *name : removingAll(h, "Close one-off browser profile ");
        subtitle = "Leftover browser, " + count;
    } else if (constexpr std::string_view p = "Close detached "; h.starts_with(p)) {
        title = trimmed(std::string_view(h).substr(p.size()));
        subtitle = "Parent exited, " + count;
    } else if (constexpr std::string_view p = "Stop "; h.starts_with(p)) {
        title = trimmed(std::string_view(h).substr(p.size()));
        subtitle = "Background worker, " + count;
    } else if (h.starts_with("Quit duplicate")) {
        title = removingAll(h, "Quit duplicate ");
        subtitle = "Older copy still running, " + count;
    } else if (constexpr std::string_view p = "Quit "; h.starts_with(p)) {
        // "Quit Foo completely (idle)" has already lost its remark in `head`; here the prefix and
        // " completely" go as well, leaving "Foo".
        title = trimmed(removingAll(h.substr(p.size()), " completely"));
        const bool agent =
            action.detail && action.detail->find("AI coding tool") != std::string::npos;
        subtitle = agent ? "AI coding tool, probably in use" : count;
    } else if (label.starts_with("Close tabs in automation profile")) {
        title = "Tabs in " + name.value_or("agent browser");
        subtitle = "Agent profile, never quit it";
    } else if (label.starts_with("Close heavy")) {
        title = "Tabs in " + name.value_or("your browser");
        // "Brave · Work" is cut to "Brave"; for a name without the separator find gives npos and
        // the whole name stays.
        const std::string browser = name ? name->substr(0, name->find(" \u00B7 ")) : "the browser";
        subtitle = "Shift+Esc opens " + browser + "'s task manager";
    } else {
        // An unknown wording keeps its text minus the last remark, and the subtitle stays unset.
        title = h;
    }
}

std::string closeConfirmTitle(const EngineAction& action) {
    // Without a target the title comes from the label alone, so a one-off profile is named as the
    // label has it, not by its display name.
    return "Close " + ActionCopy(action, std::nullopt).title + "?";
}

std::string closeConfirmMessage(const EngineAction& action) {
    return "Asks " + processCountText(action.pids.size()) + " to quit and gives back about " +
           fmtMB(static_cast<double>(action.reclaim_mb)) +
           ". Force quit skips their cleanup. Closing apps this way may cause unexpected "
           "behaviour.";
}

}  // namespace tarnwick
