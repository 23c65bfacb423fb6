/*
 * Turns one snapshot into an exit status and a line for a script. run_gate samples once and has
 * analyze judge the result, then gate_status may soften a Critical to 1 before gate_line words it.
 */
#include "output/gate.h"

#include <algorithm>

#include "advise/analyze.h"
#include "advise/level.h"
#include "common/text.h"

namespace tarnwick {

namespace {

constexpr std::uint8_t kHardFreeBelow = 16;
constexpr double kHardSwapPct = 95.0;

}  // namespace

int gate_status(const Snapshot& s, const Advice& advice, const Thresholds& t) {
    // A CPU count of 0 is taken as 1, so the division stays defined.
    const double per_core = s.load_1m / static_cast<double>(std::max<std::uint64_t>(s.ncpu, 1));
    const bool hard_free = s.pressure_free_pct && *s.pressure_free_pct < kHardFreeBelow;
    if (per_core >= t.load_crit_per_core || hard_free || advice.level == Level::Ok) {
        return static_cast<int>(advice.level);
    }
    // Neither load nor known free memory is at its limit here: Critical with swap at 90% gives 1,
    // at 95% gives 2.
    return advice.level == Level::Critical && s.swap_pct >= kHardSwapPct ? 2 : 1;
}

std::string gate_line(Level level, int status, const std::string& headline) {
    return std::string("tarnwick ") + level_name(level) + " (gate " + std::to_string(status) +
           "): " + printable(headline) + "\n";
}

Result<GateVerdict> run_gate(const SnapshotSource& take, const Thresholds& t,
                             const EngineEnv& env) {
    auto snapshot = take();
    if (!snapshot) return snapshot.error();
    const Advice advice = analyze(snapshot.value(), t, env);
    GateVerdict v;
    v.status = gate_status(snapshot.value(), advice, t);
    v.line = gate_line(advice.level, v.status, advice.headline);
    return v;
}

}  // namespace tarnwick
