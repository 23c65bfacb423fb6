#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model.h"

namespace tarnwick {

// The kind of browser profile an instance runs in, when it is not the everyday one.
enum class ProfileMarker { None, Kept, OneOff, Agent };

// The processes that share one display name and, for browsers, one special profile.
struct InstanceGroup {
    std::string key;      // display name, then " [kept: x]", " [one-off: x]" or " [agent: x]"
    std::string display;  // the display name alone
    ProfileMarker marker = ProfileMarker::None;
    std::string profile;                   // the marker's label; empty without a marker
    std::vector<const ProcInfo*> members;  // inventory order (heaviest first)
    std::vector<std::string> versions;     // distinct, in first-seen order

    std::uint64_t mb() const;
};

// The marker and label that a browser's command line earns through its "--user-data-dir=".
struct ProfileTag {
    ProfileMarker marker = ProfileMarker::None;
    std::string label;
};
ProfileTag profile_tag(std::string_view cmd, const std::vector<std::string>& kept_profiles);

// Groups the processes in inventory order, leaving out claimed pids and system processes.
// Refers into `processes`, which must outlive the groups.
std::vector<InstanceGroup> instance_groups(const std::vector<ProcInfo>& processes,
                                           const std::vector<std::string>& kept_profiles,
                                           const std::unordered_set<std::int32_t>& claimed);

}  // namespace tarnwick
