/*
 * Gathers rows, protected pids and heaviest tabs for a list of pids in one call. The returned
 * function holds its own tools, so it can outlive the call that made it.
 */
#include "app/dashboard/process_fetch.h"

#include "core/process/process_tree.h"

namespace tarnwick {

namespace {
constexpr std::size_t kHeaviestTabLimit = 3;
}

ProcessFetch systemProcessFetch(ProcessTools tools, Pid selfPid) {
    return [tools = std::move(tools), selfPid](const std::vector<Pid>& pids, const PidSet& kept) {
        ProcessFetchResult out;
        out.protectedPids = ProcessTree::systemProtectedPids(tools, selfPid);
        // Merged before heaviestTabs() runs, so that it receives the kept pids along with the
        // protected ones.
        out.protectedPids.insert(kept.begin(), kept.end());
        out.rows = ProcessTree::fetch(*tools.table, *tools.facts, pids);
        std::vector<Pid> rowPids;
        rowPids.reserve(out.rows.size());
        for (const auto& r : out.rows) rowPids.push_back(r.pid);
        const auto arguments = ProcessTree::arguments(*tools.table, rowPids);
        out.tabs =
            ProcessTree::heaviestTabs(out.rows, arguments, out.protectedPids, kHeaviestTabLimit);
        return out;
    };
}

}  // namespace tarnwick
