#pragma once

#include <string_view>

namespace tarnwick {

// What a consumer of the snapshot is, decoded once from the document's "kind" text. A kind this
// version does not know (a newer engine's) is `other` and is treated like an application.
enum class ConsumerKind {
    app,            // "app"
    agent,          // "agent": an AI coding tool
    browser,        // "browser": the everyday browser
    agentProfile,   // "agent_profile": an automation browser profile in use
    keptProfile,    // "kept_profile": an automation profile the user keeps
    oneOffProfile,  // "one_off_profile": a leftover automation profile
    agentSession,   // "agent_session"
    other,
};

// The kind a document's text names; `other` for any text this version does not know.
ConsumerKind consumerKindFrom(std::string_view text);
// The document's text for the kind; "" for `other`.
std::string_view consumerKindText(ConsumerKind kind);

// The everyday browser and every automation profile: never hidden from the short list.
bool isBrowserKind(ConsumerKind kind);
// The automation profiles, kept or not.
bool isProfileKind(ConsumerKind kind);

}  // namespace tarnwick
