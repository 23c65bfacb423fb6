#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarnwick {

// Looks up one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads the process environment.
std::optional<std::string> processEnvironment(const std::string& name);

// The user's Application Support folder, where the product keeps its own files ("Tarn Wick/",
// "Tarnwick/"). On Linux the XDG data home: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share, else the password database's home + "/.local/share". nullopt when no
// home folder can be found at all.
std::optional<std::filesystem::path> applicationSupportFolder(
    const EnvironmentLookup& environment = processEnvironment);

}  // namespace tarnwick
