#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Where a background job is installed, which decides which service manager runs it and who may
// act on it: the user's own jobs, jobs installed for every user (run by each user's manager), and
// system jobs (run by the system's manager). launchd calls them user agents, system agents and
// system daemons; systemd user units in the user's folder, user units in the system folders and
// system units.
enum class JobScope { user, allUsers, system };

inline constexpr std::array<JobScope, 3> kJobScopes = {JobScope::user, JobScope::allUsers,
                                                       JobScope::system};

// "userAgent", "systemAgent", "systemDaemon": the names stored in job ids and traces.
std::string_view storedText(JobScope scope);
std::optional<JobScope> parseJobScope(std::string_view text);

// The heading the background list shows for the scope ("Your agents", ...).
std::string_view title(JobScope scope);

// The folder the scope's launchd property lists live in; the user's agents hang off `home`.
std::string launchdDirectory(JobScope scope, std::string_view home);

// The launchd domain: "gui/<uid>" for agents, "system" for daemons.
std::string launchdDomain(JobScope scope, std::uint32_t uid);

// True for the scopes installed for every user (acting on them affects more than this user).
bool isSystem(JobScope scope);

}  // namespace tarnwick
