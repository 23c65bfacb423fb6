#pragma once

#include <algorithm>
#include <string_view>

namespace tarnwick {

// Whether a browser profile is kept, the one rule of the engine and the application. A profile is
// labelled "parent/profile" when its folder's parent names it ("profiles/work"), else by its
// folder name; the settings save that label. A kept entry matches the label, or the folder name
// alone, which is how older settings files name it.
template <class Names>
bool isProfileKept(const Names& keptNames, std::string_view label) {
    if (label.empty()) return false;
    const auto slash = label.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? label : label.substr(slash + 1);
    return std::any_of(std::begin(keptNames), std::end(keptNames), [&](const auto& name) {
        const std::string_view kept(name);
        return !kept.empty() && (kept == label || kept == folder);
    });
}

}  // namespace tarnwick
