/*
 * Finds the unified hierarchy that carries the memory controller and reads a cgroup's pressure and
 * kill count from it. The path from unifiedCgroupPath and the root from unifiedMemoryRoot go
 * together into readCgroupMemory, which reads two small files and hands their text to the two
 * parsers. Each figure stands alone: a file that can't be read or parsed leaves its own field
 * empty and the other untouched.
 */
#include "pellmark/cgroup_memory.h"

#include <fcntl.h>

#include <charconv>
#include <cstdlib>

#include "pellmark/proc_files.h"
#include "pellmark/text_lines.h"

namespace tarnwick::procfs {

namespace {

template <class Visit>
void eachLine(std::string_view text, Visit visit) {
    for (Lines lines(text); const auto line = lines.next();) visit(*line);
}

// Matches whole words only, so "memory" is found in "cpu io memory pids" but not inside a longer
// name; a hit that fails at either end is stepped over and the search goes on.
bool hasWord(std::string_view text, std::string_view word) {
    std::size_t pos = 0;
    while ((pos = text.find(word, pos)) != std::string_view::npos) {
        const bool startOk = pos == 0 || text[pos - 1] == ' ' || text[pos - 1] == '\n';
        const std::size_t after = pos + word.size();
        const bool endOk = after == text.size() || text[after] == ' ' || text[after] == '\n';
        if (startOk && endOk) return true;
        pos = after;
    }
    return false;
}

// Small control files: a few hundred bytes at most.
constexpr std::size_t kControlFileBytes = 4096;

}  // namespace

std::optional<std::string_view> unifiedCgroupPath(std::string_view cgroupText) {
    std::optional<std::string_view> out;
    eachLine(cgroupText, [&](std::string_view line) {
        // Dropping 3 characters of "0::/a" leaves "/a": the slash is part of the path.
        if (!out && line.starts_with("0::/")) out = line.substr(3);
    });
    return out;
}

std::optional<double> parseSomeAvg10(std::string_view text) {
    std::optional<double> out;
    eachLine(text, [&](std::string_view line) {
        if (out || !line.starts_with("some ")) return;
        const auto at = line.find("avg10=");
        if (at == std::string_view::npos) return;
        std::string_view value = line.substr(at + 6);
        value = value.substr(0, value.find(' '));
        // strtod needs a terminating NUL, which a view into a larger text doesn't have.
        const std::string copy(value);
        char* end = nullptr;
        const double v = std::strtod(copy.c_str(), &end);
        // The whole value must be used up, so "12x" is refused, and a NaN fails both range
        // comparisons.
        if (!copy.empty() && end == copy.c_str() + copy.size() && v >= 0 && v <= 100) out = v;
    });
    return out;
}

std::optional<std::uint64_t> parseEventsOomKill(std::string_view text) {
    std::optional<std::uint64_t> out;
    eachLine(text, [&](std::string_view line) {
        // The space in the prefix keeps longer keys that merely begin with "oom_kill" from
        // matching.
        if (out || !line.starts_with("oom_kill ")) return;
        std::uint64_t v = 0;
        const std::string_view rest = line.substr(9);
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
        if (error == std::errc{} && end != rest.data()) out = v;
    });
    return out;
}

std::optional<std::string> unifiedMemoryRoot(const std::string& sysFsCgroup) {
    FileBuffer buffer;
    for (const std::string& root : {sysFsCgroup, sysFsCgroup + "/unified"}) {
        if (buffer.readAt(AT_FDCWD, (root + "/cgroup.controllers").c_str(), kControlFileBytes) &&
            hasWord(buffer.text(), "memory")) {
            return root;
        }
    }
    return std::nullopt;
}

CgroupMemory readCgroupMemory(const std::string& root, std::string_view path) {
    CgroupMemory out;
    // A path from /proc is absolute within the hierarchy; ".." never appears in one, but a
    // fixture or a hostile mount must not lead the read elsewhere.
    if (!path.starts_with('/') || path.find("/..") != std::string_view::npos) return out;
    FileBuffer buffer;
    // The root cgroup's path "/" already ends in a slash; any other path gets one before the file
    // name.
    const std::string folder = root + std::string(path) + (path.ends_with('/') ? "" : "/");
    if (buffer.readAt(AT_FDCWD, (folder + "memory.pressure").c_str(), kControlFileBytes))
        out.someAvg10 = parseSomeAvg10(buffer.text());
    if (buffer.readAt(AT_FDCWD, (folder + "memory.events").c_str(), kControlFileBytes))
        out.oomKills = parseEventsOomKill(buffer.text());
    return out;
}

}  // namespace tarnwick::procfs
