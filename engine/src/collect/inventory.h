#pragma once

#include <vector>

#include "model.h"
#include "platform/platform.h"

namespace tarnwick {

// One process's inventory entry: valid UTF-8 name, cleaned command line, MiB figure and the
// facts the classification reads from the full argument vector.
ProcInfo to_proc_info(const ProbedProcess& facts);

// Every process the probe lists, heaviest first; equal sizes keep the listing order.
std::vector<ProcInfo> take_inventory(SystemProbe& probe);

}  // namespace tarnwick
