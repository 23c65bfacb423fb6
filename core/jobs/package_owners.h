#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_runner.h"

namespace tarnwick {

// Which Debian package ships a unit file, and whether that package is part of the operating
// system itself. Answers are asked of dpkg-query once per file and kept for the life of the
// object (like the signer cache of launchd jobs); safe to use from several threads.
class PackageOwners {
public:
    struct Owner {
        std::string package;
        bool operatingSystem = false;

        friend bool operator==(const Owner&, const Owner&) = default;
    };

    // `dpkgQuery`: the absolute path of dpkg-query, or nothing when the system has none.
    PackageOwners(CommandRunner& runner, std::optional<std::string> dpkgQuery);

    // Asks about every path not asked about before: one "dpkg-query -S" for the files and one
    // "dpkg-query -W" for the priorities of packages not seen before.
    void lookUp(const std::vector<std::string>& paths);
    // The owner of a path looked up before; nullopt when no package owns it (or it was never
    // looked up).
    std::optional<Owner> owner(const std::string& path) const;

    // "dpkg-query -S" output → path → the first owning package, its ":arch" dropped; diversion
    // lines are skipped.
    static std::map<std::string, std::string> ownersFromSearch(std::string_view text);
    // "dpkg-query -W -f='${Package}\t${Priority}\n'" output → package → priority.
    static std::map<std::string, std::string> prioritiesFromList(std::string_view text);
    // The operating system's own: the service manager, the message bus and the device manager
    // (systemd, systemd-*, dbus, dbus-*, udev); the session's and the desktop's infrastructure
    // (accessibility at-spi2-core, sound pipewire*/wireplumber/pulseaudio/rtkit, portals
    // xdg-desktop-portal*, display managers gdm3/sddm/lightdm, the network network-manager/
    // wpasupplicant, polkit polkitd/policykit-1, gnome-session*, plasma-workspace*); and units
    // under /usr/lib/systemd or /lib/systemd from packages of priority required or important.
    static bool isOperatingSystemPackage(std::string_view package, std::string_view priority,
                                         std::string_view path);
    // The same file under the other name of a merged /usr: "/lib/x" ↔ "/usr/lib/x".
    static std::optional<std::string> mergedUsrAlias(std::string_view path);

private:
    CommandRunner& runner_;
    std::optional<std::string> dpkgQuery_;
    mutable std::mutex lock_;
    std::map<std::string, std::optional<std::string>> packageOfPath_;
    std::map<std::string, std::string> priorityOfPackage_;
};

}  // namespace tarnwick
