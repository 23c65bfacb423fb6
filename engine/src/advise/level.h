#pragma once

#include <string>
#include <vector>

#include "model.h"

namespace tarnwick {

// The memory level of a snapshot (first matching rule wins).
Level judge_level(const Snapshot& s, const Thresholds& t);
// The one-line summary for that level, in the words of `words`' platform.
std::string headline(const Snapshot& s, const Thresholds& t, Level level,
                     const PlatformWords& words = platformWords());
// Plain-English reasons; empty at Ok.
std::vector<std::string> reasons(const Snapshot& s, const Thresholds& t, Level level,
                                 const PlatformWords& words = platformWords());

// "Ok"/"Warn"/"Critical" (document, gate, daemon) and "OK"/"WARN"/"CRITICAL" (text report).
const char* level_name(Level level);
const char* level_report_name(Level level);

}  // namespace tarnwick
