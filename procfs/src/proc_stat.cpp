/*
 * Parses the one-line text of a process's stat file into a ProcStat. The name in parentheses is
 * cut out first, because it may itself hold spaces and parentheses; what follows is split at
 * spaces and read by field number. A malformed required field rejects the whole text.
 */
#include "pellmark/proc_stat.h"

#include <charconv>

namespace tarnwick::procfs {
namespace {

// The number must fill the text: "12" parses, while "12x", " 12" and an empty text give nullopt.
template <class Number>
std::optional<Number> decimal(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<ProcStat> parseStat(std::string_view text) {
    const auto open = text.find('(');
    // The last closing parenthesis ends the name, so "7 (a) b) S ..." yields the name "a) b".
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    // "pid (": the pid, one space, the opening parenthesis.
    const auto pid = decimal<std::int32_t>(text.substr(0, open == 0 ? 0 : open - 1));
    // An opening parenthesis at position 0 leaves an empty pid text, which fails first, so
    // text[open - 1] is never read out of range.
    if (!pid || text[open - 1] != ' ') return std::nullopt;
    ProcStat stat;
    stat.pid = *pid;
    stat.comm = std::string(text.substr(open + 1, close - open - 1));

    // Fields from 3 (the state) on, as numbered in proc(5).
    std::string_view fields[25];
    int n = 3;
    const std::string_view rest = text.substr(close + 1);
    std::size_t i = 0;
    // Stops after field 24, the last slot of the array; any later fields are ignored.
    while (n <= 24 && i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < rest.size() && rest[i] != ' ' && rest[i] != '\n') ++i;
        if (start == i) break;
        fields[n++] = rest.substr(start, i - start);
    }
    if (n <= 24) return std::nullopt;

    if (fields[3].size() != 1) return std::nullopt;
    const auto ppid = decimal<std::int32_t>(fields[4]);
    const auto utime = decimal<std::uint64_t>(fields[14]);
    const auto stime = decimal<std::uint64_t>(fields[15]);
    const auto start = decimal<std::uint64_t>(fields[22]);
    if (!ppid || !utime || !stime || !start) return std::nullopt;
    stat.state = fields[3].front();
    stat.ppid = *ppid;
    stat.cpuTicks = *utime + *stime;
    stat.startTicks = *start;
    // A negative count does not parse as unsigned and becomes 0 instead of rejecting the process.
    stat.rssPages = decimal<std::uint64_t>(fields[24]).value_or(0);  // printed signed
    return stat;
}

}  // namespace tarnwick::procfs
