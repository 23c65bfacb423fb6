/*
 * Splits command output into lines and words and reads strict decimal numbers from it. The pieces
 * are views into the given text, which must outlive them. The three number parsers share one
 * template that reads an unsigned 64-bit magnitude first and then checks it against the target
 * type's range.
 */
#include "common/text_scan.h"

#include <charconv>
#include <limits>
#include <type_traits>

#include "common/text.h"

namespace tarnwick {

namespace {

template <class T>
std::optional<T> parse_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || (std::is_signed_v<T> && text[0] == '-'))) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // A sign with nothing after it fails here.
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Stopping early counts as failure, so "12a" is refused; a second sign, as in "+-5", fails
    // too.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    using Limits = std::numeric_limits<T>;
    if (negative) {
        // Adding 1 before negating keeps the smallest value from overflowing: for 32 bits,
        // -2147483648 becomes -2147483647, then 2147483647, and finally 2147483648.
        const auto most =
            static_cast<std::uint64_t>(-(static_cast<std::int64_t>(Limits::min()) + 1)) + 1;
        if (magnitude > most) return std::nullopt;
        return static_cast<T>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
    return static_cast<T>(magnitude);
}

}  // namespace

// Empty lines in between are kept: "a\r\n\nb" gives "a", "" and "b", while empty text gives no
// lines.
std::vector<std::string_view> output_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string_view trim_space(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_ascii_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_ascii_space(text[i])) ++i;
        // Trailing white space leaves start at the end of the text, and no empty word is added.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    return parse_decimal<std::uint64_t>(text);
}
std::optional<std::uint8_t> parse_u8(std::string_view text) {
    return parse_decimal<std::uint8_t>(text);
}
std::optional<std::int32_t> parse_i32(std::string_view text) {
    return parse_decimal<std::int32_t>(text);
}

}  // namespace tarnwick
