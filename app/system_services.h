#pragma once

#include <QSettings>

#include "app/app_delegate.h"

namespace tarnwick {

// The real services of this machine: the user's settings file, syslog, the session bus's
// notification server, XDG autostart, the user's runtime folder, the engine beside the
// application, and the product's files in the Application Support folder.
AppServices systemServices(QSettings& settings);

}  // namespace tarnwick
