/*
 * Holds the fixed list of scriptable browsers and looks a row up by exact, case-sensitive bundle
 * identifier.
 */
#include "tabs/browser_table.h"

namespace tarnwick {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<BrowserRow>& browserTable() {
    static const std::vector<BrowserRow> kTable = {
        {"Google Chrome", "com.google.Chrome", false},
        {"Brave Browser", "com.brave.Browser", false},
        {"Microsoft Edge", "com.microsoft.edgemac", false},
        {"Arc", "company.thebrowser.Browser", false},
        {"Safari", "com.apple.Safari", true},
    };
    return kTable;
}

std::optional<BrowserRow> browserWithBundleIdentifier(std::string_view bundleIdentifier) {
    for (const BrowserRow& row : browserTable()) {
        if (row.bundleIdentifier == bundleIdentifier) return row;
    }
    return std::nullopt;
}

}  // namespace tarnwick
