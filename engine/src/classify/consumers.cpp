/*
 * Turns a classification into the sorted consumer list. Groups are filtered by size and converted
 * one by one, then the session consumers made earlier are appended without that filter. Since
 * groups go in first and the sort is stable, a group comes before a session of equal size.
 */
#include "classify/consumers.h"

#include <algorithm>

#include "classify/predicates.h"
#include "classify/script_entries.h"

namespace tarnwick {

namespace {

constexpr std::uint64_t k_min_consumer_mb = 50;

// The marker decides first and the key is asked only for unmarked groups, so a browser in a kept
// profile is "kept_profile", not "browser".
std::string kind_of(const InstanceGroup& g) {
    switch (g.marker) {
        case ProfileMarker::OneOff:
            return "one_off_profile";
        case ProfileMarker::Kept:
            return "kept_profile";
        case ProfileMarker::Agent:
            return "agent_profile";
        case ProfileMarker::None:
            break;
    }
    if (is_browser(g.key)) return "browser";
    if (is_agent(g.key)) return "agent";
    return "app";
}

Consumer group_consumer(const InstanceGroup& g, std::uint64_t mb) {
    Consumer c;
    c.name = g.display;
    if (g.marker != ProfileMarker::None) c.profile = g.profile;
    c.kind = kind_of(g);
    c.mb = mb;
    c.pids.reserve(g.members.size());
    for (const ProcInfo* p : g.members) c.pids.push_back(p->pid);
    // A runtime's name does not say what runs in it, so the detail is drawn from its scripts.
    if (is_runtime(g.key)) c.detail = script_summary(script_entries(g.members), 3);
    return c;
}

}  // namespace

std::vector<Consumer> consumers(const Classification& c) {
    std::vector<Consumer> out;
    for (const auto& g : c.groups) {
        const auto mb = g.mb();
        if (mb >= k_min_consumer_mb) out.push_back(group_consumer(g, mb));
    }
    out.insert(out.end(), c.sessions.consumers.begin(), c.sessions.consumers.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const Consumer& a, const Consumer& b) { return a.mb > b.mb; });
    return out;
}

std::vector<Consumer> consumers(const Snapshot& s, const EngineEnv& env) {
    return consumers(classify(s, env));
}

}  // namespace tarnwick
