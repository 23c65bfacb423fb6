#pragma once

#include "model.h"
#include "platform/notifier.h"

namespace tarnwick {

// The title of a notification at `level`: "⚠️ Memory Warning", "🚨 Memory Critical".
const char* notification_title(Level level);

// The daemon's notification for `advice`: its level's title; the headline followed by " · " and
// the first action's label, else the first breakdown line. Double quotes become apostrophes and
// line breaks in the body become " · ".
Notification notification_for(const Advice& advice);

// A notification at Critical with `title` and `body`, made as safe as notification_for's.
Notification critical_notification(const std::string& title, const std::string& body);

}  // namespace tarnwick
