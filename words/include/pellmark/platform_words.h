#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The words that name the platform in texts people read. The texts are written once; the words
// that differ between macOS and Linux come from this table, never from #ifdefs inside texts.
// Header-only and free of any library, so the engine and the application read the same table.
enum class Platform { macOS, Linux };

#if defined(__APPLE__)
inline constexpr Platform kThisPlatform = Platform::macOS;
#else
inline constexpr Platform kThisPlatform = Platform::Linux;
#endif

struct PlatformWords {
    std::string_view computer;        // "Mac" / "computer": "your Mac is stalling"
    std::string_view system;          // "macOS" / "Linux", where it names the operating system
    std::string_view trayPlace;       // "menu bar" / "system tray": where the status item lives
    std::string_view fileManager;     // "Finder" / "the file manager"
    std::string_view serviceManager;  // "launchd" / "systemd"
    std::string_view commandKey;      // "⌘" / "Ctrl"
    bool hasAutomationSettings;       // "Open Automation Settings" exists on macOS only
    std::string_view jobFile;         // "plist" / "unit file": what describes a background job
    bool readsBrowserTabs;            // browsers can be scripted to list their tabs (macOS)
    // Where on the screen the status item is: "at the top right of your screen" (the menu bar's
    // status items) / "in your system tray" (its place depends on the desktop).
    std::string_view trayCorner;
    // What the engine calls itself in its help: "macOS RAM/swap watchdog" / "memory watchdog".
    std::string_view productKind;
    // What a stop does to a background job: launchd forgets the job until the next login;
    // systemd keeps the unit and only stops it until something starts it again.
    std::string_view stopLasts;
};

inline constexpr PlatformWords kMacOSWords{.computer = "Mac",
                                           .system = "macOS",
                                           .trayPlace = "menu bar",
                                           .fileManager = "Finder",
                                           .serviceManager = "launchd",
                                           .commandKey = "\u2318",
                                           .hasAutomationSettings = true,
                                           .jobFile = "plist",
                                           .readsBrowserTabs = true,
                                           .trayCorner = "at the top right of your screen",
                                           .productKind = "macOS RAM/swap watchdog",
                                           .stopLasts =
                                               "It is removed from launchd so it stays "
                                               "stopped until your next login."};
inline constexpr PlatformWords kLinuxWords{.computer = "computer",
                                           .system = "Linux",
                                           .trayPlace = "system tray",
                                           .fileManager = "the file manager",
                                           .serviceManager = "systemd",
                                           .commandKey = "Ctrl",
                                           .hasAutomationSettings = false,
                                           .jobFile = "unit file",
                                           .readsBrowserTabs = false,
                                           .trayCorner = "in your system tray",
                                           .productKind = "memory watchdog",
                                           .stopLasts =
                                               "systemd keeps it: it stays stopped until "
                                               "it is started again, at the latest at "
                                               "your next login."};

constexpr const PlatformWords& platformWords(Platform platform = kThisPlatform) {
    return platform == Platform::macOS ? kMacOSWords : kLinuxWords;
}

// `word` with its first letter in upper case (ASCII), for a word that starts a sentence:
// "Your Mac is coping" / "Your computer is coping" need no second table entry.
inline std::string capitalized(std::string_view word) {
    std::string out(word);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
    return out;
}

// A keyboard shortcut as the platform writes it: "⌘R" on macOS, "Ctrl+R" elsewhere.
inline std::string shortcutText(const PlatformWords& words, std::string_view key) {
    std::string out(words.commandKey);
    if (words.commandKey != kMacOSWords.commandKey) out += '+';
    out += key;
    return out;
}

}  // namespace tarnwick
