#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/stall_level.h"
#include "platform/settings_store.h"
#include "tabs/closed_tab_archive.h"
#include "tabs/tab_bridge.h"
#include "tabs/tab_idle_policy.h"

namespace tarnwick {

// Opens a saved address in the user's browser (the application does it through the desktop).
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // Opens `url`, preferring the browser with this bundle identifier when there is one.
    virtual void open(const std::string& url,
                      const std::optional<std::string>& bundleIdentifier) = 0;
};

// The idle-tab cleanup: reads the browsers' tabs on every refresh, remembers when each was last
// looked at, and at most once a minute closes the tabs the idle policy names, each one's address
// written to the archive before its tab is closed. Holds the user's cleanup settings and what the
// settings view shows. Used from one thread (the application's main thread).
class TabSweeper {
public:
    static constexpr const char* kEnabledKey = "tabCleanupEnabled";
    static constexpr const char* kIdleMinutesKey = "tabCleanupIdleMinutes";
    static constexpr const char* kOnlyWhenTightKey = "tabCleanupOnlyWhenTight";
    static constexpr const char* kNeverCloseHostsKey = "tabCleanupNeverCloseHosts";
    static constexpr double kSweepIntervalSeconds = 60.0;
    // The settings section's "After" choices, in minutes.
    static constexpr std::array<long long, 5> kIdleChoices = {15, 30, 60, 120, 240};

    // A choice as the section labels it: "30 minutes", and from 60 on whole hours ("2 hours").
    static std::string idleChoiceLabel(long long minutes);

    TabSweeper(SettingsStore& settings, TabBridge& bridge, LinkOpener& opener,
               std::filesystem::path archivePath);

    // Settings; each setter stores the value at once.
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool enabled);
    long long idleMinutes() const { return idleMinutes_; }
    void setIdleMinutes(long long minutes);
    bool onlyWhenMemoryIsTight() const { return onlyWhenMemoryIsTight_; }
    void setOnlyWhenMemoryIsTight(bool only);
    const std::string& neverCloseHostsText() const { return neverCloseHostsText_; }
    // Keeps the text as typed and stores its normalised lines.
    void setNeverCloseHostsText(std::string text);
    // The typed lines trimmed and lowercased, empty ones dropped; order and duplicates kept.
    std::vector<std::string> hosts() const;

    // What the settings view shows.
    const std::vector<ClosedBrowserTab>& recentlyClosed() const { return recentlyClosed_; }
    const std::map<std::string, std::string>& permissionMessages() const {
        return permissionMessages_;
    }
    const std::map<std::string, std::string>& browserStates() const { return browserStates_; }
    const std::optional<std::string>& reopenError() const { return reopenError_; }
    const std::map<std::string, TabObservation>& observations() const { return observations_; }
    std::optional<WallTime> lastSweepAt() const { return lastSweepAt_; }
    const std::filesystem::path& archivePath() const { return archivePath_; }
    // Called after anything the view shows has changed.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // One refresh of the application while cleanup is on: read the tabs, and sweep when a
    // minute has passed since the last sweep.
    void refresh(StallLevel memoryLevel, WallTime now);
    std::vector<TabObservation> readRunningTabs(WallTime now);
    // Closes the tabs the policy names; returns the archive entries of those really closed.
    std::vector<ClosedBrowserTab> sweep(const std::vector<TabObservation>& tabs,
                                        const TabIdleSettings& settings, StallLevel memoryLevel,
                                        WallTime now);
    bool saveArchive(const std::vector<ClosedBrowserTab>& entries);
    void reopen(const ClosedBrowserTab& entry);
    void reopenAll();

private:
    void changed();

    SettingsStore& settings_;
    TabBridge& bridge_;
    LinkOpener& opener_;
    std::filesystem::path archivePath_;

    bool isEnabled_ = false;
    long long idleMinutes_ = 60;
    bool onlyWhenMemoryIsTight_ = true;
    std::string neverCloseHostsText_;

    std::vector<ClosedBrowserTab> recentlyClosed_;
    std::map<std::string, std::string> permissionMessages_;
    std::map<std::string, std::string> browserStates_;
    std::optional<std::string> reopenError_;
    std::map<std::string, TabObservation> observations_;
    std::optional<WallTime> lastSweepAt_;
    bool isRefreshing_ = false;
    // The file may still list a tab that stayed open (its rewrite failed).
    bool archiveNeedsRewrite_ = false;
    std::function<void()> onChange_;
};

}  // namespace tarnwick
