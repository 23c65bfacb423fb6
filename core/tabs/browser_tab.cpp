/*
 * Turns the text answered by a read script into BrowserTab values with stable keys, then folds
 * tabs that share a key into one. parseTabAnswer splits the answer into records and fields and
 * builds both keys from them; mergeTabsByKey runs on the collected tabs afterwards.
 */
#include "tabs/browser_tab.h"

#include <map>

#include "common/text_pieces.h"
#include "tabs/base64.h"

namespace tarnwick {
namespace {

// These two values must match the ASCII characters 30 and 31 that the read scripts write.
constexpr char kRecordSeparator = 30;
constexpr char kUnitSeparator = 31;

}  // namespace

std::string windowKey(const BrowserRow& browser, std::string_view windowIndex) {
    return browser.bundleIdentifier + "|" + std::string(windowIndex);
}

std::string tabKey(const BrowserRow& browser, std::string_view windowIndex,
                   std::string_view tabIdentifier, std::string_view url) {
    // The Base64 alphabet has no "|", so an address containing one cannot add parts to the key.
    const std::string tabPart =
        browser.safariStyle ? base64Encode(url) : std::string(tabIdentifier);
    return windowKey(browser, windowIndex) + "|" + tabPart;
}

std::vector<BrowserTab> parseTabAnswer(const BrowserRow& browser, std::string_view answer) {
    std::vector<BrowserTab> tabs;
    for (std::string_view record : splitKeepingEmpty(answer, kRecordSeparator)) {
        // Each record ends with a separator, so the split leaves an empty piece after the last
        // one.
        if (record.empty()) continue;
        auto fields = splitKeepingEmpty(record, kUnitSeparator);
        if (fields.size() != 6) continue;
        auto window = parseInt64(fields[0]);
        if (!window) continue;
        const std::string windowIndex = std::to_string(*window);
        BrowserTab tab;
        // Stays nullopt for Safari, whose scripts send this field empty.
        if (!fields[1].empty()) tab.tabIdentifier = std::string(fields[1]);
        tab.url = std::string(fields[2]);
        tab.title = std::string(fields[3]);
        tab.isActive = fields[4] == "1";
        tab.browser = browser.name;
        tab.bundleIdentifier = browser.bundleIdentifier;
        tab.windowKey = windowKey(browser, windowIndex);
        tab.key = tabKey(browser, windowIndex, fields[1], tab.url);
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

std::vector<BrowserTab> mergeTabsByKey(std::vector<BrowserTab> tabs) {
    std::vector<BrowserTab> merged;
    std::map<std::string, size_t> indexByKey;
    for (BrowserTab& tab : tabs) {
        // The size before the push is the index the new tab will get. For keys A, B, A the third
        // emplace changes nothing and yields index 0, the first A.
        auto [it, inserted] = indexByKey.emplace(tab.key, merged.size());
        if (inserted) {
            merged.push_back(std::move(tab));
        } else if (tab.isActive) {
            merged[it->second].isActive = true;
        }
    }
    return merged;
}

}  // namespace tarnwick
