#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/app_remover.h"
#include "process/process_row.h"

namespace tarnwick {

// The dashboard's confirmation and status texts around ending processes, removing an
// application and stopping an agent session. Sizes arrive already formatted by the dashboard.
namespace EndingTexts {

inline constexpr std::string_view kStopSessionHelp =
    "Stop only this Claude session and its child processes";
inline constexpr std::string_view kStopSessionMessage =
    "This session is busy. Stopping it ends its child processes and may interrupt its current "
    "work. Closing apps "
    "this way may cause unexpected behaviour.";

// "process", or "processes" unless `count` is 1.
std::string processWord(std::size_t count);

// Removing a consumer group.
std::string removeAppTitle(std::string_view name);
std::string removeAppMessage(std::size_t processCount, std::string_view name,
                             std::string_view sizeText);
std::string removeAppStatus(std::string_view name, const AppRemover::Result& result);
std::string removeAppLedgerLabel(std::string_view label);

// Ending the heaviest browser renderer processes.
std::string endTabsMessage(std::string_view sizeText, std::size_t processCount,
                           std::string_view app);
std::string endTabsLabel(std::string_view app, std::size_t processCount);
std::string endTabsStatus(std::size_t ended, std::string_view app,
                          const std::optional<std::string>& lastEndFailure);

// Ending other processes picked in the process list.
std::string endProcessMessage(std::size_t processCount, std::string_view app);
std::string endProcessLabel(const std::vector<ProcessRow>& rows, std::string_view app);
std::string endProcessStatus(const std::vector<ProcessRow>& rows, const std::vector<Pid>& ended,
                             std::size_t denied, std::string_view app,
                             const std::optional<std::string>& lastEndFailure);

// An action row's close.
std::string closeStatus(std::string_view target, std::size_t signalled, std::size_t pidCount,
                        bool forced);

// Stopping an agent session.
std::string stopSessionTitle(std::string_view name);
std::string stopSessionLabel(std::string_view name);
std::string stopSessionStatus(std::string_view name, std::size_t ended);

}  // namespace EndingTexts
}  // namespace tarnwick
