/*
 * Turns the text printed by process tools into pids and CPU seconds, keeping no state between
 * calls. Both list parsers go line by line and skip what does not parse, so a bad line costs only
 * its own entry. parse_ps_cpu_times passes a line's second word to parse_ps_cpu_time, which
 * rejects a malformed clock as a whole rather than returning part of it.
 */
#include "platform/darwin/process_tool_parsers.h"

#include <vector>

#include "common/text_scan.h"

namespace tarnwick {

std::unordered_set<std::int32_t> parse_launchctl_pids(std::string_view output) {
    std::unordered_set<std::int32_t> pids;
    const auto lines = output_lines(output);
    // Starting at 1 passes over the header; with empty output the loop body does not run.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto words = split_words(lines[i]);
        if (words.empty()) continue;
        if (const auto pid = parse_i32(words[0])) pids.insert(*pid);
    }
    return pids;
}

std::optional<std::uint64_t> parse_ps_cpu_time(std::string_view word) {
    word = trim_space(word);
    std::uint64_t days = 0;
    std::string_view clock = word;
    if (const auto dash = word.find('-'); dash != std::string_view::npos) {
        const auto d = parse_u64(word.substr(0, dash));
        if (!d) return std::nullopt;
        days = *d;
        clock = word.substr(dash + 1);
    }
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    for (;;) {
        const auto colon = clock.find(':', pos);
        pieces.push_back(clock.substr(
            pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos));
        if (colon == std::string_view::npos) break;
        pos = colon + 1;
    }
    // "1-02:03:04" leaves days = 1 and three pieces, giving 86400 + 7200 + 180 + 4 = 93784
    // seconds.
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    std::string_view sec_text = pieces.back();
    sec_text = sec_text.substr(0, sec_text.find('.'));  // hundredths are dropped
    const auto secs = parse_u64(sec_text);
    const auto mins = parse_u64(pieces[pieces.size() - 2]);
    std::optional<std::uint64_t> hours = 0;
    if (pieces.size() == 3) hours = parse_u64(pieces[0]);
    if (!secs || !mins || !hours || *secs > 59) return std::nullopt;
    // Minutes are bounded only when hours are given: "75:10" is accepted as 4510 seconds, while
    // "1:75:10" is rejected.
    if (pieces.size() == 3 && *mins > 59) return std::nullopt;
    // Absurd values that would overflow count as malformed.
    std::uint64_t total = 0, part = 0;
    if (__builtin_mul_overflow(days, 86400u, &total) ||
        __builtin_mul_overflow(*hours, 3600u, &part) ||
        __builtin_add_overflow(total, part, &total) || __builtin_mul_overflow(*mins, 60u, &part) ||
        __builtin_add_overflow(total, part, &total) ||
        __builtin_add_overflow(total, *secs, &total)) {
        return std::nullopt;
    }
    return total;
}

std::unordered_map<std::int32_t, std::uint64_t> parse_ps_cpu_times(std::string_view output) {
    std::unordered_map<std::int32_t, std::uint64_t> times;
    for (const auto line : output_lines(output)) {
        const auto words = split_words(line);
        if (words.size() < 2) continue;
        const auto pid = parse_i32(words[0]);
        const auto secs = parse_ps_cpu_time(words[1]);
        // When a pid appears twice, the later line wins.
        if (pid && secs) times[*pid] = *secs;
    }
    return times;
}

}  // namespace tarnwick
