#include "output/one_shot.h"

#include "advise/analyze.h"
#include "classify/consumers.h"
#include "output/document.h"
#include "output/report.h"

namespace tarnwick {

Result<std::string> one_shot_output(const SnapshotSource& take, bool json, const Thresholds& t,
                                    const EngineEnv& env) {
    auto snapshot = take();
    if (!snapshot) return snapshot.error().context("could not take a snapshot");
    // One classification serves the advice and the document's consumers.
    const Classification classification = classify(snapshot.value(), env);
    const Advice advice = analyze(snapshot.value(), t, env, classification);
    if (!json) return text_report(advice);
    return snapshot_document(snapshot.value(), consumers(classification), advice, t);
}

}  // namespace tarnwick
