/*
 * Decides which tabs have been idle long enough to close, working only on the values passed in.
 * recordActivity runs after each read and carries last-active times over from the previous
 * observations; its result serves as the previous list next time. keysToClose then filters
 * observations by the settings, the memory level, the window's tab count, the idle time and the
 * address.
 */
#include "tabs/tab_idle_policy.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "common/text_pieces.h"
#include "tabs/url_parts.h"

namespace tarnwick {
namespace {

bool isBrowserPage(const std::string& url) {
    const std::string lower = toLowerAscii(url);
    for (const char* prefix : {"chrome://", "brave://", "edge://", "about:"}) {
        if (lower.starts_with(prefix)) return true;
    }
    return false;
}

// The added dot limits suffix matches to real subdomains: "example.com" covers "mail.example.com"
// but not "notexample.com". Entries must already be lower-case, as keysToClose prepares them, and
// an address without a host is never protected here.
bool isProtectedHost(const std::string& url, const std::vector<std::string>& neverClose) {
    auto host = urlHost(url);
    if (!host) return false;
    const std::string lower = toLowerAscii(*host);
    for (const std::string& entry : neverClose) {
        if (entry.empty()) continue;
        if (lower == entry || lower.ends_with("." + entry)) return true;
    }
    return false;
}

}  // namespace

const std::vector<std::string>& TabIdleSettings::defaultNeverCloseHosts() {
    static const std::vector<std::string> kHosts = {
        "mail.google.com", "calendar.google.com", "docs.google.com",
        "meet.google.com", "music.youtube.com",   "open.spotify.com",
    };
    return kHosts;
}

std::vector<TabObservation> TabIdlePolicy::recordActivity(
    const std::vector<TabPresence>& presences, const std::vector<TabObservation>& previous,
    WallTime now) {
    std::map<std::string, const TabObservation*> byKey;
    // The map points into the previous list, which must stay unchanged during the call. If a key
    // occurs twice there, emplace keeps the first.
    for (const TabObservation& observation : previous) byKey.emplace(observation.key, &observation);
    std::vector<TabObservation> out;
    out.reserve(presences.size());
    for (const TabPresence& presence : presences) {
        TabObservation observation;
        observation.key = presence.key;
        observation.windowKey = presence.windowKey;
        observation.url = presence.url;
        observation.isActive = presence.isActive;
        observation.lastActiveAt = now;
        auto it = byKey.find(presence.key);
        // A tab last active at 10:00 and read at 10:30 keeps 10:00 only if it is inactive and
        // still on the same address; otherwise it gets 10:30 and its idle time starts again.
        if (it != byKey.end() && it->second->url == presence.url && !presence.isActive) {
            observation.lastActiveAt = it->second->lastActiveAt;
        }
        out.push_back(std::move(observation));
    }
    return out;
}

std::vector<std::string> TabIdlePolicy::keysToClose(const std::vector<TabObservation>& observations,
                                                    WallTime now, const TabIdleSettings& settings,
                                                    StallLevel memoryLevel) {
    if (!settings.isEnabled) return {};
    if (settings.onlyWhenMemoryIsTight && memoryLevel == StallLevel::ok) return {};

    std::map<std::string, int> tabsPerWindow;
    // Active and protected tabs count too, since they also keep a window from becoming empty.
    for (const TabObservation& observation : observations) ++tabsPerWindow[observation.windowKey];

    std::vector<std::string> neverClose;
    for (const std::string& entry : settings.neverCloseHosts) {
        neverClose.emplace_back(trim(toLowerAscii(entry), "."));
    }
    // In seconds, as a double, so that absurd stored minute counts cannot overflow.
    const double idleLimitSeconds = static_cast<double>(std::max(0LL, settings.idleMinutes)) * 60.0;

    std::vector<std::string> keys;
    for (const TabObservation& observation : observations) {
        if (observation.isActive) continue;
        if (tabsPerWindow[observation.windowKey] < 2) continue;
        const double idleSeconds =
            std::chrono::duration<double>(now - observation.lastActiveAt).count();
        // A tab exactly at the limit may close: with 60 minutes the limit is 3600 seconds, so
        // 3599.5 keeps the tab and 3600 lets it go. A negative setting acts as zero, and a
        // last-active time later than now gives a negative idle time, which keeps the tab.
        if (idleSeconds < idleLimitSeconds) continue;
        if (isBrowserPage(observation.url)) continue;
        if (isProtectedHost(observation.url, neverClose)) continue;
        keys.push_back(observation.key);
    }
    return keys;
}

}  // namespace tarnwick
