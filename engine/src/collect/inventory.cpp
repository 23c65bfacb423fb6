#include "collect/inventory.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "collect/command_line.h"
#include "common/utf8.h"

namespace tarnwick {

ProcInfo to_proc_info(const ProbedProcess& facts) {
    ProcInfo p;
    p.name = replacingInvalidUtf8(facts.name);
    p.exe = replacingInvalidUtf8(facts.exe);
    for (const auto& arg : facts.argv) {
        // ASCII flags: the raw bytes match exactly when the decoded argument would.
        if (arg == "--type=renderer") p.renderer_arg = true;
        if (arg == "--extension-process") p.extension_arg = true;
    }
    p.cmd = clean_command_line(facts.argv);
    p.mb = facts.memory_bytes >> 20;
    p.run_secs = facts.run_secs;
    p.cpu_secs = facts.cpu_secs;
    p.pid = facts.pid;
    p.ppid = facts.ppid;
    p.in_launchd = facts.in_launchd;
    p.adopted = facts.adopted;
    return p;
}

std::vector<ProcInfo> take_inventory(SystemProbe& probe) {
    // A deque grows without copying or doubling, and sorting an index instead of the entries
    // needs no second copy of them: the engine's peak memory stays close to one list.
    std::deque<ProcInfo> listed;
    probe.read_processes(
        [&](const ProbedProcess& facts) { listed.push_back(to_proc_info(facts)); });

    // Heaviest first; equal sizes in listing order, which makes the order stable.
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    order.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) order.emplace_back(listed[i].mb, i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });

    std::vector<ProcInfo> list;
    list.reserve(listed.size());
    for (const auto& entry : order) list.push_back(std::move(listed[entry.second]));
    return list;
}

}  // namespace tarnwick
