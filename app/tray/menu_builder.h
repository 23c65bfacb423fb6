#pragma once

#include <QMenu>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/autopilot/autopilot_mode.h"
#include "core/common/reference_date.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// What the menus show besides the snapshot, read by the delegate just before building.
struct MenuState {
    AutopilotMode autopilotMode = AutopilotMode::off;
    std::optional<WallTime> autopilotPausedUntil;
    WallTime now;
    bool launchAtLogin = false;
    QString version;
    QString updaterTitle;  // "Check for Updates…" or "Updates are configured in release builds"
    bool updaterEnabled = false;
    int stallsCaught = 0;  // this week, from the ledger summary
    double measuredFreedMB = 0;
};

// What the menus' commands do; every item targets one of these.
struct MenuHandlers {
    std::function<void()> openDashboard;
    std::function<void()> refresh;
    std::function<void()> openSettings;
    std::function<void()> toggleLaunchAtLogin;
    std::function<void()> openProjectPage;
    std::function<void()> showAbout;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
    // A closable action, with its pids as the snapshot that filled the menu listed them.
    std::function<void(const OfferedAction&)> actionClicked;
    std::function<void(AutopilotMode)> selectAutopilotMode;
    std::function<void()> toggleAutopilotPause;
};

// Styles of the lines that carry information. They are enabled items (a tray host greys out a
// disabled one) whose activation opens the dashboard.
enum class InfoStyle { plain, bold, secondary };

// The property on every action that an information line is made of: its InfoStyle as an int.
// Lines wrapped onto more items carry `infoContinuation` = true on the later items.
inline constexpr const char* kInfoStyleProperty = "infoStyle";
inline constexpr const char* kInfoContinuationProperty = "infoContinuation";
// Width at which information lines wrap, in pixels at the menu's font.
inline constexpr int kInfoWrapWidth = 360;

// At most this many reasons, breakdown lines and closable actions are listed from one snapshot;
// the rest are summarised in one line ("and N more"), so a huge document cannot stall the menu.
inline constexpr std::size_t kMenuListLimit = 50;

// The three menus, added to an empty `menu`. Items are enabled or disabled exactly as built.
void fillFullMenu(QMenu& menu, const EngineSnapshot& snapshot, const MenuState& state,
                  const MenuHandlers& handlers);
void fillLoadingMenu(QMenu& menu, const MenuState& state, const MenuHandlers& handlers);
// `timedOut`: the engine was found but did not answer in time (else it reads as not found).
void fillMissingMenu(QMenu& menu, const QString& reason, const MenuState& state,
                     const MenuHandlers& handlers, bool timedOut = false);

// The same menus as new objects.
std::unique_ptr<QMenu> buildFullMenu(const EngineSnapshot& snapshot, const MenuState& state,
                                     const MenuHandlers& handlers);
std::unique_ptr<QMenu> buildLoadingMenu(const MenuState& state, const MenuHandlers& handlers);
std::unique_ptr<QMenu> buildMissingMenu(const QString& reason, const MenuState& state,
                                        const MenuHandlers& handlers);

// The autopilot pause in effect: the stored pause when the mode is not off and it lies after now.
std::optional<WallTime> activePause(const MenuState& state);
// "and N more": the line that stands for the `hidden` entries beyond a list's limit.
QString andMoreLine(std::size_t hidden);
// "Paused until " + the time of day in the locale's short form.
QString pausedUntilTitle(WallTime until);

// The help text of a closable action's item.
QString closableToolTip(const EngineAction& action);

}  // namespace tarnwick
