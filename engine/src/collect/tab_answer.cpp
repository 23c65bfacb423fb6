#include "collect/tab_answer.h"

#include <set>

#include "collect/utf8_text.h"

namespace tarnwick {

namespace {

constexpr char kGroupSeparator = '\x1D';
constexpr char kRecordSeparator = '\x1E';
constexpr char kUnitSeparator = '\x1F';

// Titles this long or longer are cut to kTitleKeep characters and "...".
constexpr std::size_t kTitleCutFrom = 49;
constexpr std::size_t kTitleKeep = 45;

// An unsigned decimal number, as a whole: optional "+", then digits only, no overflow.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string short_title(std::string_view title) {
    if (utf8_length(title) < kTitleCutFrom) return std::string(title);
    return std::string(utf8_prefix(title, kTitleKeep)) + "...";
}

std::string_view before(std::string_view text, char stop) {
    return text.substr(0, text.find(stop));
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// One piece of the tab list; an entry without title and site is dropped.
std::optional<TabEntry> read_entry(std::string_view piece) {
    const auto rs = piece.find(kRecordSeparator);
    const std::string_view raw_title = piece.substr(0, rs);
    const std::string_view raw_url = rs == std::string_view::npos ? std::string_view{} : piece.substr(rs + 1);
    TabEntry entry;
    entry.title = short_title(trim_unicode(raw_title));
    entry.site = site_of_url(trim_unicode(raw_url));
    if (entry.title.empty()) entry.title = entry.site;
    if (entry.title.empty()) return std::nullopt;
    return entry;
}

}  // namespace

std::string site_of_url(std::string_view url) {
    for (std::string_view scheme : {"chrome://", "brave://", "edge://"}) {
        if (starts_with(url, scheme)) {
            return std::string(scheme) + std::string(before(url.substr(scheme.size()), '/'));
        }
    }
    if (starts_with(url, "about:")) return std::string(before(url, '?'));
    std::string_view host = url;
    if (starts_with(host, "https://")) {
        host.remove_prefix(8);
    } else if (starts_with(host, "http://")) {
        host.remove_prefix(7);
    }
    host = before(host, '/');
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    host = before(host, ':');
    if (starts_with(host, "www.")) host.remove_prefix(4);
    return std::string(host);
}

std::vector<TabEntry> sample_tabs(const std::vector<TabEntry>& entries) {
    if (entries.size() <= kTabSampleSize) return entries;
    std::vector<TabEntry> kept;
    std::vector<bool> taken(entries.size(), false);
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < entries.size() && kept.size() < kTabSampleSize; ++i) {
        const TabEntry& e = entries[i];
        if (keys.insert(e.site.empty() ? e.title : e.site).second) {
            kept.push_back(e);
            taken[i] = true;
        }
    }
    for (std::size_t i = 0; i < entries.size() && kept.size() < kTabSampleSize; ++i) {
        if (taken[i]) continue;
        bool repeat = false;
        for (const TabEntry& k : kept) repeat = repeat || k == entries[i];
        if (!repeat) kept.push_back(entries[i]);
    }
    return kept;
}

std::optional<TabAnswer> parse_tab_answer(std::string_view answer) {
    answer = trim_unicode(answer);
    if (answer.empty()) return std::nullopt;
    const auto gs = answer.find(kGroupSeparator);
    if (gs == std::string_view::npos) {
        const auto count = parse_unsigned(answer);
        if (!count || *count == 0) return std::nullopt;
        return TabAnswer{*count, {}};
    }
    const auto reported = parse_unsigned(answer.substr(0, gs));
    std::vector<TabEntry> entries;
    std::string_view list = answer.substr(gs + 1);
    while (!list.empty()) {
        const auto us = list.find(kUnitSeparator);
        const std::string_view piece = list.substr(0, us);
        if (!piece.empty()) {
            if (auto entry = read_entry(piece)) entries.push_back(std::move(*entry));
        }
        if (us == std::string_view::npos) break;
        list.remove_prefix(us + 1);
    }
    TabAnswer out;
    out.tabs = sample_tabs(entries);
    out.count = reported && *reported != 0 ? *reported : out.tabs.size();
    if (out.count == 0) return std::nullopt;
    return out;
}

}  // namespace tarnwick
