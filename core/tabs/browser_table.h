#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One browser the tab cleanup knows how to script.
struct BrowserRow {
    std::string name;              // "Google Chrome"
    std::string bundleIdentifier;  // "com.google.Chrome"
    bool safariStyle = false;      // Safari's scripts: no tab ids, tabs known by their address

    friend bool operator==(const BrowserRow&, const BrowserRow&) = default;
};

// Chrome, Brave, Edge, Arc, Safari, in that order; every loop over browsers follows it.
const std::vector<BrowserRow>& browserTable();

std::optional<BrowserRow> browserWithBundleIdentifier(std::string_view bundleIdentifier);

}  // namespace tarnwick
