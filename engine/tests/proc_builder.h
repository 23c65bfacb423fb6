/*
 * Builds the input of the planning tests: setters on a Proc chain, the result converts to a
 * ProcInfo, and snapshot_of() wraps a list of them in a Snapshot with a fixed RAM size.
 * quiet_env() supplies the matching environment, with a fixed sessions folder and own pid.
 */
#pragma once

// Hand-built processes and snapshots for the classification and planning tables.

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace tarnwick::testing {

struct Proc {
    ProcInfo p;

    Proc(std::int32_t pid, std::string name, std::uint64_t mb = 0) {
        p.pid = pid;
        p.name = std::move(name);
        p.mb = mb;
    }
    Proc& cmd(std::string c) {
        p.cmd = std::move(c);
        return *this;
    }
    Proc& exe(std::string e) {
        p.exe = std::move(e);
        return *this;
    }
    Proc& ppid(std::int32_t pp) {
        p.ppid = pp;
        return *this;
    }
    Proc& adopted() {
        p.adopted = true;
        return *this;
    }
    Proc& service() {
        p.in_launchd = true;
        return *this;
    }
    Proc& renderer() {
        p.renderer_arg = true;
        return *this;
    }
    Proc& extension() {
        p.extension_arg = true;
        return *this;
    }
    Proc& run(std::uint64_t secs) {
        p.run_secs = secs;
        return *this;
    }
    Proc& cpu(std::uint64_t secs) {
        p.cpu_secs = secs;
        return *this;
    }
    // Being implicit, it lets a braced list of Proc chains fill a std::vector<ProcInfo>; p is
    // copied, so the builder may be a temporary.
    operator ProcInfo() const { return p; }
};

inline Snapshot snapshot_of(std::vector<ProcInfo> procs, std::vector<BrowserTabs> tabs = {}) {
    Snapshot s;
    s.processes = std::move(procs);
    // Reads s.processes because procs has been moved from; the names keep the order of the
    // processes.
    for (const auto& p : s.processes) s.process_names.push_back(p.name);
    s.browser_tabs = std::move(tabs);
    s.ram_total_mb = 16384;
    return s;
}

// An environment with no sessions folder and no kept profiles.
inline EngineEnv quiet_env(std::vector<std::string> kept = {}) {
    EngineEnv env;
    env.keep_profiles = std::move(kept);
    env.sessions_folder = "/nonexistent/pellmark-test-sessions";
    env.self_pid = 999999;
    return env;
}

}  // namespace tarnwick::testing
