// The parsers of ps and launchctl output.
#include "common/text_pieces.h"
#include "process/process_tree.h"
#include "process/ps_text.h"

namespace tarnwick::ProcessTree {
namespace {

using namespace ps_text;

// Lines of exactly two tokens whose first is a pid; the second goes through `value`.
template <class Value, class Convert>
std::map<Pid, Value> parsePairs(std::string_view text, Convert value) {
    std::map<Pid, Value> out;
    for (auto line : lines(text)) {
        std::size_t pos = 0;
        auto first = nextToken(line, pos);
        auto second = nextToken(line, pos);
        auto third = nextToken(line, pos);
        if (first.empty() || second.empty() || !third.empty()) continue;
        auto pid = parseInt32(first);
        auto v = value(second);
        if (!pid || !v) continue;
        out[*pid] = *v;
    }
    return out;
}

// The token that ends at `pos` is followed by one white-space character; the rest of the line
// after it, or nullopt when nothing follows.
std::optional<std::string_view> restAfterSeparator(std::string_view line, std::size_t pos) {
    if (pos >= line.size()) return std::nullopt;
    auto rest = line.substr(pos + 1);
    if (rest.empty()) return std::nullopt;
    return rest;
}

// Splits at tabs into at most `maxPieces` non-empty pieces; the last piece keeps any further
// tabs.
std::vector<std::string_view> splitTabs(std::string_view line, std::size_t maxPieces) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < line.size() && pieces.size() + 1 < maxPieces) {
        if (line[i] == '\t') {
            if (i > start) pieces.push_back(line.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    if (start < line.size()) pieces.push_back(line.substr(start));
    return pieces;
}

}  // namespace

ParentMap parseParents(std::string_view text) {
    return parsePairs<Pid>(text, [](std::string_view t) { return parseInt32(t); });
}

StateMap parseStates(std::string_view text) {
    return parsePairs<std::string>(
        text, [](std::string_view t) { return std::optional<std::string>(t); });
}

LaunchdJobMap parseLaunchdJobs(std::string_view text) {
    LaunchdJobMap jobs;
    auto all = lines(text);
    // The first line is the column header.
    for (std::size_t i = 1; i < all.size(); ++i) {
        auto fields = splitTabs(all[i], 3);
        if (fields.size() != 3) continue;
        auto pid = parseInt32(trim(fields[0], " \t"));
        if (!pid) continue;
        jobs[*pid] = std::string(fields[2]);
    }
    return jobs;
}

std::vector<ProcessRow> parse(std::string_view text) {
    std::vector<ProcessRow> rows;
    for (auto line : lines(text)) {
        std::size_t pos = 0;
        std::string_view tokens[5];
        bool complete = true;
        for (auto& token : tokens) {
            token = nextToken(line, pos);
            if (token.empty()) {
                complete = false;
                break;
            }
        }
        if (!complete) continue;
        auto command = restAfterSeparator(line, pos);
        if (!command) continue;
        auto pid = parseInt32(tokens[0]);
        auto ppid = parseInt32(tokens[1]);
        auto rssKB = parseDecimal(tokens[2]);
        auto cpu = parseDecimal(tokens[3]);
        if (!pid || !ppid || !rssKB || !cpu) continue;
        rows.push_back(ProcessRow{*pid, *ppid, *rssKB / 1024.0, *cpu, std::string(tokens[4]),
                                  std::string(*command), std::string(lastPathComponent(*command))});
    }
    return rows;
}

ArgumentMap parseArguments(std::string_view text) {
    ArgumentMap out;
    for (auto line : lines(text)) {
        std::size_t pos = 0;
        auto first = nextToken(line, pos);
        auto pid = parseInt32(first);
        if (!pid) continue;
        auto rest = restAfterSeparator(line, pos);
        if (!rest) continue;
        out[*pid] = std::string(*rest);
    }
    return out;
}

}  // namespace tarnwick::ProcessTree
