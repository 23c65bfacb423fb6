#pragma once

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
    QString configHome_;
    QString executablePath_;
};

// The Exec= value that starts `path` with no arguments, quoted and escaped for a desktop entry;
// nothing when the path cannot be written there (it holds a line break).
std::optional<QString> desktopExecValue(const QString& path);

}  // namespace tarnwick
