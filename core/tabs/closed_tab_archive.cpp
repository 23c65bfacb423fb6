/*
 * Stores closed tabs as a JSON array in one file and reads them back, tolerating damaged content.
 * Saving encodes the whole list and replaces the file; loading reads it with a size limit, checks
 * that it holds an array and decodes entry by entry. Whatever fails that check is renamed out of
 * the way before an empty list is returned, so callers should load before they first save.
 */
#include "tabs/closed_tab_archive.h"

#include <stdio.h>
#include <sys/stat.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"

namespace tarnwick {
namespace {

using OrderedJson = nlohmann::ordered_json;

// All or nothing: one absent field, a value of the wrong type or an id that is no UUID drops the
// whole entry, while its neighbours in the array are still kept.
std::optional<ClosedBrowserTab> decodeEntry(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto id = text("id");
    auto title = text("title");
    auto url = text("url");
    auto browser = text("browser");
    auto bundleIdentifier = text("bundleIdentifier");
    auto closedAt = object.find("closedAt");
    if (!id || !title || !url || !browser || !bundleIdentifier || closedAt == object.end() ||
        !closedAt->is_number()) {
        return std::nullopt;
    }
    auto uuid = Uuid::parse(*id);
    if (!uuid) return std::nullopt;
    return ClosedBrowserTab{*uuid,
                            std::move(*title),
                            std::move(*url),
                            std::move(*browser),
                            std::move(*bundleIdentifier),
                            fromSecondsSince2001(closedAt->get<double>())};
}

}  // namespace

std::filesystem::path ClosedTabArchive::defaultPath(const std::filesystem::path& dataHome) {
    return dataHome / "Tarnwick" / "closed-tabs.json";
}

std::optional<std::filesystem::path> ClosedTabArchive::defaultFile(
    const EnvironmentLookup& environment) {
    auto folder = applicationSupportFolder(environment);
    if (!folder) return std::nullopt;
    return defaultPath(*folder);
}

// The ordered JSON type keeps the keys in the order they are assigned here. The list is written at
// its full length; the entry limit applies only in decode, so of 250 entries saved the first 200
// come back. Callers must keep the newest first for the oldest to be the ones dropped.
std::string ClosedTabArchive::encode(const std::vector<ClosedBrowserTab>& entries) {
    OrderedJson array = OrderedJson::array();
    for (const ClosedBrowserTab& entry : entries) {
        OrderedJson object;
        object["id"] = entry.id.toString();
        object["title"] = entry.title;
        object["url"] = entry.url;
        object["browser"] = entry.browser;
        object["bundleIdentifier"] = entry.bundleIdentifier;
        object["closedAt"] = secondsSince2001(entry.closedAt);
        array.push_back(std::move(object));
    }
    // A title with broken UTF-8 is written with replacement characters rather than lost.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<ClosedBrowserTab> ClosedTabArchive::decode(std::string_view text) {
    // The false argument turns off exceptions, so malformed text yields a discarded value, tested
    // below.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    std::vector<ClosedBrowserTab> entries;
    if (document.is_discarded() || !document.is_array()) return entries;
    for (const auto& object : document) {
        // Counts the entries kept, not the elements seen, so broken elements do not use up the
        // limit.
        if (entries.size() == kMaxEntries) break;
        if (auto entry = decodeEntry(object)) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<ClosedBrowserTab> ClosedTabArchive::load(const std::filesystem::path& path) {
    const FileRead read = readRegularFile(path, kMaxFileBytes);
    // With no file there is nothing to preserve, so the first run ends here without a rename.
    if (read.problem == FileReadProblem::missing) return {};
    if (read) {
        const auto document = nlohmann::json::parse(*read.bytes, nullptr, false);
        // The array check is made here as well because decode returns an empty list both for "[]"
        // and for text that is no array, and only the second may be set aside.
        if (!document.is_discarded() && document.is_array()) return decode(*read.bytes);
    }
    // Not an archive of ours (cut short, too large, something else in its place): the next save
    // would replace it, so it is moved aside first and nothing in it is lost.
    setAside(path);
    return {};
}

std::optional<std::filesystem::path> ClosedTabArchive::setAside(const std::filesystem::path& path) {
    struct stat info {};
    // A device or a link to one is left where it is: only what could hold entries moves.
    if (::lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // The first candidate has no number, later ones end in "-1" to "-99": at second 1000
    // closed-tabs.json becomes closed-tabs.unreadable-1000.json, or
    // closed-tabs.unreadable-1000-1.json if that name is taken.
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path aside = path;
        aside.replace_filename(path.stem().string() + ".unreadable-" + std::to_string(seconds) +
                               (n ? "-" + std::to_string(n) : "") + path.extension().string());
        std::error_code ec;
        // symlink_status does not follow links, so even a dangling link counts as a taken name.
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        // A failed rename ends the search; only a taken name leads to another try.
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ClosedTabArchive::save(const std::filesystem::path& path,
                                                  const std::vector<ClosedBrowserTab>& entries) {
    return writeFileAtomically(path, encode(entries));
}

}  // namespace tarnwick
