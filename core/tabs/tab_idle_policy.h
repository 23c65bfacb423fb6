#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/reference_date.h"
#include "common/stall_level.h"

namespace tarnwick {

// What one read saw of one tab.
struct TabPresence {
    std::string key;
    std::string windowKey;
    std::string url;
    bool isActive = false;

    friend bool operator==(const TabPresence&, const TabPresence&) = default;
};

// A tab as the sweeper tracks it from one read to the next.
struct TabObservation {
    std::string key;
    std::string windowKey;
    std::string url;
    WallTime lastActiveAt;  // the last time the tab counted as looked at
    bool isActive = false;
    std::string title;
    std::string browser;
    std::string bundleIdentifier;
    std::optional<std::string> tabIdentifier;

    friend bool operator==(const TabObservation&, const TabObservation&) = default;
};

// The user's cleanup choices as the policy needs them.
struct TabIdleSettings {
    bool isEnabled = false;
    long long idleMinutes = 60;
    bool onlyWhenMemoryIsTight = true;
    std::vector<std::string> neverCloseHosts;

    // Web mail, calendar, documents and video meetings of one large provider, a music site of a
    // video service and the web player of a music-streaming service.
    static const std::vector<std::string>& defaultNeverCloseHosts();

    friend bool operator==(const TabIdleSettings&, const TabIdleSettings&) = default;
};

// Which open tabs have sat unlooked-at long enough to close. Pure: no browsers, files or clocks.
class TabIdlePolicy {
public:
    // One observation per presence, in order. A tab counts as looked at (lastActiveAt = now) when
    // it is active, new, or its address changed; otherwise it keeps its earlier time.
    static std::vector<TabObservation> recordActivity(const std::vector<TabPresence>& presences,
                                                      const std::vector<TabObservation>& previous,
                                                      WallTime now);
    // The keys of the tabs that may close now, in the order of the observations. Never the active
    // tab, never a window's last tab, never browser pages or never-close sites.
    static std::vector<std::string> keysToClose(const std::vector<TabObservation>& observations,
                                                WallTime now, const TabIdleSettings& settings,
                                                StallLevel memoryLevel);
};

}  // namespace tarnwick
