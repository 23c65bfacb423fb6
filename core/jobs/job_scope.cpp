/*
 * Maps a job scope to its stored name, its heading, and its launchd folder and domain, without
 * keeping any state. parseJobScope compares the text with storedText for each entry of kJobScopes,
 * so the names are written once, but a new scope must join that array as well as the switches.
 */
#include "jobs/job_scope.h"

namespace tarnwick {

std::string_view storedText(JobScope scope) {
    switch (scope) {
        case JobScope::user:
            return "userAgent";
        case JobScope::allUsers:
            return "systemAgent";
        case JobScope::system:
            return "systemDaemon";
    }
    return "userAgent";
}

std::optional<JobScope> parseJobScope(std::string_view text) {
    for (JobScope scope : kJobScopes) {
        if (storedText(scope) == text) return scope;
    }
    return std::nullopt;
}

std::string_view title(JobScope scope) {
    switch (scope) {
        case JobScope::user:
            return "Your agents";
        case JobScope::allUsers:
            return "All-user agents";
        case JobScope::system:
            return "System daemons";
    }
    return "Your agents";
}

std::string launchdDirectory(JobScope scope, std::string_view home) {
    switch (scope) {
        case JobScope::user:
            return std::string(home) + "/Library/LaunchAgents";
        case JobScope::allUsers:
            return "/Library/LaunchAgents";
        case JobScope::system:
            return "/Library/LaunchDaemons";
    }
    return {};
}

std::string launchdDomain(JobScope scope, std::uint32_t uid) {
    // All-user agents run in each user's session, so they share the "gui/501" form with the user's
    // own agents.
    if (scope == JobScope::system) return "system";
    return "gui/" + std::to_string(uid);
}

bool isSystem(JobScope scope) { return scope != JobScope::user; }

}  // namespace tarnwick
