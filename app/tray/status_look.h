#pragma once

#include "app/settings/menu_bar_display.h"
#include "app/tray/status_icon.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// The status item for a snapshot: the level's colour, the display's short text, and the level
// with the headline as the tooltip.
StatusLook statusLookFor(const EngineSnapshot& snapshot, MenuBarDisplay display);

// The status item after any failed refresh; `timedOut`: the engine was found but did not answer
// in time.
StatusLook missingEngineLook(bool timedOut = false);

// Before the first result.
StatusLook loadingLook();

}  // namespace tarnwick
