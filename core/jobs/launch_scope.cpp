/*
 * Gives each launch scope its stored name, heading, folder and domain as plain lookups with no
 * state. Parsing goes through storedText for every entry of kLaunchScopes, so a scope absent from
 * that array could be stored but not read back.
 */
#include "jobs/launch_scope.h"

namespace tarnwick {

std::string_view storedText(LaunchScope scope) {
    switch (scope) {
        case LaunchScope::userAgent:
            return "userAgent";
        case LaunchScope::systemAgent:
            return "systemAgent";
        case LaunchScope::systemDaemon:
            return "systemDaemon";
    }
    return "userAgent";
}

std::optional<LaunchScope> parseLaunchScope(std::string_view text) {
    for (LaunchScope scope : kLaunchScopes) {
        if (storedText(scope) == text) return scope;
    }
    return std::nullopt;
}

std::string_view title(LaunchScope scope) {
    switch (scope) {
        case LaunchScope::userAgent:
            return "Your agents";
        case LaunchScope::systemAgent:
            return "All-user agents";
        case LaunchScope::systemDaemon:
            return "System daemons";
    }
    return "Your agents";
}

std::string directory(LaunchScope scope, std::string_view home) {
    switch (scope) {
        case LaunchScope::userAgent:
            // `home` is expected without a closing slash: "/Users/me" gives
            // "/Users/me/Library/LaunchAgents".
            return std::string(home) + "/Library/LaunchAgents";
        case LaunchScope::systemAgent:
            return "/Library/LaunchAgents";
        case LaunchScope::systemDaemon:
            return "/Library/LaunchDaemons";
    }
    return {};
}

std::string domain(LaunchScope scope, std::uint32_t uid) {
    if (scope == LaunchScope::systemDaemon) return "system";
    return "gui/" + std::to_string(uid);
}

// Not the same split as in domain: a systemAgent counts as system here, yet its domain is
// "gui/<uid>".
bool isSystem(LaunchScope scope) { return scope != LaunchScope::userAgent; }

}  // namespace tarnwick
