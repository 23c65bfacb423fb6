/*
 * Picks the service manager's unit out of the text of /proc/PID/cgroup. serviceUnit walks the
 * paths that serviceTrackingPaths keeps, cuts each to its leaf with cgroupLeaf and returns the
 * first that isServiceManagerUnit accepts. Until that final copy the results are views into the
 * caller's text, which must outlive them.
 */
#include "pellmark/cgroup_lines.h"

namespace tarnwick::procfs {

std::vector<std::string_view> serviceTrackingPaths(std::string_view cgroupText) {
    std::vector<std::string_view> paths;
    std::size_t pos = 0;
    while (pos < cgroupText.size()) {
        auto end = cgroupText.find('\n', pos);
        if (end == std::string_view::npos) end = cgroupText.size();
        const std::string_view line = cgroupText.substr(pos, end - pos);
        pos = end + 1;
        // The path itself may contain ':', so only the first two separate fields.
        const auto first = line.find(':');
        if (first == std::string_view::npos) continue;
        const auto second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (!path.starts_with('/')) continue;
        // For "0::/system.slice/cron.service" the id is "0" and the controller list is empty, so
        // the path is kept; "4:memory:/x" meets neither test and is dropped.
        if ((id == "0" && controllers.empty()) || controllers == "name=systemd") {
            paths.push_back(path);
        }
    }
    return paths;
}

std::string_view cgroupLeaf(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The size test turns away a bare ".service": the suffix alone is 8 characters, so a unit needs a
// name before it.
bool isServiceManagerUnit(std::string_view leaf) {
    if (leaf == "init.scope") return true;
    // Desktops launch applications as "app[-<launcher>]-<ApplicationID>[@<RANDOM>].service" too
    // (KDE does), beside the "app-….scope" form: those are application instances.
    return leaf.size() > 8 && leaf.ends_with(".service") && !leaf.starts_with("app-");
}

std::optional<std::string> serviceUnit(std::string_view cgroupText) {
    for (const std::string_view path : serviceTrackingPaths(cgroupText)) {
        const std::string_view leaf = cgroupLeaf(path);
        if (isServiceManagerUnit(leaf)) return std::string(leaf);
    }
    return std::nullopt;
}

}  // namespace tarnwick::procfs
