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
    const Advice advice = analyze(snapshot.value(), t, env);
    if (!json) return text_report(advice);
    return snapshot_document(snapshot.value(), consumers(snapshot.value(), env), advice, t);
}

}  // namespace tarnwick
