#pragma once

#include <string>
#include <vector>

#include "classify/instance_groups.h"
#include "model.h"

namespace tarnwick {

// "What's using memory": one line for each of the six heaviest groups of 80 MB or more.
std::vector<std::string> breakdown(const std::vector<InstanceGroup>& groups,
                                   const std::vector<BrowserTabs>& tabs);

}  // namespace tarnwick
