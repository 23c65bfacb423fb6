#pragma once

#include <string_view>

namespace tarnwick {

// The words that name the platform in texts people read. The texts are written once; the words
// that differ between macOS and Linux come from this table, never from #ifdefs inside texts.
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
};

inline constexpr PlatformWords kMacOSWords{"Mac",     "macOS",  "menu bar", "Finder",
                                           "launchd", "\u2318", true,       "plist"};
inline constexpr PlatformWords kLinuxWords{"computer", "Linux", "system tray", "the file manager",
                                           "systemd",  "Ctrl",  false,         "unit file"};

constexpr const PlatformWords& platformWords(Platform platform = kThisPlatform) {
    return platform == Platform::macOS ? kMacOSWords : kLinuxWords;
}

}  // namespace tarnwick
