#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace tarnwick {

// The members of a runtime group that run one script.
struct ScriptEntry {
    std::string label;
    std::uint64_t mb = 0;
    std::vector<std::int32_t> pids;  // member order
};

// Groups processes by script label, heaviest entry first (equal entries in first-seen order).
std::vector<ScriptEntry> script_entries(const std::vector<const ProcInfo*>& members);

// "server 900 MB, vite dev 300 MB, mcp-server 120 MB": the first `count` entries.
std::string script_summary(const std::vector<ScriptEntry>& entries, std::size_t count);

}  // namespace tarnwick
