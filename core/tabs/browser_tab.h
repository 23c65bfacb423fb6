#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tabs/browser_table.h"

namespace tarnwick {

// One open tab as a read found it.
struct BrowserTab {
    std::string key;        // identity across reads: bundle id | window index | tab part
    std::string windowKey;  // bundle id | window index
    std::optional<std::string> tabIdentifier;  // the browser's tab id (Chromium family)
    std::string url;
    std::string title;
    std::string browser;  // the browser's name
    std::string bundleIdentifier;
    bool isActive = false;

    friend bool operator==(const BrowserTab&, const BrowserTab&) = default;
};

// The tab part of a key: Base64 of the address for Safari, the tab id for the Chromium family.
std::string tabKey(const BrowserRow& browser, std::string_view windowIndex,
                   std::string_view tabIdentifier, std::string_view url);
std::string windowKey(const BrowserRow& browser, std::string_view windowIndex);

// Reads a read script's answer; records without six fields and a numeric window are dropped.
std::vector<BrowserTab> parseTabAnswer(const BrowserRow& browser, std::string_view answer);

// One entry per key, in first-seen order: the first read keeps its fields, active when any is.
std::vector<BrowserTab> mergeTabsByKey(std::vector<BrowserTab> tabs);

}  // namespace tarnwick
