#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/reference_date.h"
#include "common/uuid.h"
#include "platform/app_support.h"

namespace tarnwick {

// One tab the sweeper closed, kept so the user can open it again.
struct ClosedBrowserTab {
    Uuid id;  // new for every closing
    std::string title;
    std::string url;
    std::string browser;
    std::string bundleIdentifier;
    WallTime closedAt;

    friend bool operator==(const ClosedBrowserTab&, const ClosedBrowserTab&) = default;
};

// The file "closed-tabs.json": a compact JSON array, newest first, of objects with "id" (upper-
// case UUID), "title", "url", "browser", "bundleIdentifier" and "closedAt" (seconds since 2001).
class ClosedTabArchive {
public:
    static constexpr size_t kMaxEntries = 200;

    // "<data home>/Tarnwick/closed-tabs.json".
    static std::filesystem::path defaultPath(const std::filesystem::path& dataHome);
    // "Tarnwick/closed-tabs.json" in the Application Support folder, found by the same rule as
    // the ledger's and the action trace's (always absolute); nullopt without a home folder.
    static std::optional<std::filesystem::path> defaultFile(
        const EnvironmentLookup& environment = processEnvironment);
    // The file is a few hundred kilobytes at most; anything larger is not read.
    static constexpr std::size_t kMaxFileBytes = 4u << 20;

    static std::string encode(const std::vector<ClosedBrowserTab>& entries);
    // The entries of a well-formed array, at most 200; an entry missing a key or holding a value
    // of the wrong kind is left out. Anything but an array gives the empty list.
    static std::vector<ClosedBrowserTab> decode(std::string_view text);

    // The file's entries; the empty list when it is missing, no regular file, larger than
    // kMaxFileBytes, unreadable or not an array. A file or folder there that is not an archive is
    // first moved aside (setAside), so that the next save never overwrites what it held.
    static std::vector<ClosedBrowserTab> load(const std::filesystem::path& path);
    // Renames a regular file or folder at `path` to "<name>.unreadable-<seconds>[-N].json" beside
    // it; the new path, or nullopt when nothing was moved.
    static std::optional<std::filesystem::path> setAside(const std::filesystem::path& path);
    // Writes the whole list atomically, creating the folder; the error text on failure.
    static std::optional<std::string> save(const std::filesystem::path& path,
                                           const std::vector<ClosedBrowserTab>& entries);
};

}  // namespace tarnwick
