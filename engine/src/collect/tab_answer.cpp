/*
 * Turns the text answer about a browser's open tabs into a count and a small sample of titles and
 * sites. parse_tab_answer splits the count from the list and cuts the list into pieces, read_entry
 * makes an entry of each piece, and sample_tabs picks which entries to keep. An answer with
 * neither a usable count nor a usable entry yields nullopt.
 */
#include "collect/tab_answer.h"

#include <set>

#include "common/text.h"
#include "common/utf8.h"

namespace tarnwick {

namespace {

constexpr char kGroupSeparator = '\x1D';
constexpr char kRecordSeparator = '\x1E';
constexpr char kUnitSeparator = '\x1F';

// Titles this long or longer are cut to kTitleKeep characters and "...".
constexpr std::size_t kTitleCutFrom = 49;
// With the three dots a cut title has 48 characters, the length of the longest title left whole.
constexpr std::size_t kTitleKeep = 45;

// The Unicode white space characters beyond ASCII, as UTF-8.
constexpr std::string_view kWideSpaces[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Bytes of the white space character that `text` starts with (or ends with), 0 when none.
std::size_t leading_space(std::string_view text) {
    if (!text.empty() && is_ascii_space(text.front())) return 1;
    for (std::string_view space : kWideSpaces) {
        // substr stops at the end of the text, so a text shorter than the candidate just compares
        // unequal.
        if (text.substr(0, space.size()) == space) return space.size();
    }
    return 0;
}
std::size_t trailing_space(std::string_view text) {
    if (!text.empty() && is_ascii_space(text.back())) return 1;
    for (std::string_view space : kWideSpaces) {
        // The size test must come first: the subtraction would wrap around for a shorter text, and
        // substr throws on a start past the end.
        if (text.size() >= space.size() && text.substr(text.size() - space.size()) == space)
            return space.size();
    }
    return 0;
}

// Valid UTF-8 `text` without white space at either end. The separators of the answer (29 to 31)
// are not white space and stay.
std::string_view trim(std::string_view text) {
    while (std::size_t n = leading_space(text)) text.remove_prefix(n);
    while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

// An unsigned decimal number, as a whole: optional "+", then digits only, no overflow.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so value never wraps. After 1844674407370955161 a final 5
        // still fits and gives the largest 64-bit number; a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string short_title(std::string_view title) {
    if (scalar_count(title) < kTitleCutFrom) return std::string(title);
    // prefix_bytes gives the byte length of the first 45 characters, so the cut never falls inside
    // one.
    return std::string(title.substr(0, prefix_bytes(title, kTitleKeep))) + "...";
}

std::string_view before(std::string_view text, char stop) {
    // Without the stop character find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find(stop));
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// One piece of the tab list; an entry without title and site is dropped.
std::optional<TabEntry> read_entry(std::string_view piece) {
    const auto rs = piece.find(kRecordSeparator);
    const std::string_view raw_title = piece.substr(0, rs);
    // A piece without a record separator is all title, with an empty address.
    const std::string_view raw_url =
        rs == std::string_view::npos ? std::string_view{} : piece.substr(rs + 1);
    TabEntry entry;
    entry.title = short_title(trim(raw_title));
    entry.site = site_of_url(trim(raw_url));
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
    // A list that fits is returned as it is, repeated entries included.
    if (entries.size() <= kTabSampleSize) return entries;
    std::vector<TabEntry> kept;
    std::vector<bool> taken(entries.size(), false);
    // The keys are views into the strings of entries, which stay unchanged while the set lives.
    std::set<std::string_view> keys;
    // The first pass takes one tab per site, or per title where the site is empty, so a site with
    // many tabs cannot crowd out the others.
    for (std::size_t i = 0; i < entries.size() && kept.size() < kTabSampleSize; ++i) {
        const TabEntry& e = entries[i];
        if (keys.insert(e.site.empty() ? e.title : e.site).second) {
            kept.push_back(e);
            taken[i] = true;
        }
    }
    // The second pass fills the places left with entries passed over before, skipping exact
    // repeats. These follow the first-pass picks, so the sample need not be in listing order.
    for (std::size_t i = 0; i < entries.size() && kept.size() < kTabSampleSize; ++i) {
        if (taken[i]) continue;
        bool repeat = false;
        for (const TabEntry& k : kept) repeat = repeat || k == entries[i];
        if (!repeat) kept.push_back(entries[i]);
    }
    return kept;
}

std::optional<TabAnswer> parse_tab_answer(std::string_view answer) {
    answer = trim(answer);
    if (answer.empty()) return std::nullopt;
    const auto gs = answer.find(kGroupSeparator);
    if (gs == std::string_view::npos) {
        const auto count = parse_unsigned(answer);
        // A bare number such as "7" is a count without a sample; zero or other text is no answer.
        if (!count || *count == 0) return std::nullopt;
        return TabAnswer{*count, {}};
    }
    // An unreadable count is not fatal here: the list is still read, and the count can come from
    // it.
    const auto reported = parse_unsigned(answer.substr(0, gs));
    std::vector<TabEntry> entries;
    std::string_view list = answer.substr(gs + 1);
    while (!list.empty()) {
        const auto us = list.find(kUnitSeparator);
        const std::string_view piece = list.substr(0, us);
        if (!piece.empty()) {
            if (auto entry = read_entry(piece)) entries.push_back(std::move(*entry));
        }
        // The last piece has no separator after it. Going on would add 1 to npos, which wraps to
        // 0, removes nothing and repeats the piece forever.
        if (us == std::string_view::npos) break;
        list.remove_prefix(us + 1);
    }
    TabAnswer out;
    out.tabs = sample_tabs(entries);
    // The reported count wins, as it may exceed the sample; when it is missing or zero, the size
    // of the sample stands in.
    out.count = reported && *reported != 0 ? *reported : out.tabs.size();
    if (out.count == 0) return std::nullopt;
    return out;
}

}  // namespace tarnwick
