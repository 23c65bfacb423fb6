#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace tarnwick {

// Most tab entries a browser's record keeps.
inline constexpr std::size_t kTabSampleSize = 12;

// What one browser's tab script answered, read into a count and a sample of entries.
struct TabAnswer {
    std::uint64_t count = 0;     // never 0: an answer that comes to no tabs is no answer
    std::vector<TabEntry> tabs;  // at most kTabSampleSize
};

// Reads the tab script's answer (valid UTF-8): "COUNT" GS then "TITLE" RS "URL" US for each tab.
// Empty, zero and unreadable answers give nothing.
std::optional<TabAnswer> parse_tab_answer(std::string_view answer);

// The short site a tab shows: "chrome://settings", "about:blank", "example.com".
std::string site_of_url(std::string_view url);

// At most kTabSampleSize entries: one per distinct site (or title) first, then other entries that
// are not exact repeats, both in list order.
std::vector<TabEntry> sample_tabs(const std::vector<TabEntry>& entries);

}  // namespace tarnwick
