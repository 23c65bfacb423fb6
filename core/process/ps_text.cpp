/*
 * Splits ps output into lines, tokens and numbers, and formats elapsed time and CPU share in the
 * form ps prints. Lines and tokens are views into the caller's text, so that text must outlive
 * them. A parser calls nextToken repeatedly with one position variable and takes an empty token as
 * the end of the line.
 */
#include "process/ps_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tarnwick::ps_text {

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        // Blank lines add nothing, and a last line without a newline still counts: "a\n\nb" gives
        // "a" and "b".
        if (eol > pos) out.push_back(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return out;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view nextToken(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && isSpace(line[pos])) ++pos;
    std::size_t start = pos;
    while (pos < line.size() && !isSpace(line[pos])) ++pos;
    return line.substr(start, pos - start);
}

std::optional<double> parseDecimal(std::string_view token) {
    // std::from_chars accepts a minus sign but no plus sign, so one plus is removed first.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value,
                                     std::chars_format::general);
    // from_chars stops quietly at the first foreign character, as in "12x", and reads "inf" and
    // "nan" as numbers; the end and finiteness checks reject both.
    if (ec != std::errc{} || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string elapsedText(std::uint64_t seconds) {
    const std::uint64_t ss = seconds % 60;
    const std::uint64_t mm = seconds / 60 % 60;
    const std::uint64_t hh = seconds / 3600 % 24;
    const std::uint64_t dd = seconds / 86400;
    const auto u = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    char text[64];
    // For example, 90061 seconds gives 1 day, 1 hour, 1 minute and 1 second, printed as
    // "1-01:01:01".
    if (dd > 0) {
        std::snprintf(text, sizeof text, "%llu-%02llu:%02llu:%02llu", u(dd), u(hh), u(mm), u(ss));
    } else if (hh > 0) {
        std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", u(hh), u(mm), u(ss));
    } else {
        std::snprintf(text, sizeof text, "%02llu:%02llu", u(mm), u(ss));
    }
    return text;
}

double cpuPercent(std::uint64_t cpuTicks, std::uint64_t elapsedSeconds,
                  std::uint64_t ticksPerSecond) {
    if (elapsedSeconds == 0 || ticksPerSecond == 0) return 0;
    // Integer division cuts instead of rounding: 250 ticks at 100 per second over 3 seconds give
    // 2500, then 833, so 83.3 percent.
    const std::uint64_t perMille = cpuTicks * 1000 / ticksPerSecond / elapsedSeconds;
    return static_cast<double>(perMille) / 10.0;
}

}  // namespace tarnwick::ps_text
