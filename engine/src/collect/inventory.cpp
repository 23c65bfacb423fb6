#include "collect/inventory.h"

#include <algorithm>

#include "collect/command_line.h"
#include "collect/utf8.h"

namespace tarnwick {

ProcInfo to_proc_info(const ProcessFacts& facts) {
    ProcInfo p;
    p.name = to_valid_utf8(facts.name);
    p.exe = to_valid_utf8(facts.exe);
    std::vector<std::string> args;
    args.reserve(facts.argv.size());
    for (const auto& raw : facts.argv) {
        args.push_back(to_valid_utf8(raw));
        const auto& arg = args.back();
        if (arg == "--type=renderer") p.renderer_arg = true;
        if (arg == "--extension-process") p.extension_arg = true;
    }
    p.cmd = clean_command_line(args);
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
    std::vector<ProcInfo> list;
    probe.read_processes([&](const ProcessFacts& facts) { list.push_back(to_proc_info(facts)); });
    std::stable_sort(list.begin(), list.end(), [](const ProcInfo& a, const ProcInfo& b) { return a.mb > b.mb; });
    return list;
}

}  // namespace tarnwick
