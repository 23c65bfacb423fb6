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
//
// Everyday browser profiles. On macOS a browser's own profile lives under
// "~/Library/Application Support/". On Linux the same profiles live in the XDG config folder
// (~/.config/google-chrome, ~/.config/chromium, ~/.config/BraveSoftware/Brave-Browser,
// ~/.config/microsoft-edge, ~/.config/vivaldi, with their beta and development channels), in the
// snap form (~/snap/chromium/common/chromium), in the flatpak form
// (~/.var/app/<id>/config/<browser>), and for Firefox in ~/.mozilla/firefox/<profile> (also
// under a snap or flatpak home). A browser started with any of these folders is the user's own
// browser, never an automation profile that may be closed. Firefox names its profile folder with
// "-profile" or "--profile" and a separate argument instead of "--user-data-dir=".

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
// The profile folder a browser was started with, cleaned (surrounding quotes and trailing "/"
// removed): "--user-data-dir=" up to the next " --", else Firefox's "-profile"/"--profile"
// argument up to the next " -"; empty when there is none.
std::string_view profile_folder(std::string_view cmd);
// The folder is a browser's everyday profile on macOS or on Linux (see above).
bool is_everyday_profile(std::string_view folder);

}  // namespace tarnwick
