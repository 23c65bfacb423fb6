/*
 * Adds up a process's anonymous resident memory and its swapped-out memory from the text of its
 * status file, in bytes.
 */
#include "pellmark/proc_status.h"

#include <charconv>

namespace tarnwick::procfs {
namespace {

// The number of kB in a status line's value ("    1234 kB"); nullopt when it is not one.
std::optional<std::uint64_t> kilobytes(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    // Only digits followed by exactly " kB" pass, so a missing unit or trailing text gives
    // nullopt.
    if (error != std::errc{} || end == value.data()) return std::nullopt;
    if (std::string_view(end, static_cast<std::size_t>(value.data() + value.size() - end)) !=
        " kB") {
        return std::nullopt;
    }
    return n;
}

}  // namespace

// RssAnon is required, and without a readable one there is no result; a missing or unreadable
// VmSwap counts as 0. With RssAnon at 1000 kB and VmSwap at 24 kB the result is 1024 * 1024 =
// 1048576 bytes. Should a key repeat, its last line counts.
std::optional<std::uint64_t> footprintFromStatus(std::string_view statusText) {
    std::optional<std::uint64_t> anonKB;
    std::uint64_t swapKB = 0;
    std::size_t pos = 0;
    while (pos < statusText.size()) {
        auto eol = statusText.find('\n', pos);
        // A last line without a line feed still counts; pos then passes the end and the loop
        // stops.
        if (eol == std::string_view::npos) eol = statusText.size();
        const auto line = statusText.substr(pos, eol - pos);
        pos = eol + 1;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = line.substr(0, colon);
        const auto value = line.substr(colon + 1);
        if (key == "RssAnon") {
            anonKB = kilobytes(value);
        } else if (key == "VmSwap") {
            swapKB = kilobytes(value).value_or(0);
        }
    }
    if (!anonKB) return std::nullopt;
    return (*anonKB + swapKB) * 1024;
}

}  // namespace tarnwick::procfs
