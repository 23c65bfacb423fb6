#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Where a launchd job is installed, which decides its launchd domain and who may act on it.
enum class LaunchScope { userAgent, systemAgent, systemDaemon };

inline constexpr std::array<LaunchScope, 3> kLaunchScopes = {
    LaunchScope::userAgent, LaunchScope::systemAgent, LaunchScope::systemDaemon};

// "userAgent", "systemAgent", "systemDaemon".
std::string_view storedText(LaunchScope scope);
std::optional<LaunchScope> parseLaunchScope(std::string_view text);

// The heading the background list shows for the scope ("Your agents", ...).
std::string_view title(LaunchScope scope);

// The folder the scope's property lists live in; the user's agents hang off `home`.
std::string directory(LaunchScope scope, std::string_view home);

// The launchd domain: "gui/<uid>" for agents, "system" for daemons.
std::string domain(LaunchScope scope, std::uint32_t uid);

// True for the scopes installed for every user (acting on them affects more than this user).
bool isSystem(LaunchScope scope);

}  // namespace tarnwick
