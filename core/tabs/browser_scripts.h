#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tabs/browser_table.h"

namespace tarnwick {

// The AppleScript that lists every tab of every window of the browser as records ended by
// character 30, each of six fields separated by character 31: window index, tab id (empty for
// Safari), URL, title, active flag ("1"/"0") and an empty field.
std::string readScript(const BrowserRow& browser);

// Closes the tab with this id in this window unless it is the window's only tab or its active
// one, answering "closed" or "skipped". Nullopt, and no script, unless both the window index and
// the tab id are plain decimal numbers.
std::optional<std::string> chromiumCloseScript(const BrowserRow& browser,
                                               std::string_view windowIndex,
                                               std::string_view tabIdentifier);

// The same for Safari, which has no tab ids: the tab is the one with this address, and only
// when exactly one tab of the window has it. Nullopt unless the window index is a decimal number.
std::optional<std::string> safariCloseScript(const BrowserRow& browser,
                                             std::string_view windowIndex, std::string_view url);

// The text as it goes between double quotes in AppleScript: "\" doubled, then '"' escaped.
std::string escapeAppleScriptString(std::string_view text);

}  // namespace tarnwick
