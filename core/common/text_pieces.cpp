/*
 * Splits, trims and parses short texts without consulting the locale. The splitting, trimming and
 * path functions return views into the caller's text, which must outlive them, while toLowerAscii
 * returns a copy. splitLines builds on splitKeepingEmpty, and both integer parsers share one
 * template.
 */
#include "common/text_pieces.h"

#include <charconv>
#include <limits>

namespace tarnwick {

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // The rest is pushed even when empty, so the result has at least one piece: "" gives one
        // empty piece and "a," gives "a" and "".
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string_view> splitLines(std::string_view text) {
    auto lines = splitKeepingEmpty(text, '\n');
    for (auto& line : lines) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return lines;
}

std::string_view trim(std::string_view text, std::string_view characters) {
    size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

namespace {

template <class Int>
std::optional<Int> parseSigned(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only one sign has been removed, so "+-5" and a lone "-" are refused here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    // Parse the magnitude one step wider so that the most negative value fits too.
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The error code catches a magnitude beyond 64 bits; the end check catches trailing text, as
    // in "12x".
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    if (negative) {
        if (magnitude > kMax + 1) return std::nullopt;
        // For 32 bits, "-2147483648" has the magnitude kMax + 1, which has no positive counterpart
        // to negate, so the minimum is returned directly.
        if (magnitude == kMax + 1) return std::numeric_limits<Int>::min();
        return static_cast<Int>(-static_cast<Int>(magnitude));
    }
    if (magnitude > kMax) return std::nullopt;
    return static_cast<Int>(magnitude);
}

}  // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
    return parseSigned<std::int32_t>(text);
}
std::optional<std::int64_t> parseInt64(std::string_view text) {
    return parseSigned<std::int64_t>(text);
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes outside A to Z stay as they are, so multi-byte UTF-8 sequences survive.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view lastPathComponent(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tarnwick
