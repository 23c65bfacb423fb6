#pragma once

#include <QString>

#include "core/oom/oom_finder.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// What one interval's out-of-memory kills say in a notification: "Linux ended Firefox" (or
// "systemd-oomd ended …", or "Linux probably ended …" when only the vanished consumers tell),
// "It held 1.5 GB. Memory had run out: 3% free, swap 97% full." The figures are those of
// `before`, the last snapshot taken while the ended processes still ran.
struct OomNotice {
    QString title;
    QString body;

    static OomNotice from(const OomFinding& finding, const EngineSnapshot& before);
    // "Firefox", "Firefox and Slack", "Firefox and 2 others".
    static QString names(const std::vector<LedgerOomKill>& ended);
};

}  // namespace tarnwick
