/*
 * Maps consumer kinds to their document texts and back through one shared table, and groups the
 * kinds that count as browsers or profiles.
 */
#include "snapshot/consumer_kind.h"

#include <array>
#include <utility>

namespace tarnwick {

namespace {

// `other` has no entry here, so both lookups reach it by falling through: an unknown text becomes
// `other`, which turns back into "", and the original text is lost. A new kind needs an entry and
// a larger array size.
constexpr std::array<std::pair<ConsumerKind, std::string_view>, 7> kConsumerKindTexts = {{
    {ConsumerKind::app, "app"},
    {ConsumerKind::agent, "agent"},
    {ConsumerKind::browser, "browser"},
    {ConsumerKind::agentProfile, "agent_profile"},
    {ConsumerKind::keptProfile, "kept_profile"},
    {ConsumerKind::oneOffProfile, "one_off_profile"},
    {ConsumerKind::agentSession, "agent_session"},
}};

}  // namespace

ConsumerKind consumerKindFrom(std::string_view text) {
    for (const auto& [kind, name] : kConsumerKindTexts) {
        if (name == text) return kind;
    }
    return ConsumerKind::other;
}

std::string_view consumerKindText(ConsumerKind kind) {
    for (const auto& [known, name] : kConsumerKindTexts) {
        if (known == kind) return name;
    }
    return "";
}

bool isBrowserKind(ConsumerKind kind) {
    return kind == ConsumerKind::browser || isProfileKind(kind);
}

bool isProfileKind(ConsumerKind kind) {
    return kind == ConsumerKind::agentProfile || kind == ConsumerKind::keptProfile ||
           kind == ConsumerKind::oneOffProfile;
}

}  // namespace tarnwick
