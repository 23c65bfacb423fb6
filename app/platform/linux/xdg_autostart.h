#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "app/platform/login_item.h"

namespace tarnwick {

// Launch at login through an XDG autostart entry, `<config home>/autostart/pellmark.desktop`.
// The entry counts as enabled when it exists and is neither hidden nor switched off.
class XdgAutostart final : public LoginItem {
public:
    XdgAutostart(QString configHome, QString executablePath);

    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;

    QString entryPath() const;

private:
    // The entry file as last read: its identity, size and time, and what it said.
    struct Seen {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t seconds;
        long nanoseconds;
        bool enabled;
        bool sameFile(const Seen& other) const {
            return device == other.device && inode == other.inode && size == other.size &&
                   seconds == other.seconds && nanoseconds == other.nanoseconds;
        }
    };
    static constexpr std::size_t kMaxEntryBytes = 64 * 1024;
    static bool readEnabled(const std::string& path);

    QString configHome_;
    QString executablePath_;
    mutable std::optional<Seen> seen_;
};

// The Exec= value that starts `path` with no arguments, quoted and escaped for a desktop entry;
// nothing when the path cannot be written there (it holds a line break).
std::optional<QString> desktopExecValue(const QString& path);

}  // namespace tarnwick
