#pragma once

#include <QString>

namespace tarnwick {

// The version shown in the menu, the About box and the windows' footers: the short version,
// followed by " (" + build + ")" when the build carries a build number; "dev build" when the
// build carries no version at all.
QString appVersion();

// The same rule on given texts, for tests.
QString composeAppVersion(const QString& shortVersion, const QString& build);

}  // namespace tarnwick
