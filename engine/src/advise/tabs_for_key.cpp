/*
 * Finds the tab record for an instance-group key in two steps. The key selects the first table
 * entry whose word it contains, then that entry selects the first record whose app name equals its
 * own or contains the same word. Both sides are lowercased before they are compared.
 */
#include "advise/tabs_for_key.h"

#include <array>

#include "common/text.h"

namespace tarnwick {

namespace {

struct ReadableBrowser {
    std::string_view app;
    std::string_view key_word;
};

// The browsers whose tabs can be read, in the order they are read.
constexpr std::array<ReadableBrowser, 7> k_readable_browsers = {{
    {"Brave Browser", "brave"},
    {"Google Chrome", "chrome"},
    {"Microsoft Edge", "edge"},
    {"Chromium", "chromium"},
    {"Safari", "safari"},
    {"Arc", "arc"},
    {"Dia", "dia"},
}};

}  // namespace

const BrowserTabs* tabs_for_key(std::string_view key, const std::vector<BrowserTabs>& tabs) {
    // Groups with a profile marker have keys such as "Brave Browser [kept: work]", so " [" tells
    // them from the plain browser.
    if (contains(key, " [")) return nullptr;
    const std::string lower = lower_ascii(key);
    const ReadableBrowser* browser = nullptr;
    for (const auto& b : k_readable_browsers) {
        if (contains(lower, b.key_word)) {
            browser = &b;
            break;
        }
    }
    if (!browser) return nullptr;
    const std::string app = lower_ascii(browser->app);
    for (const auto& record : tabs) {
        const std::string record_app = lower_ascii(record.app);
        if (record_app == app || contains(record_app, browser->key_word)) return &record;
    }
    return nullptr;
}

}  // namespace tarnwick
