#pragma once

#include <QString>
#include <array>
#include <optional>

namespace tarnwick {

// What the status item shows after its dot.
enum class MenuBarDisplay { memoryUsed, diskSpill, iconOnly };

inline constexpr std::array<MenuBarDisplay, 3> kAllMenuBarDisplays{
    MenuBarDisplay::memoryUsed, MenuBarDisplay::diskSpill, MenuBarDisplay::iconOnly};

// The stored text: "memoryUsed", "diskSpill", "iconOnly".
QString storedText(MenuBarDisplay display);
std::optional<MenuBarDisplay> menuBarDisplayFromStored(const QString& text);

}  // namespace tarnwick
