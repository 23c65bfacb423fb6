#pragma once

#include <functional>
#include <string>

#include "history/history_types.h"

namespace tarnwick {

// The rows with from <= time <= to as comma-separated values (RFC 4180, CRLF line ends): the
// time in UTC and in local time (`localTime`), the memory figures, the level and one column per
// group, largest first, with everything else last. Group names come from process names, which
// any program chooses for itself: every text cell is quoted, and one that a spreadsheet would
// take for a formula (=, +, -, @ first) is shown as text with a leading apostrophe.
std::string historyCsv(const HistoryRange& range, HistorySeconds from, HistorySeconds to,
                       const std::function<std::string(HistorySeconds)>& localTime);

// One cell of text as written there.
std::string csvTextCell(std::string_view text);

}  // namespace tarnwick
