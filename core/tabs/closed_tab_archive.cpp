#include "tabs/closed_tab_archive.h"

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"

namespace tarnwick {
namespace {

using OrderedJson = nlohmann::ordered_json;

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
    const auto document = nlohmann::json::parse(text, nullptr, false);
    std::vector<ClosedBrowserTab> entries;
    if (document.is_discarded() || !document.is_array()) return entries;
    for (const auto& object : document) {
        if (entries.size() == kMaxEntries) break;
        if (auto entry = decodeEntry(object)) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<ClosedBrowserTab> ClosedTabArchive::load(const std::filesystem::path& path) {
    auto text = readWholeFile(path, kMaxFileBytes);
    if (!text) return {};
    return decode(*text);
}

std::optional<std::string> ClosedTabArchive::save(const std::filesystem::path& path,
                                                  const std::vector<ClosedBrowserTab>& entries) {
    return writeFileAtomically(path, encode(entries));
}

}  // namespace tarnwick
