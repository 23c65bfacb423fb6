#include "output/daemon.h"

#include <chrono>
#include <thread>

namespace tarnwick {

// Placeholder until the daemon lands: sleeps for ever.
void run_daemon(const DaemonOptions&, const SnapshotSource&, const Thresholds&, const EngineEnv&) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace tarnwick
