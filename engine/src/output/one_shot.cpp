/*
 * Runs a single check and returns its text without printing it. Both entry points take a snapshot,
 * judge it and then choose between the text report and JSON. The full check also classifies
 * processes into consumers, while the system-only one goes through analyze_system and has no
 * consumer list.
 */
#include "output/one_shot.h"

#include "advise/analyze.h"
#include "classify/consumers.h"
#include "output/document.h"
#include "output/report.h"

namespace tarnwick {

void annotate_consumer_memory(SystemProbe& probe, std::vector<Consumer>& consumers) {
    std::vector<std::vector<std::int32_t>> groups;
    groups.reserve(consumers.size());
    for (const auto& c : consumers) groups.push_back(c.pids);
    const auto facts = probe.read_group_memory(groups);
    // Facts are matched to consumers by position, as the groups were built in that order. A
    // shorter answer leaves the remaining consumers as they were.
    for (std::size_t i = 0; i < consumers.size() && i < facts.size(); ++i) {
        consumers[i].memory_pressure_pct = facts[i].pressure_pct;
        consumers[i].oom_kills = facts[i].oom_kills;
    }
}

Result<std::string> one_shot_output(const SnapshotSource& take, bool json, const Thresholds& t,
                                    const EngineEnv& env, const ConsumerMemorySource& annotate) {
    auto snapshot = take();
    if (!snapshot) return snapshot.error().context("could not take a snapshot");
    // One classification serves the advice and the document's consumers.
    const Classification classification = classify(snapshot.value(), env);
    const Advice advice = analyze(snapshot.value(), t, env, classification);
    // The text report needs only the advice, so it returns before the consumer list is built or
    // annotate runs.
    if (!json) return text_report(advice);
    std::vector<Consumer> list = consumers(classification);
    // An empty std::function would throw if called, and the default argument is empty.
    if (annotate) annotate(list);
    return snapshot_document(snapshot.value(), list, advice, t);
}

Result<std::string> system_only_output(const SnapshotSource& take, bool json, const Thresholds& t,
                                       const EngineEnv& env) {
    auto snapshot = take();
    if (!snapshot) return snapshot.error().context("could not take a snapshot");
    const Advice advice = analyze_system(snapshot.value(), t, env);
    if (!json) return text_report(advice);
    return system_snapshot_document(snapshot.value(), advice, t);
}

}  // namespace tarnwick
