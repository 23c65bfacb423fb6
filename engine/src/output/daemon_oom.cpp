/*
 * Turns a rise in the out-of-memory kill counter between two snapshots into at most one critical
 * notification. Each check keeps the snapshot's readings for the next one; on a rise it gathers
 * the ended processes, adds up those sharing a name, and words the title and body from the result.
 */
#include "output/daemon_oom.h"

#include <algorithm>
#include <cmath>

#include "common/size_text.h"
#include "output/daemon_notification.h"

namespace tarnwick {

namespace {

struct Ended {
    std::string name;
    std::uint64_t mb = 0;
};

// Needs at least one entry, which check ensures by returning early. Three entries led by cc1plus
// give "cc1plus and 2 others".
std::string names_of(const std::vector<Ended>& ended) {
    if (ended.size() == 1) return ended[0].name;
    if (ended.size() == 2) return ended[0].name + " and " + ended[1].name;
    return ended[0].name + " and " + std::to_string(ended.size() - 1) + " others";
}

// Several processes of one name make one entry; biggest first.
std::vector<Ended> merged(const std::vector<Ended>& each) {
    std::vector<Ended> out;
    for (const auto& e : each) {
        auto it =
            std::find_if(out.begin(), out.end(), [&](const Ended& o) { return o.name == e.name; });
        if (it == out.end()) {
            out.push_back(e);
        } else {
            it->mb += e.mb;
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Ended& a, const Ended& b) { return a.mb > b.mb; });
    return out;
}

}  // namespace

DaemonOomWatch::DaemonOomWatch(std::string kernel_log) : kernel_(std::move(kernel_log)) {}

std::optional<Notification> DaemonOomWatch::check(const Snapshot& s) {
    Seen now;
    now.oom_kills = s.oom_kills;
    now.free_pct = s.pressure_free_pct;
    now.swap_pct = s.swap_pct;
    for (const auto& p : s.processes) now.processes.emplace(p.pid, std::make_pair(p.name, p.mb));
    // Replaced ahead of every return below, so the next call compares with this snapshot even when
    // nothing is reported.
    const std::optional<Seen> before = std::move(last_);
    last_ = std::move(now);
    // The first call only sets the baseline, and a counter missing on either side gives nothing to
    // compare.
    if (!before || !before->oom_kills || !s.oom_kills || *s.oom_kills <= *before->oom_kills)
        return std::nullopt;

    std::vector<Ended> each;
    bool certain = false;
    for (const auto& kill : kernel_.readNew()) {
        const auto known = before->processes.find(kill.pid);
        // The last snapshot's name for the pid is preferred to the log's. The shift turns bytes
        // into whole MiB: 3221225472 becomes 3072, anything under 1 MiB becomes 0.
        each.push_back({known != before->processes.end() ? known->second.first : kill.name,
                        kill.heldBytes() >> 20});
        certain = true;
    }
    if (each.empty()) {
        for (const auto& [pid, process] : before->processes) {
            if (!last_->processes.contains(pid)) each.push_back({process.first, process.second});
        }
    }
    const auto ended = merged(each);
    if (ended.empty()) return std::nullopt;
    // Of the processes that merely went away, only the biggest is likely to have been ended.
    const std::vector<Ended> named = certain ? ended : std::vector<Ended>{ended.front()};

    std::uint64_t held = 0;
    for (const auto& e : named) held += e.mb;
    // The figures come from the earlier snapshot, since this one was taken after the kill may have
    // freed memory.
    const std::string swap = std::to_string(std::lround(before->swap_pct));
    const std::string state = before->free_pct
                                  ? "Memory had run out: " + std::to_string(*before->free_pct) +
                                        "% free, swap " + swap + "% full."
                                  : "Memory had run out: swap " + swap + "% full.";
    const std::string body = held > 0 ? "It held " + size_text(held) + ". " + state : state;
    return critical_notification(
        (certain ? "Linux ended " : "Linux probably ended ") + names_of(named), body);
}

}  // namespace tarnwick
