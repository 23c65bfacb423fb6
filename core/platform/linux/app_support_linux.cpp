/*
 * Finds the user's data folder from XDG_DATA_HOME, then HOME, then the password database, taking
 * the first absolute path.
 */
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/app_support.h"

namespace tarnwick {

std::optional<std::filesystem::path> applicationSupportFolder(
    const EnvironmentLookup& environment) {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (auto xdg = environment("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
        return std::filesystem::path(*xdg);
    }
    if (auto home = environment("HOME"); home && !home->empty() && home->front() == '/') {
        return std::filesystem::path(*home) / ".local" / "share";
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 and a null result, so both are checked. The strings of the
    // entry lie in buffer, which must outlive their use.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return std::filesystem::path(found->pw_dir) / ".local" / "share";
    }
    return std::nullopt;
}

}  // namespace tarnwick
