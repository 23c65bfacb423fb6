#pragma once

// Process shapes: where macOS and Linux show the same truth through differently shaped
// processes. Every classification and planning rule asks these functions instead of reading
// the raw fields, so each mapping lives here and nowhere else.
//
// Adoption ("adopted by launchd"). On macOS a process whose parent exited is adopted by launchd
// and shows ppid 1. On Linux it is adopted by pid 1 or, in a desktop session, by the user's
// service manager (systemd --user acting as child subreaper), so a program left behind by a
// closed terminal shows the user manager as its parent. The inventory marks both as `adopted`.
// Real services stay apart through the launchd-job analog (`in_launchd`: the process is a unit
// of the service manager), which every rule that looks at adoption checks as well.
//
// Renderers and extension processes. On macOS a Chromium-family tab runs in a helper named
// like "Google Chrome Helper (Renderer)". On Linux every helper carries the browser's own name
// ("chrome", "brave", "msedge") and only its arguments tell the role: "--type=renderer" for a
// tab, "--extension-process" for an extension. One predicate covers both shapes; tab counts,
// the tab recipes and the automation-profile labels all use it.
//
// Self-renamed processes. Some browsers rename their helpers: Firefox's content processes show
// up as "Isolated Web Co" or "Web Content". Such a process is classified under its executable's
// name when that executable is a browser and its own name is not, so its memory groups with
// its browser. A process without a name is classified under its executable.

#include <string_view>

#include "model.h"

namespace tarnwick {

// The parent exited and the process was adopted (ppid 1, or the user's service manager).
bool adopted(const ProcInfo& p);
// A browser tab process.
bool is_renderer(const ProcInfo& p);
// A browser extension process.
bool is_extension_process(const ProcInfo& p);
// The process name that classification works with (see the self-renamed processes above).
std::string_view classification_name(const ProcInfo& p);

}  // namespace tarnwick
