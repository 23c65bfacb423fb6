#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/actions/process_location.h"
#include "core/platform/pid.h"

namespace tarnwick {

// Performs the locate button's choice: brings an application forward or reveals a file in the
// file manager; beeps when there is nothing to show.
class Locator {
public:
    virtual ~Locator() = default;
    // Locates the most telling process of `pids`.
    virtual void open(const std::vector<Pid>& pids) = 0;
};

// The locator of this desktop, for an application whose own pid is `selfPid`.
std::shared_ptr<Locator> makeDesktopLocator(std::shared_ptr<const ProcessFacts> facts, Pid selfPid);

}  // namespace tarnwick
