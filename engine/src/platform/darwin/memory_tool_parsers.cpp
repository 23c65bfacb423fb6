/*
 * Picks single figures out of the text that macOS memory tools print. Text that does not have the
 * expected form gives nullopt rather than 0, so a caller can tell an unknown figure from a real
 * zero.
 */
#include "platform/darwin/memory_tool_parsers.h"

#include "common/text_scan.h"
#include "platform/darwin/memory_layouts.h"

namespace tarnwick {

std::optional<std::uint8_t> parse_memory_pressure_free_pct(std::string_view output) {
    constexpr std::string_view kPrefix = "System-wide memory free percentage: ";
    for (const auto line : output_lines(output)) {
        if (!line.starts_with(kPrefix)) continue;
        std::string_view rest = line.substr(kPrefix.size());
        // A matching line without a percent sign or a readable number is passed over, and the
        // search goes on.
        if (!rest.ends_with('%')) continue;
        rest.remove_suffix(1);
        if (const auto pct = parse_u8(rest)) return pct;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> parse_vm_stat_compressed_bytes(std::string_view output) {
    const auto lines = output_lines(output);
    if (lines.empty()) return std::nullopt;
    constexpr std::string_view kPageSize = "page size of ";
    const auto at = lines[0].find(kPageSize);
    if (at == std::string_view::npos) return std::nullopt;
    // The page size is the first word after the phrase: "page size of 16384 bytes" gives 16384. It
    // is read from the tool's first line.
    const auto words = split_words(lines[0].substr(at + kPageSize.size()));
    if (words.empty()) return std::nullopt;
    const auto page_bytes = parse_u64(words[0]);
    if (!page_bytes) return std::nullopt;

    for (const auto line : lines) {
        if (!line.starts_with("Pages occupied by compressor:")) continue;
        // The count may end in a full stop, which must go before parsing: "1000." becomes 1000,
        // and with 16384-byte pages that makes 16384000 bytes.
        std::string_view count = trim_space(line.substr(line.find(':') + 1));
        while (count.ends_with('.')) count.remove_suffix(1);
        const auto pages = parse_u64(count);
        if (!pages) return std::nullopt;
        return pages_to_bytes(*pages, *page_bytes);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> parse_vm_stat_compressed_mb(std::string_view output) {
    const auto bytes = parse_vm_stat_compressed_bytes(output);
    if (!bytes) return std::nullopt;
    // Shifting by 20 divides by 1048576 and rounds down, so 16384000 bytes give 15.
    return *bytes >> 20;
}

std::optional<std::uint64_t> parse_sysctl_u64(std::string_view output) {
    // Trimming first removes the newline that ends the tool's output.
    return parse_u64(trim_space(output));
}

std::optional<std::uint8_t> parse_sysctl_u8(std::string_view output) {
    return parse_u8(trim_space(output));
}

}  // namespace tarnwick
