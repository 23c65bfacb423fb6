/*
 * Reads the browsers' tabs through a bridge, closes the idle ones a policy picks and keeps a
 * bounded list of them for reopening. A refresh merges the tabs just read with the earlier
 * observations and, when a sweep is due, passes the result on. The sweep saves the archive, asks
 * the bridge to close, and only then updates the list in memory. It looks each chosen key up in
 * the observations that reading rebuilds, so a read has to come first.
 */
#include "tabs/tab_sweeper.h"

#include <chrono>
#include <set>

#include "common/text_pieces.h"
#include "tabs/url_parts.h"

namespace tarnwick {
namespace {

// A missing key and a value of another type both give nullopt, so value_or at the call supplies
// the default in either case and a wrongly typed setting does not throw.
template <class T>
std::optional<T> stored(const SettingsStore& settings, const std::string& key) {
    auto value = settings.value(key);
    if (!value) return std::nullopt;
    if (const T* typed = std::get_if<T>(&*value)) return *typed;
    return std::nullopt;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

}  // namespace

TabSweeper::TabSweeper(SettingsStore& settings, TabBridge& bridge, LinkOpener& opener,
                       std::filesystem::path archivePath)
    : settings_(settings), bridge_(bridge), opener_(opener), archivePath_(std::move(archivePath)) {
    // Members are set directly rather than through the setters, so loading a default does not
    // write it to the store or run the callback.
    isEnabled_ = stored<bool>(settings_, kEnabledKey).value_or(false);
    idleMinutes_ = stored<std::int64_t>(settings_, kIdleMinutesKey).value_or(60);
    onlyWhenMemoryIsTight_ = stored<bool>(settings_, kOnlyWhenTightKey).value_or(true);
    neverCloseHostsText_ =
        joinLines(stored<std::vector<std::string>>(settings_, kNeverCloseHostsKey)
                      .value_or(TabIdleSettings::defaultNeverCloseHosts()));
    recentlyClosed_ = ClosedTabArchive::load(archivePath_);
}

std::string TabSweeper::idleChoiceLabel(long long minutes) {
    // Whole division drops the remainder: 90 / 60 is 1 and gives "1 hour", 120 gives "2 hours",
    // while 59 stays "59 minutes".
    if (minutes > 59) return minutes / 60 == 1 ? "1 hour" : std::to_string(minutes / 60) + " hours";
    return std::to_string(minutes) + " minutes";
}

void TabSweeper::changed() {
    if (onChange_) onChange_();
}

void TabSweeper::setEnabled(bool enabled) {
    isEnabled_ = enabled;
    settings_.setValue(kEnabledKey, enabled);
    changed();
}

void TabSweeper::setIdleMinutes(long long minutes) {
    idleMinutes_ = minutes;
    settings_.setValue(kIdleMinutesKey, static_cast<std::int64_t>(minutes));
    changed();
}

void TabSweeper::setOnlyWhenMemoryIsTight(bool only) {
    onlyWhenMemoryIsTight_ = only;
    settings_.setValue(kOnlyWhenTightKey, only);
    changed();
}

void TabSweeper::setNeverCloseHostsText(std::string text) {
    neverCloseHostsText_ = std::move(text);
    // hosts() parses neverCloseHostsText_, so the assignment above has to come first or the old
    // list would be stored.
    settings_.setValue(kNeverCloseHostsKey, hosts());
    changed();
}

std::vector<std::string> TabSweeper::hosts() const {
    std::vector<std::string> out;
    for (std::string_view line : splitLines(neverCloseHostsText_)) {
        std::string host = toLowerAscii(trim(line));
        if (!host.empty()) out.push_back(std::move(host));
    }
    return out;
}

void TabSweeper::refresh(StallLevel memoryLevel, WallTime now) {
    // The callback run by changed() may lead back here. The flag ends such a nested call at once,
    // so it cannot rebuild observations_ in the middle of a sweep.
    if (isRefreshing_) return;
    isRefreshing_ = true;
    // Retries a rewrite that failed after a tab stayed open. That tab was not added to
    // recentlyClosed_, so saving this list removes it from the file.
    if (archiveNeedsRewrite_) saveArchive(recentlyClosed_);
    auto tabs = readRunningTabs(now);
    const bool due = !lastSweepAt_ || std::chrono::duration<double>(now - *lastSweepAt_).count() >=
                                          kSweepIntervalSeconds;
    if (isEnabled_ && due) {
        // Set before the sweep and regardless of what it closes: after a sweep at second 0, a
        // refresh at 59 only reads and one at 60 sweeps again.
        lastSweepAt_ = now;
        const TabIdleSettings settings{isEnabled_, idleMinutes_, onlyWhenMemoryIsTight_, hosts()};
        sweep(tabs, settings, memoryLevel, now);
    }
    isRefreshing_ = false;
}

// Tabs are matched with the previous observations by the policy, then title, browser and
// identifiers are filled in from the read, because the presences do not carry them. The returned
// list holds the same completed values as observations_.
std::vector<TabObservation> TabSweeper::readRunningTabs(WallTime now) {
    TabRead read = bridge_.readBrowserTabs();
    std::vector<TabPresence> presences;
    presences.reserve(read.tabs.size());
    for (const BrowserTab& tab : read.tabs)
        presences.push_back({tab.key, tab.windowKey, tab.url, tab.isActive});
    std::vector<TabObservation> previous;
    previous.reserve(observations_.size());
    for (const auto& [key, observation] : observations_) previous.push_back(observation);

    auto results = TabIdlePolicy::recordActivity(presences, previous, now);
    std::map<std::string, const BrowserTab*> tabByKey;
    // If two tabs share a key, emplace keeps the first. The pointers refer into read.tabs, which
    // must stay unchanged until the loop below ends.
    for (const BrowserTab& tab : read.tabs) tabByKey.emplace(tab.key, &tab);
    observations_.clear();
    for (TabObservation& observation : results) {
        if (auto it = tabByKey.find(observation.key); it != tabByKey.end()) {
            observation.title = it->second->title;
            observation.browser = it->second->browser;
            observation.bundleIdentifier = it->second->bundleIdentifier;
            observation.tabIdentifier = it->second->tabIdentifier;
        }
        observations_[observation.key] = observation;
    }
    permissionMessages_ = std::move(read.permissionMessages);
    browserStates_ = std::move(read.browserStates);
    changed();
    return results;
}

std::vector<ClosedBrowserTab> TabSweeper::sweep(const std::vector<TabObservation>& tabs,
                                                const TabIdleSettings& settings,
                                                StallLevel memoryLevel, WallTime now) {
    std::vector<ClosedBrowserTab> closed;
    for (const std::string& key : TabIdlePolicy::keysToClose(tabs, now, settings, memoryLevel)) {
        auto found = observations_.find(key);
        if (found == observations_.end()) continue;
        const TabObservation observation = found->second;
        ClosedBrowserTab entry{Uuid::random(),
                               observation.title,
                               observation.url,
                               observation.browser,
                               observation.bundleIdentifier,
                               now};
        // The new entry goes in front, so the cut to kMaxEntries drops entries from the old end.
        // recentlyClosed_ stays as it was until the bridge reports the tab closed.
        std::vector<ClosedBrowserTab> candidate{entry};
        candidate.insert(candidate.end(), recentlyClosed_.begin(), recentlyClosed_.end());
        if (candidate.size() > ClosedTabArchive::kMaxEntries)
            candidate.resize(ClosedTabArchive::kMaxEntries);

        // The address reaches the disk before the tab is closed, so a closed tab is never lost.
        if (!saveArchive(candidate)) continue;
        TabCloseOutcome outcome = bridge_.close(observation);
        if (outcome.permissionMessage)
            permissionMessages_[observation.bundleIdentifier] = *outcome.permissionMessage;
        if (outcome.closed) {
            recentlyClosed_ = std::move(candidate);
            closed.push_back(entry);
            observations_.erase(key);
        } else if (!saveArchive(recentlyClosed_)) {
            // The file still lists a tab that is open: the next successful save drops it, and the
            // next refresh tries one if no closing does.
            archiveNeedsRewrite_ = true;
        }
    }
    changed();
    return closed;
}

// On failure the reason is kept in reopenError_ and the view is told. Success clears the message
// without calling changed(); refresh and sweep do that later in their own run.
bool TabSweeper::saveArchive(const std::vector<ClosedBrowserTab>& entries) {
    if (auto error = ClosedTabArchive::save(archivePath_, entries)) {
        reopenError_ = "Could not save recently closed tabs: " + *error;
        changed();
        return false;
    }
    reopenError_.reset();
    archiveNeedsRewrite_ = false;  // a whole new list replaced any stale entry
    return true;
}

void TabSweeper::reopen(const ClosedBrowserTab& entry) {
    if (isOpenableLink(entry.url)) {
        opener_.open(entry.url, entry.bundleIdentifier);
        reopenError_.reset();
    } else {
        reopenError_ = "Could not reopen " + entry.title + ": the saved address is not a link.";
    }
    changed();
}

void TabSweeper::reopenAll() {
    // Iterates over a copy because reopen runs the change callback, and a callback that led to a
    // sweep would replace recentlyClosed_ under the loop.
    const auto entries = recentlyClosed_;
    for (const ClosedBrowserTab& entry : entries) reopen(entry);
}

}  // namespace tarnwick
