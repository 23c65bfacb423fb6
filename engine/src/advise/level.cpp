#include "advise/level.h"

// Placeholder until the level rules land.
namespace tarnwick {

Level judge_level(const Snapshot&, const Thresholds&) { return Level::Ok; }
std::string headline(const Snapshot&, const Thresholds&, Level) { return {}; }
std::vector<std::string> reasons(const Snapshot&, const Thresholds&, Level) { return {}; }
const char* level_name(Level level) {
    return level == Level::Critical ? "Critical" : level == Level::Warn ? "Warn" : "Ok";
}
const char* level_report_name(Level level) {
    return level == Level::Critical ? "CRITICAL" : level == Level::Warn ? "WARN" : "OK";
}

}  // namespace tarnwick
