/*
 * Works out which Debian package ships a file and whether that package counts as part of the
 * operating system. lookUp() does the slow work: it runs dpkg-query for paths and packages not yet
 * known and stores the answers in two maps. owner() then only reads those maps, so a path must
 * have gone through lookUp() first. One mutex guards both maps, and the static functions parse
 * text or judge names without touching them.
 */
#include "jobs/package_owners.h"

#include <set>

#include "common/text_pieces.h"

namespace tarnwick {
namespace {

// Without a colon, find() gives npos and the whole name is kept; "libc6:amd64" becomes "libc6".
std::string withoutArchitecture(std::string_view package) {
    return std::string(package.substr(0, package.find(':')));
}

}  // namespace

PackageOwners::PackageOwners(CommandRunner& runner, std::optional<std::string> dpkgQuery)
    : runner_(runner), dpkgQuery_(std::move(dpkgQuery)) {}

std::map<std::string, std::string> PackageOwners::ownersFromSearch(std::string_view text) {
    std::map<std::string, std::string> owners;
    for (std::string_view line : splitLines(text)) {
        // Such a line can hold ": /" too ("diversion by dash from: /bin/sh"), so it would
        // otherwise be read as a package and its path.
        if (line.starts_with("diversion by ")) continue;
        // "pkg[:arch][, pkg2...]: /path"; the path starts at the first ": /".
        const size_t separator = line.find(": /");
        if (separator == std::string_view::npos) continue;
        std::string_view packages = line.substr(0, separator);
        std::string_view first = trim(packages.substr(0, packages.find(',')));
        if (first.empty()) continue;
        // Adding 2 skips ": " but keeps the slash: "dbus:amd64, other: /lib/x" maps "/lib/x" to
        // "dbus". emplace keeps the first owner when a path comes up again.
        owners.emplace(std::string(line.substr(separator + 2)), withoutArchitecture(first));
    }
    return owners;
}

std::map<std::string, std::string> PackageOwners::prioritiesFromList(std::string_view text) {
    std::map<std::string, std::string> priorities;
    for (std::string_view line : splitLines(text)) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) continue;
        priorities[withoutArchitecture(line.substr(0, tab))] =
            std::string(trim(line.substr(tab + 1)));
    }
    return priorities;
}

namespace {

// The session's and the desktop's infrastructure, by the Debian package that ships it: the
// accessibility bus, sound, the portals, the display managers, the network, polkit and the
// real-time helper sound servers ask for. Stopping or disabling one of these from a memory
// watchdog would break the desktop (at-spi-dbus-bus: screen readers at the next login).
constexpr std::string_view kInfrastructurePackages[] = {
    "at-spi2-core", "pipewire",    "pipewire-pulse", "wireplumber",        "pulseaudio",
    "gdm3",         "sddm",        "lightdm",        "network-manager",    "wpasupplicant",
    "polkitd",      "policykit-1", "rtkit",          "xdg-desktop-portal",
};
// A prefix ending in a dash does not match the bare name, which is why "pipewire" and
// "xdg-desktop-portal" are also in the list above. The other two match the bare name as well.
constexpr std::string_view kInfrastructurePrefixes[] = {"xdg-desktop-portal-", "pipewire-",
                                                        "gnome-session", "plasma-workspace"};

}  // namespace

bool PackageOwners::isOperatingSystemPackage(std::string_view package, std::string_view priority,
                                             std::string_view path) {
    if (package == "systemd" || package.starts_with("systemd-") || package == "dbus" ||
        package.starts_with("dbus-") || package == "udev") {
        return true;
    }
    for (const std::string_view name : kInfrastructurePackages)
        if (package == name) return true;
    for (const std::string_view prefix : kInfrastructurePrefixes)
        if (package.starts_with(prefix)) return true;
    // Priority alone is not enough: an important package counts only for units in systemd's own
    // folders, and a unit there counts only with a high enough priority.
    const bool shippedBySystem =
        path.starts_with("/usr/lib/systemd/") || path.starts_with("/lib/systemd/");
    return shippedBySystem && (priority == "required" || priority == "important");
}

std::optional<std::string> PackageOwners::mergedUsrAlias(std::string_view path) {
    // Dropping four characters removes "/usr" and keeps the next slash, so "/usr/lib/x" becomes
    // "/lib/x".
    if (path.starts_with("/usr/lib/")) return std::string(path.substr(4));
    if (path.starts_with("/lib/")) return "/usr" + std::string(path);
    return std::nullopt;
}

// The lock is held only to read or write the maps, not while dpkg-query runs, so owner() is not
// blocked by a slow command. Two threads may thus ask about the same path at once; both then store
// their answer.
void PackageOwners::lookUp(const std::vector<std::string>& paths) {
    std::vector<std::string> asked;
    {
        std::lock_guard guard(lock_);
        std::set<std::string> seen;
        for (const std::string& path : paths) {
            // Only absolute paths: dpkg-query must never read one as an option.
            if (!path.starts_with("/") || packageOfPath_.count(path) > 0) continue;
            if (seen.insert(path).second) asked.push_back(path);
        }
    }
    if (asked.empty()) return;

    std::map<std::string, std::string> found;
    if (dpkgQuery_) {
        std::vector<std::string> arguments{"-S"};
        for (const std::string& path : asked) {
            arguments.push_back(path);
            // dpkg may have recorded the file under either name, so both are asked about. The
            // answer is stored under the path the caller gave.
            if (auto alias = mergedUsrAlias(path)) arguments.push_back(*alias);
        }
        // dpkg-query exits 1 when any path has no owner; the lines it did print still hold.
        const CommandResult result = runner_.run(*dpkgQuery_, arguments);
        if (result.started) found = ownersFromSearch(result.output);
    }
    std::map<std::string, std::optional<std::string>> answers;
    std::set<std::string> packages;
    for (const std::string& path : asked) {
        auto it = found.find(path);
        if (it == found.end()) {
            if (auto alias = mergedUsrAlias(path)) it = found.find(*alias);
        }
        if (it != found.end()) {
            answers[path] = it->second;
            packages.insert(it->second);
        } else {
            // An unowned path is stored too, which keeps the next lookUp() from asking about it
            // again.
            answers[path] = std::nullopt;
        }
    }
    std::vector<std::string> newPackages;
    {
        std::lock_guard guard(lock_);
        for (const std::string& package : packages) {
            if (priorityOfPackage_.count(package) == 0) newPackages.push_back(package);
        }
    }
    std::map<std::string, std::string> priorities;
    if (dpkgQuery_ && !newPackages.empty()) {
        std::vector<std::string> arguments{"-W", "-f=${Package}\t${Priority}\n"};
        for (const std::string& package : newPackages) {
            if (!package.starts_with("-")) arguments.push_back(package);
        }
        const CommandResult result = runner_.run(*dpkgQuery_, arguments);
        if (result.started) priorities = prioritiesFromList(result.output);
    }
    // Paths and priorities are stored under one lock, so owner() cannot see a new package before
    // its priority entry exists.
    std::lock_guard guard(lock_);
    for (auto& [path, package] : answers) packageOfPath_[path] = std::move(package);
    for (const std::string& package : newPackages) {
        auto it = priorities.find(package);
        // An empty priority marks the package as already asked about; only its name can then make
        // it count as part of the system.
        priorityOfPackage_[package] = it == priorities.end() ? std::string() : it->second;
    }
}

std::optional<PackageOwners::Owner> PackageOwners::owner(const std::string& path) const {
    std::lock_guard guard(lock_);
    auto it = packageOfPath_.find(path);
    if (it == packageOfPath_.end() || !it->second) return std::nullopt;
    auto priority = priorityOfPackage_.find(*it->second);
    const std::string_view priorityText =
        priority == priorityOfPackage_.end() ? std::string_view() : priority->second;
    return Owner{*it->second, isOperatingSystemPackage(*it->second, priorityText, path)};
}

}  // namespace tarnwick
