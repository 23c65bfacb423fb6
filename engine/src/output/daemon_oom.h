#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model.h"
#include "pellmark/kernel_log.h"
#include "platform/notifier.h"

namespace tarnwick {

// The daemon's watch on out-of-memory kills: when the kernel's counter rose between two checks,
// the kernel's log (read from where it stopped, only then) names what was ended, else the
// processes of the last check that are gone are named as only probably ended. Texts as the
// application's: "Linux ended cc1plus", "It held 1.2 GB. Memory had run out: 3% free, swap 97%
// full."
class DaemonOomWatch {
public:
    explicit DaemonOomWatch(std::string kernel_log = "/dev/kmsg");
    // Follows `s`; the notification for what was ended since the last call, if anything was.
    std::optional<Notification> check(const Snapshot& s);

private:
    struct Seen {
        std::optional<std::uint64_t> oom_kills;
        std::optional<std::uint8_t> free_pct;
        double swap_pct = 0;
        std::map<std::int32_t, std::pair<std::string, std::uint64_t>> processes;  // name, MB
    };
    procfs::KernelLogCursor kernel_;
    std::optional<Seen> last_;
};

}  // namespace tarnwick
