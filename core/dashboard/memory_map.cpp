/*
 * Turns an engine snapshot into the consumer table's rows and the memory bar's pieces.
 * visibleConsumers folds the agent sessions into one group, sorts by size and shortens the list.
 * `segments` starts from that short list without pins, so bar and table share names, ids and
 * order, then adds pieces for the remaining apps, the compressor, free RAM and swap. Everything is
 * computed afresh from the arguments on each call.
 */
#include "dashboard/memory_map.h"

#include <algorithm>
#include <cmath>

#include "dashboard/action_wording.h"
#include "dashboard/removing_all.h"
#include "policy/friendly_name.h"

namespace tarnwick::MemoryMap {

namespace {

constexpr const char* kSessionsGroupId = "agent_sessions";

// Sizes are compared with NaN as the smallest value, so that even a hand-made consumer list
// sorts under a strict weak order.
double sortableMB(double mb) { return std::isnan(mb) ? -HUGE_VAL : mb; }

ConsumerGroup singleGroup(const EngineConsumer& consumer) {
    return {consumer.id(), displayName(consumer), consumer.mb,
            consumer.pids, consumer.kind,         {consumer}};
}

ConsumerGroup sessionsGroup(const std::vector<EngineConsumer>& sessions) {
    ConsumerGroup group{kSessionsGroupId,           "Claude Code", 0, {},
                        ConsumerKind::agentSession, sessions};
    // The set drops pids that two sessions share and leaves the list in ascending order; the sizes
    // are simply added up.
    std::set<std::int32_t> pids;
    for (const auto& session : sessions) {
        group.mb += session.mb;
        pids.insert(session.pids.begin(), session.pids.end());
    }
    group.pids.assign(pids.begin(), pids.end());
    return group;
}

}  // namespace

std::string displayName(const EngineConsumer& consumer) {
    if (consumer.profile)
        return removingAll(consumer.name, " Browser") + " \u00B7 " + *consumer.profile;
    return FriendlyName::forProcessGroup(consumer.name);
}

std::vector<ConsumerGroup> visibleConsumers(const std::vector<EngineConsumer>& consumers,
                                            bool showAll, const std::set<std::string>& pinned) {
    std::vector<ConsumerGroup> groups;
    std::vector<EngineConsumer> sessions;
    for (const auto& consumer : consumers) {
        if (consumer.kind == ConsumerKind::agentSession) {
            sessions.push_back(consumer);
        } else {
            groups.push_back(singleGroup(consumer));
        }
    }
    // Added last, wherever the sessions stood in the snapshot; the sort below gives the group its
    // rank.
    if (!sessions.empty()) groups.push_back(sessionsGroup(sessions));

    // Stable, so groups equal in both size and name keep the order they were added in and rows do
    // not swap places at random.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ConsumerGroup& a, const ConsumerGroup& b) {
                         const double ma = sortableMB(a.mb), mb = sortableMB(b.mb);
                         if (ma != mb) return ma > mb;
                         return a.displayName < b.displayName;
                     });
    if (showAll) return groups;

    std::vector<ConsumerGroup> shortList;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // `i` is the rank by size: of twelve groups with a browser in eleventh place and nothing
        // pinned, the first nine and that browser remain. The group is tested before the move
        // below takes its contents.
        if (i < kShortListLength || isBrowserKind(groups[i].kind) ||
            pinned.contains(groups[i].id)) {
            shortList.push_back(std::move(groups[i]));
        }
    }
    return shortList;
}

bool takesRampColor(ConsumerKind kind) {
    // Has to exclude the same kinds that groupColor gives a fixed colour, because `segments`
    // counts ramp pieces with this and passes the count on as `plainBefore`.
    return kind != ConsumerKind::oneOffProfile && kind != ConsumerKind::browser;
}

DashboardColor groupColor(ConsumerKind kind, std::size_t plainBefore) {
    if (kind == ConsumerKind::oneOffProfile) return Palette::close;
    if (kind == ConsumerKind::browser) return Palette::caution;
    // With nine or more ramp pieces before it, a piece is held at index 8, opacity 0.16, instead
    // of reading past the array.
    return DashboardColor::label(opacityRamp[std::min(plainBefore, opacityRamp.size() - 1)]);
}

std::vector<Segment> segments(const EngineSnapshot& snapshot) {
    // Capped at the used RAM so that the compressor's piece never outgrows it; an unknown
    // compressed size counts as 0.
    const double compressed = std::min(snapshot.ram_used_mb, snapshot.compressed_mb.value_or(0));
    const double appMemory = std::max(0.0, snapshot.ram_used_mb - compressed);
    // A named empty list lets the reference below bind to either side without copying the
    // snapshot's consumers.
    static const std::vector<EngineConsumer> kNone;
    const auto& consumers = snapshot.consumers ? *snapshot.consumers : kNone;
    const auto groups = visibleConsumers(consumers, false, {});

    std::set<std::string> visibleIds;
    double total = 0;
    for (const auto& group : groups) {
        // Member ids rather than the group's: looking up the merged group's id would miss its
        // sessions, and their pids would turn up again under "other".
        for (const auto& member : group.consumers) visibleIds.insert(member.id());
        total += group.mb;
    }
    // Shrinks but never stretches. Consumers adding up to 12000 MB against 9000 MB of app memory
    // give 0.75, so a 4000 MB group is drawn as 3000; a smaller sum keeps 1 and leaves the gap to
    // "other".
    const double scale = total > 0 && appMemory < total ? appMemory / total : 1;

    std::vector<Segment> out;
    double drawn = 0;
    std::size_t plainPieces = 0;
    for (const auto& group : groups) {
        // Sums of absurd sizes can overflow; a piece whose width is no finite number gets none.
        const double width = group.mb * scale;
        Segment piece{group.id,
                      group.displayName,
                      std::isfinite(width) ? width : 0,
                      Segment::Role::consumer,
                      group.kind,
                      {group.pids.begin(), group.pids.end()},
                      {}};
        piece.color = groupColor(group.kind, plainPieces);
        if (takesRampColor(group.kind)) ++plainPieces;
        drawn += piece.mb;
        out.push_back(std::move(piece));
    }

    // What the drawn pieces leave of the app memory; a remainder that rounding takes below zero
    // counts as none.
    const double rest = std::max(0.0, appMemory - drawn);
    if (rest > 0) {
        Segment other{"other", "Everything else", rest, Segment::Role::other, {}, {}, kOtherColor};
        for (const auto& consumer : consumers) {
            if (!visibleIds.contains(consumer.id()))
                other.pids.insert(consumer.pids.begin(), consumer.pids.end());
        }
        out.push_back(std::move(other));
    }
    if (compressed > 0) {
        out.push_back({"compressor",
                       "Compressor",
                       compressed,
                       Segment::Role::compressor,
                       {},
                       {},
                       DashboardColor::clear()});
    }
    // While used RAM is within the total, the pieces up to here add up to the physical RAM, and
    // swap comes on top of it.
    const double free = std::max(0.0, snapshot.ram_total_mb - snapshot.ram_used_mb);
    if (free > 0)
        out.push_back({"free", "Free", free, Segment::Role::free, {}, {}, DashboardColor::clear()});
    if (snapshot.swap_used_mb > 0) {
        out.push_back({"swap",
                       "On disk",
                       snapshot.swap_used_mb,
                       Segment::Role::swap,
                       {},
                       {},
                       DashboardColor::clear()});
    }
    return out;
}

std::string tag(const ConsumerGroup& group) {
    const auto sessions = group.sessions();
    // Sessions and the kinds named below win over the detail text, which speaks for the remaining
    // kinds. A detail "(python)" loses its brackets, and without a detail the process count stands
    // in.
    if (!sessions.empty()) return std::to_string(sessions.size()) + " sessions";
    if (group.kind == ConsumerKind::oneOffProfile) return "leftover automation browser";
    if (group.kind == ConsumerKind::keptProfile) return "agent browser, kept";
    if (group.kind == ConsumerKind::agentProfile) return "agent browser, in use";
    if (group.kind == ConsumerKind::browser) return "your browser";
    if (group.kind == ConsumerKind::agent) return "AI coding tool";
    if (!group.consumers.empty() && group.consumers.front().detail) {
        return removingAll(removingAll(*group.consumers.front().detail, "("), ")");
    }
    return processCountText(group.pids.size());
}

}  // namespace tarnwick::MemoryMap

namespace tarnwick {

std::vector<EngineConsumer> ConsumerGroup::sessions() const {
    std::vector<EngineConsumer> out;
    for (const auto& member : consumers) {
        if (member.kind == ConsumerKind::agentSession) out.push_back(member);
    }
    return out;
}

double ConsumerGroup::memoryPressurePct() const {
    double highest = 0;
    // A member without a reading counts as 0 and so cannot change the maximum.
    for (const auto& member : consumers)
        highest = std::max(highest, member.memory_pressure_pct.value_or(0));
    return highest;
}

}  // namespace tarnwick
