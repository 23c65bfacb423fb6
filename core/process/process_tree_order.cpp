// Orderings of process rows: the indented tree and the heaviest renderer processes.
#include <algorithm>
#include <cmath>

#include "process/process_tree.h"

namespace tarnwick::ProcessTree {
namespace {

// Heavier first, then lower pid. A NaN size (rows can come from anywhere) sorts as the
// lightest so the ordering stays strict.
bool heavierFirst(const ProcessRow& a, const ProcessRow& b) {
    const double ra = std::isnan(a.rssMB) ? -INFINITY : a.rssMB;
    const double rb = std::isnan(b.rssMB) ? -INFINITY : b.rssMB;
    if (ra != rb) return ra > rb;
    return a.pid < b.pid;
}

}  // namespace

std::vector<ProcessRow> heaviestTabs(const std::vector<ProcessRow>& rows,
                                     const ArgumentMap& arguments, const PidSet& skipping,
                                     std::size_t limit) {
    std::vector<ProcessRow> renderers;
    for (const auto& row : rows) {
        if (skipping.contains(row.pid) || row.ended) continue;
        auto args = arguments.find(row.pid);
        if (args == arguments.end()) continue;
        if (args->second.find("--type=renderer") == std::string::npos) continue;
        if (args->second.find("--extension-process") != std::string::npos) continue;
        renderers.push_back(row);
    }
    std::stable_sort(renderers.begin(), renderers.end(), heavierFirst);
    if (renderers.size() > limit) renderers.resize(limit);
    return renderers;
}

std::vector<TreeEntry> ordered(const std::vector<ProcessRow>& rows) {
    std::map<Pid, ProcessRow> byPid;
    for (const auto& row : rows) byPid[row.pid] = row;

    std::map<Pid, std::vector<const ProcessRow*>> children;
    std::vector<const ProcessRow*> roots;
    std::vector<const ProcessRow*> all;
    for (const auto& [pid, row] : byPid) {
        all.push_back(&row);
        if (byPid.contains(row.ppid)) {
            children[row.ppid].push_back(&row);
        } else {
            roots.push_back(&row);
        }
    }
    auto byWeight = [](const ProcessRow* a, const ProcessRow* b) { return heavierFirst(*a, *b); };
    std::sort(roots.begin(), roots.end(), byWeight);
    std::sort(all.begin(), all.end(), byWeight);
    for (auto& [ppid, group] : children) std::sort(group.begin(), group.end(), byWeight);

    std::vector<TreeEntry> result;
    result.reserve(byPid.size());
    PidSet visited;
    // Depth-first pre-order with an explicit stack: a long parent chain cannot exhaust the
    // call stack.
    auto visit = [&](const ProcessRow* start) {
        std::vector<std::pair<const ProcessRow*, int>> stack{{start, 0}};
        while (!stack.empty()) {
            auto [row, depth] = stack.back();
            stack.pop_back();
            if (!visited.insert(row->pid).second) continue;
            result.push_back({*row, depth});
            if (auto it = children.find(row->pid); it != children.end()) {
                for (auto child = it->second.rbegin(); child != it->second.rend(); ++child) {
                    stack.push_back({*child, depth + 1});
                }
            }
        }
    };
    for (const auto* root : roots) visit(root);
    // Rows in a parent cycle are reachable from no root; they come last, starting at depth 0.
    for (const auto* row : all) visit(row);
    return result;
}

}  // namespace tarnwick::ProcessTree
