#include "classify/instance_groups.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>

#include "classify/display_name.h"
#include "classify/linux_shapes.h"
#include "classify/predicates.h"
#include "common/text.h"
#include "common/text_scan.h"
#include "pellmark/kept_profiles.h"

namespace tarnwick {

namespace {

constexpr std::array<std::string_view, 4> k_temp_prefixes = {
    "/tmp/", "/private/tmp/", "/var/folders/", "/private/var/folders/"};

bool in_temp_folder(std::string_view path) {
    for (auto prefix : k_temp_prefixes) {
        if (path.starts_with(prefix)) return true;
    }
    return false;
}

std::string marker_text(ProfileMarker m) {
    switch (m) {
        case ProfileMarker::Kept:
            return " [kept: ";
        case ProfileMarker::OneOff:
            return " [one-off: ";
        case ProfileMarker::Agent:
            return " [agent: ";
        case ProfileMarker::None:
            break;
    }
    return {};
}

std::string group_key(const std::string& display, ProfileMarker marker, const std::string& label) {
    if (marker == ProfileMarker::None) return display;
    return display + marker_text(marker) + label + "]";
}

void add_version(InstanceGroup& g, const std::optional<std::string>& version) {
    if (version && std::find(g.versions.begin(), g.versions.end(), *version) == g.versions.end()) {
        g.versions.push_back(*version);
    }
}

bool any_headless(const InstanceGroup& g) {
    return std::any_of(g.members.begin(), g.members.end(),
                       [](const ProcInfo* p) { return contains(p->cmd, "--headless"); });
}

// A headless instance in an agent's profile runs no window anyone looks at: it is a one-off.
void rekey_headless_agent_groups(std::vector<InstanceGroup>& groups,
                                 std::unordered_map<std::string, std::size_t>& by_key) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        InstanceGroup& g = groups[i];
        if (g.marker != ProfileMarker::Agent || !any_headless(g)) continue;
        by_key.erase(g.key);
        g.marker = ProfileMarker::OneOff;
        g.key = group_key(g.display, g.marker, g.profile);
        const auto [it, fresh] = by_key.try_emplace(g.key, i);
        if (fresh) continue;
        // Another profile path with the same label is already a one-off group: one key, one group.
        InstanceGroup& into = groups[it->second];
        // Members point into the one inventory, so pointer order is inventory order.
        into.members.insert(into.members.end(), g.members.begin(), g.members.end());
        std::sort(into.members.begin(), into.members.end(), std::less<const ProcInfo*>());
        for (const auto& v : g.versions) add_version(into, v);
        g.members.clear();
    }
    std::erase_if(groups, [](const InstanceGroup& g) { return g.members.empty(); });
}

}  // namespace

std::uint64_t InstanceGroup::mb() const {
    std::uint64_t sum = 0;
    for (const ProcInfo* p : members) sum += p->mb;
    return sum;
}

ProfileTag profile_tag(std::string_view cmd, const std::vector<std::string>& kept_profiles) {
    const auto path = profile_folder(cmd);
    // The everyday profile: the application-support folder on macOS, its Linux homes.
    if (path.empty() || is_everyday_profile(path)) return {};
    const auto slash = path.rfind('/');
    const std::string_view profile =
        slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (profile.empty()) return {};
    // Shown, matched and saved in its printable form, so a kept entry names what the list shows.
    const std::string folder = printable(profile);
    std::string label = folder;
    if (slash != std::string_view::npos) {
        const auto parent = after_last(path.substr(0, slash), '/');
        if (!parent.empty() && !parent.starts_with('.') && parent != "tmp") {
            label = printable(parent) + "/" + label;
        }
    }
    // A kept entry names the profile by its label ("parent/profile", as the settings save it) or,
    // in older settings files, by its folder name alone; it keeps the name it was kept by.
    if (isProfileKept(kept_profiles, label)) {
        const bool byLabel =
            std::find(kept_profiles.begin(), kept_profiles.end(), label) != kept_profiles.end();
        return {ProfileMarker::Kept, byLabel ? label : folder};
    }
    return {in_temp_folder(path) ? ProfileMarker::OneOff : ProfileMarker::Agent, std::move(label)};
}

std::vector<InstanceGroup> instance_groups(const std::vector<ProcInfo>& processes,
                                           const std::vector<std::string>& kept_profiles,
                                           const std::unordered_set<std::int32_t>& claimed) {
    std::vector<InstanceGroup> groups;
    std::unordered_map<std::string, std::size_t> by_key;
    for (const ProcInfo& p : processes) {
        if (claimed.contains(p.pid)) continue;
        const auto name = classification_name(p);
        if (is_system_process(name, p.cmd)) continue;
        auto dn = display_name(name);
        ProfileTag tag;
        if (is_browser(dn.name)) tag = profile_tag(p.cmd, kept_profiles);
        std::string key = group_key(dn.name, tag.marker, tag.label);

        auto [it, fresh] = by_key.try_emplace(std::move(key), groups.size());
        if (fresh) {
            InstanceGroup g;
            g.key = it->first;
            g.display = std::move(dn.name);
            g.marker = tag.marker;
            g.profile = std::move(tag.label);
            groups.push_back(std::move(g));
        }
        InstanceGroup& g = groups[it->second];
        g.members.push_back(&p);
        add_version(g, dn.version);
    }
    rekey_headless_agent_groups(groups, by_key);
    return groups;
}

}  // namespace tarnwick
